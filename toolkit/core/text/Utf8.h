#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// UTF-8 <-> UTF-16, the two conversions the toolkit needs.
//
// Decoding behaves like MultiByteToWideChar(CP_UTF8, 0, ...) on current Windows, so that a
// settings resource or a layout decodes to the same code units on every platform:
//   - every code point above U+FFFF becomes a surrogate pair;
//   - every ill-formed sequence becomes one U+FFFD per "maximal subpart" (the longest prefix
//     of a valid sequence, or a single byte when no valid sequence starts there), which also
//     covers overlong forms, encoded surrogates, values above U+10FFFF, stray continuation
//     bytes and a sequence cut off by the end of the input;
//   - a NUL byte is an ordinary character (U+0000).

// Upper bound of the UTF-16 code units that DecodeUtf8 writes for `length` bytes: every
// code unit consumes at least one byte (a surrogate pair consumes four).
constexpr size_t MaxUtf16UnitsForUtf8(size_t length) {
    return length;
}

// Decodes `length` bytes into `out`, which must have room for MaxUtf16UnitsForUtf8(length)
// units. Writes no terminator. Returns the number of units written.
size_t DecodeUtf8(const uint8_t* bytes, size_t length, char16_t* out);

std::u16string Utf8ToUtf16(std::string_view bytes);

// Encodes UTF-16 as UTF-8. A surrogate that is not part of a pair becomes U+FFFD, as
// WideCharToMultiByte(CP_UTF8, 0, ...) does.
std::string Utf16ToUtf8(std::u16string_view text);
