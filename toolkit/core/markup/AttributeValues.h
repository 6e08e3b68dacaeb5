#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"

// The value syntaxes of layout attributes. Every reader stops at the end of the value it is
// given: a list with fewer numbers than asked for reads the missing ones as 0 instead of
// stepping past the end of the text.

// An integer: leading whitespace, an optional sign, decimal digits; reading stops at the first
// non-digit and no digits read as 0. A value beyond 32 bits saturates, as strtol does.
// When rest is given it receives what follows the digits (the whole value when there were
// none, as strtol leaves its end pointer).
int32_t ParseInteger(std::u16string_view value, std::u16string_view* rest = nullptr);

// Integers separated by one character each ("0,0,27,27"): after each integer exactly one
// character is skipped before the next is read.
void ParseNumberList(std::u16string_view value, int32_t* numbers, int count);
RECT ParseRectValue(std::u16string_view value);
SIZE ParseSizeValue(std::u16string_view value);

// Exactly "true" is true; anything else, "TRUE" and "1" included, is false.
bool ParseBoolean(std::u16string_view value);

// "#AARRGGBB": a leading "#" is skipped and the rest read as a hexadecimal number (an "0x"
// prefix is accepted, as strtoul accepts it); reading stops at the first non-hex character
// and more than 32 bits saturate at 0xFFFFFFFF.
uint32_t ParseColour(std::u16string_view value);
