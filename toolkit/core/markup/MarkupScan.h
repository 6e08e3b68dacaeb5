#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The markup reader's character classes beyond its first pass (MarkupByteClasses.h), and the
// few scans it still makes over the bytes themselves: the whitespace between elements, the
// end of a comment, an entity's name. A character the markup gives a meaning to is one byte
// of the document's UTF-8; a byte from 0x80 up belongs to a character beyond ASCII, which is
// never whitespace.
//
// Every scan may read up to kScanOverrun bytes past the position where it stops; the reader's
// copy of the document holds that many more bytes behind its terminating NUL, and every scan
// stops at a NUL at the latest.
namespace markup_scan {

// Sixteen bytes read at once from the NUL on, or an entity's eight.
inline constexpr std::size_t kScanOverrun = 15;

// Force-inlined where the parse runs hot; a build for size keeps one copy of each instead.
#if defined(__OPTIMIZE_SIZE__) || !defined(__GNUC__)
#define MC_MARKUP_HOT inline
#else
#define MC_MARKUP_HOT [[gnu::always_inline]] inline
#endif

// 0x01..0x20 in one comparison (0 is the end of the text, not whitespace).
inline bool IsWhitespace(uint8_t c) {
    return static_cast<uint8_t>(c - 1) < 0x20;
}

// Code units beyond ASCII that are not letters or digits, so they end a name: Latin-1
// punctuation and symbols, general punctuation, arrows, mathematical and technical symbols,
// box drawing and shapes, CJK punctuation, private use, the surrogate halves (a character
// beyond U+FFFF ends a name), compatibility and small forms, the byte-order mark, full-width
// punctuation and the specials (U+FFFD, which an ill-formed byte becomes, among them).
// Everything else counts as a letter of some script.
struct CodeRange {
    char16_t first;
    char16_t last;
};
inline constexpr CodeRange kNonNameRanges[] = {
    {0x0080, 0x00A9}, {0x00AB, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B8}, {0x00BB, 0x00BF},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x2000, 0x206F}, {0x2190, 0x23FF}, {0x2500, 0x27BF},
    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0x303D, 0x303F}, {0xD800, 0xF8FF},
    {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40},
    {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF},
};

inline bool IsNameCharBeyondAscii(char16_t c) {
    const CodeRange* range =
        std::upper_bound(std::begin(kNonNameRanges), std::end(kNonNameRanges), c,
                         [](char16_t unit, const CodeRange& r) { return unit < r.first; });
    if (range == std::begin(kNonNameRanges)) return true;
    --range;
    return c > range->last;
}

// The eight bytes from p on as one number, in memory order: an entity's name is compared with
// them at once.
inline uint64_t EightBytes(const uint8_t* p) {
    uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return bytes;
}

#if defined(__SSE2__)

inline __m128i LoadBytes(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// One bit a byte, set where the byte matches.
inline unsigned ByteMask(__m128i matches) {
    return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

// The first byte at or after p that is not whitespace. Most runs are one space between two
// attributes, or none; the line breaks and indents between elements take the vector path.
MC_MARKUP_HOT const uint8_t* SkipWhitespace(const uint8_t* p) {
    if (!IsWhitespace(p[0])) return p;
    if (!IsWhitespace(p[1])) return p + 1;
    for (p += 2;; p += 16) {
        const __m128i offset = _mm_sub_epi8(LoadBytes(p), _mm_set1_epi8(1));
        const __m128i whitespace = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(0x1F)), offset);
        const unsigned other = ~ByteMask(whitespace) & 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other);
    }
}

// The first byte at or after p that is `wanted` or the end of the document.
inline const uint8_t* FindByte(const uint8_t* p, uint8_t wanted) {
    const __m128i byte = _mm_set1_epi8(static_cast<char>(wanted));
    for (;; p += 16) {
        const __m128i bytes = LoadBytes(p);
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi8(bytes, byte), _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        if (const unsigned mask = ByteMask(found)) return p + std::countr_zero(mask);
    }
}

#else

inline const uint8_t* SkipWhitespace(const uint8_t* p) {
    while (IsWhitespace(*p)) ++p;
    return p;
}

inline const uint8_t* FindByte(const uint8_t* p, uint8_t wanted) {
    while (*p != wanted && *p != 0) ++p;
    return p;
}

#endif

}  // namespace markup_scan
