#include "toolkit/core/text/Utf8.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Continuation bytes that a lead byte announces (0: the byte cannot start a sequence: a
// continuation byte, C0, C1 or F5..FF).
constexpr int TrailingCount(uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 1;
    if (lead >= 0xE0 && lead <= 0xEF) return 2;
    if (lead >= 0xF0 && lead <= 0xF4) return 3;
    return 0;
}

constexpr uint32_t kInvalid = 0xFFFFFFFF;

// Decodes the sequence that `lead` (already consumed) starts and advances `next` past the
// bytes that belong to it. This is the conversion as Windows does it (measured under Wine
// with MultiByteToWideChar): continuation bytes are taken one by one and the value is
// checked as it grows, so an invalid sequence consumes its lead byte plus every
// continuation byte up to and including the one that made it invalid (E0 80 is one
// U+FFFD, ED A0 80 two). A sequence that the end of the input cuts short is one U+FFFD
// for what it holds. (Wine's conversion lets such a sequence swallow whatever characters
// follow it, E4 41 giving a lone U+FFFD; a settings value must not lose its text to one bad
// byte, so the characters after it are kept, as Windows keeps them.)
uint32_t DecodeSequence(uint8_t lead, const uint8_t*& next, const uint8_t* end,
                        EncodedSurrogates surrogates) {
    const int trailing = TrailingCount(lead);
    if (trailing == 0) return kInvalid;
    uint32_t code = lead & (0x3Fu >> trailing);
    for (int i = trailing; i > 0; --i) {
        if (next == end) return kInvalid;
        const uint32_t bits = *next ^ 0x80u;
        if (bits >= 0x40) return kInvalid;  // not a continuation byte: left for the next round
        code = (code << 6) | bits;
        // The checks that rule out values above U+10FFFF, overlong forms and surrogates, each
        // made as soon as enough bits are in. The too-large check comes before the byte is
        // consumed, the others after.
        if (i == 2 && code >= (0x110000 >> 6)) return kInvalid;
        ++next;
        if (i == 3 && code < 0x10) return kInvalid;  // overlong 4-byte form
        if (i == 2 && code < 0x20) return kInvalid;  // overlong 3-byte form
        if (i == 2 && code >= (0xD800 >> 6) && code <= (0xDFFF >> 6) &&
            surrogates == EncodedSurrogates::Replaced) {
            return kInvalid;
        }
        if (i == 1 && code < 0x80) return kInvalid;  // overlong 2-byte form
    }
    return code;
}

// The character whose first byte is `lead` (already consumed), as one or two code units.
inline char16_t* PutCharacter(uint8_t lead, const uint8_t*& next, const uint8_t* end, char16_t* out,
                              EncodedSurrogates surrogates) {
    if (lead < 0x80) {
        *out = lead;
        return out + 1;
    }
    const uint32_t code = DecodeSequence(lead, next, end, surrogates);
    if (code >= 0x10000 && code != kInvalid) {
        out[0] = static_cast<char16_t>(0xD800 | ((code - 0x10000) >> 10));
        out[1] = static_cast<char16_t>(0xDC00 | ((code - 0x10000) & 0x3FF));
        return out + 2;
    }
    *out = code == kInvalid ? kReplacement : static_cast<char16_t>(code);
    return out + 1;
}

constexpr size_t kAsciiChunk = 16;

// Copies the next kAsciiChunk bytes to out as code units when all of them are ASCII.
inline bool CopyAsciiChunk(const uint8_t* bytes, char16_t* out) {
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    if (_mm_movemask_epi8(chunk) != 0) return false;
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(chunk, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(chunk, zero));
    return true;
#else
    uint64_t words[2];
    std::memcpy(words, bytes, sizeof words);
    if (((words[0] | words[1]) & 0x8080808080808080ull) != 0) return false;
    // From a local copy, so the compiler knows the stores cannot change what it reads.
    uint8_t chunk[kAsciiChunk];
    std::memcpy(chunk, words, kAsciiChunk);
    for (size_t i = 0; i < kAsciiChunk; ++i) out[i] = chunk[i];
    return true;
#endif
}

}  // namespace

size_t DecodeUtf8(const uint8_t* bytes, size_t length, char16_t* out, EncodedSurrogates surrogates) {
    char16_t* const start = out;
    const uint8_t* const end = bytes + length;
    while (bytes < end) {
        // Settings and layouts are nearly all ASCII: take whole chunks while we can.
        while (static_cast<size_t>(end - bytes) >= kAsciiChunk && CopyAsciiChunk(bytes, out)) {
            bytes += kAsciiChunk;
            out += kAsciiChunk;
        }
        if (bytes == end) break;
        const uint8_t lead = *bytes++;
        out = PutCharacter(lead, bytes, end, out, surrogates);
    }
    return static_cast<size_t>(out - start);
}

char16_t* DecodeUtf8Character(const uint8_t*& bytes, const uint8_t* end, char16_t* out,
                              EncodedSurrogates surrogates) {
    const uint8_t lead = *bytes++;
    return PutCharacter(lead, bytes, end, out, surrogates);
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string text(MaxUtf16UnitsForUtf8(bytes.size()), u'\0');
    text.resize(DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text.data()));
    return text;
}

size_t EncodeUtf8(const char16_t* units, size_t count, uint8_t* out, EncodedSurrogates unpaired) {
    uint8_t* const start = out;
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = units[i];
        if (code >= 0xD800 && code <= 0xDFFF) {
            const bool pair =
                code <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
            if (pair) {
                code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
                ++i;
            } else if (unpaired == EncodedSurrogates::Replaced) {
                code = kReplacement;
            }
        }
        if (code < 0x80) {
            *out++ = static_cast<uint8_t>(code);
        } else if (code < 0x800) {
            *out++ = static_cast<uint8_t>(0xC0 | (code >> 6));
            *out++ = static_cast<uint8_t>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = static_cast<uint8_t>(0xE0 | (code >> 12));
            *out++ = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (code & 0x3F));
        } else {
            *out++ = static_cast<uint8_t>(0xF0 | (code >> 18));
            *out++ = static_cast<uint8_t>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<uint8_t>(0x80 | (code & 0x3F));
        }
    }
    return static_cast<size_t>(out - start);
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string bytes;
    bytes.resize(text.size() * 3);
    bytes.resize(EncodeUtf8(text.data(), text.size(), reinterpret_cast<uint8_t*>(bytes.data())));
    return bytes;
}
