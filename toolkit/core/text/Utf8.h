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

// What an encoded surrogate (ED A0 80 to ED BF BF) decodes to: one U+FFFD for each byte of
// it that a conversion to Windows' code units replaces, or the surrogate itself, which gives
// back an unpaired surrogate that EncodeUtf8 kept (the form called WTF-8).
enum class EncodedSurrogates { Replaced, Kept };

// Decodes `length` bytes into `out`, which must have room for MaxUtf16UnitsForUtf8(length)
// units. Writes no terminator. Returns the number of units written.
size_t DecodeUtf8(const uint8_t* bytes, size_t length, char16_t* out,
                  EncodedSurrogates surrogates = EncodedSurrogates::Replaced);

// Decodes the one character at `bytes` (of those before `end`, at least one) as DecodeUtf8
// does, writes its one or two code units at `out` and steps `bytes` past it. Returns the end
// of what it wrote.
char16_t* DecodeUtf8Character(const uint8_t*& bytes, const uint8_t* end, char16_t* out,
                              EncodedSurrogates surrogates = EncodedSurrogates::Replaced);

// Encodes `count` code units as UTF-8 at `out`, which must have room for three bytes a unit.
// A surrogate that is not part of a pair becomes U+FFFD (as WideCharToMultiByte(CP_UTF8)
// does), or, Kept, the three bytes of its own value. Returns the number of bytes written.
size_t EncodeUtf8(const char16_t* units, size_t count, uint8_t* out,
                  EncodedSurrogates unpaired = EncodedSurrogates::Replaced);

std::u16string Utf8ToUtf16(std::string_view bytes);

// Encodes UTF-16 as UTF-8. A surrogate that is not part of a pair becomes U+FFFD, as
// WideCharToMultiByte(CP_UTF8, 0, ...) does.
std::string Utf16ToUtf8(std::u16string_view text);
