/*
 * Turns the text of a layout attribute into integers, rectangles, sizes, booleans and colours,
 * with no error result: text that does not parse gives 0 or false. Decimal values go through
 * ParseInteger, which also reports the text it left unread; the list reader feeds that back in for
 * the next number, and the rectangle and size readers are lists of fixed length. Colours have a
 * hexadecimal loop of their own. Nothing is kept between calls.
 */
#include "toolkit/core/markup/AttributeValues.h"

#include <limits>

namespace {

// The C locale's isspace set, which is what strtol skips.
bool IsNumberWhitespace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Returns -1 for a character that is no hex digit, which ParseColour takes as the end of the
// number.
int HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

size_t SkipNumberWhitespace(std::u16string_view text, size_t at) {
    while (at < text.size() && IsNumberWhitespace(text[at])) ++at;
    return at;
}

}  // namespace

int32_t ParseInteger(std::u16string_view value, std::u16string_view* rest) {
    size_t at = SkipNumberWhitespace(value, 0);
    bool negative = false;
    if (at < value.size() && (value[at] == u'+' || value[at] == u'-')) {
        negative = value[at] == u'-';
        ++at;
    }
    const size_t firstDigit = at;
    // Accumulated as a magnitude one past INT32_MAX at most, so both ends saturate exactly.
    constexpr int64_t kLargestMagnitude = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
    int64_t magnitude = 0;
    while (at < value.size() && IsDecimalDigit(value[at])) {
        // The clamp below keeps magnitude at 2^31 or less, so this product stays far inside 64
        // bits however many digits follow.
        magnitude = magnitude * 10 + (value[at] - u'0');
        if (magnitude > kLargestMagnitude) magnitude = kLargestMagnitude;
        ++at;
    }
    if (at == firstDigit) {
        if (rest) *rest = value;
        return 0;
    }
    if (rest) *rest = value.substr(at);
    // Negated while still 64 bits wide: "-2147483648" has magnitude 2^31, which only fits an
    // int32_t once it is negative.
    if (negative) return static_cast<int32_t>(-magnitude);
    return magnitude > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(magnitude);
}

void ParseNumberList(std::u16string_view value, int32_t* numbers, int count) {
    std::u16string_view remaining = value;
    for (int i = 0; i < count; ++i) {
        // "10 ,32" gives 10, 0, 32: the space is skipped as the separator, the comma then reads as
        // 0 and is skipped in turn. Spaces after a comma do no harm, as in "10, 32".
        numbers[i] = ParseInteger(remaining, &remaining);
        // The one separator character; at the end of the value there is nothing to skip and
        // every later number reads as 0.
        if (!remaining.empty()) remaining.remove_prefix(1);
    }
}

RECT ParseRectValue(std::u16string_view value) {
    int32_t numbers[4];
    ParseNumberList(value, numbers, 4);
    return RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
}

SIZE ParseSizeValue(std::u16string_view value) {
    int32_t numbers[2];
    ParseNumberList(value, numbers, 2);
    return SIZE{numbers[0], numbers[1]};
}

bool ParseBoolean(std::u16string_view value) {
    return value == u"true";
}

uint32_t ParseColour(std::u16string_view value) {
    // Only a "#" in the very first position is dropped; in " #FF" it stops the digits and the
    // result is 0. "#FF0000" gives 0x00FF0000, so the top byte stays 0 unless it is written out.
    if (!value.empty() && value.front() == u'#') value.remove_prefix(1);
    size_t at = SkipNumberWhitespace(value, 0);
    // The length is tested first so that the two characters after the "0" can be read.
    const bool hasHexPrefix = value.size() - at >= 3 && value[at] == u'0' &&
                              (value[at + 1] == u'x' || value[at + 1] == u'X') &&
                              HexDigitValue(value[at + 2]) >= 0;
    if (hasHexPrefix) at += 2;
    uint64_t colour = 0;
    constexpr uint64_t kLargestColour = 0xFFFFFFFFu;
    for (; at < value.size(); ++at) {
        const int digit = HexDigitValue(value[at]);
        if (digit < 0) break;
        colour = colour * 16 + static_cast<uint64_t>(digit);
        if (colour > kLargestColour) colour = kLargestColour;
    }
    return static_cast<uint32_t>(colour);
}
