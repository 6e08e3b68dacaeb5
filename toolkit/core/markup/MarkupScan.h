#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The markup reader's character classes and the scans over them. Values, texts, names and
// the whitespace between elements are scanned eight code units at once where the processor
// can (SSE2: every x86-64, and our 32-bit Windows build). Names are a few letters long, each
// of another length, so a loop over their units ends with a branch the processor guesses
// wrong about once a name; the vector scan looks at sixteen units with no branch but the one
// that is almost always taken. Names beyond ASCII are read unit by unit from their first
// such unit on.
//
// Every scan may read up to kScanOverrun code units past the position where it stops (the
// attributes are looked at 64 units at once from a name on, an entity's name four units at
// once); the reader's text buffer holds that many more units behind its terminating NUL, and
// every scan stops at a NUL at the latest.
namespace markup_scan {

#if defined(__SSE2__)
inline constexpr std::size_t kScanOverrun = 63;  // a look at attributes reads 64 units
#else
inline constexpr std::size_t kScanOverrun = 3;  // an entity's first four units read at once
#endif

// 0x01..0x20 in one comparison (0 is the end of the text, not whitespace).
inline bool IsWhitespace(char16_t c) {
    return static_cast<char16_t>(c - 1) < 0x20;
}

// Code units beyond ASCII that are not letters or digits, so they end a name: Latin-1
// punctuation and symbols, general punctuation, arrows, mathematical and technical symbols,
// box drawing and shapes, CJK punctuation, private use, the surrogate halves (a name is read
// unit by unit), compatibility and small forms, the byte-order mark, full-width punctuation
// and the specials. Everything else counts as a letter of some script.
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

struct AsciiNameTable {
    bool isName[128] = {};
    constexpr AsciiNameTable() {
        for (int c = '0'; c <= '9'; ++c) isName[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) isName[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) isName[c] = true;
        isName[static_cast<int>('_')] = true;
        isName[static_cast<int>(':')] = true;
    }
};
inline constexpr AsciiNameTable kAsciiName;

inline bool IsNameChar(char16_t c) {
    return c < 0x80 ? kAsciiName.isName[c] : IsNameCharBeyondAscii(c);
}

// The first unit at or after p that is not part of a name, one unit at a time.
inline char16_t* SkipNameUnits(char16_t* p) {
    while (IsNameChar(*p)) ++p;
    return p;
}

// Where the scan of a value (End '"') or a text (End '<') stops: at its end character, an
// "&", or the end of the document.
template <char16_t End>
inline bool StopsData(char16_t c) {
    return c == End || c == u'&' || c == 0;
}

// A value or a text read in place: where reading stopped (its End character or the end of
// the document) and where the text, entities replaced, ends.
struct DataRead {
    char16_t* stop;
    char16_t* end;
};

#if defined(__SSE2__)

inline __m128i LoadUnits(const char16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Bit 2i (and 2i + 1) of the result is set when unit i of the eight matches.
inline unsigned UnitMask(__m128i matches) {
    return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

// Units in first..last, as unsigned numbers.
inline __m128i InRange(__m128i units, char16_t first, char16_t last) {
    const __m128i offset = _mm_sub_epi16(units, _mm_set1_epi16(static_cast<short>(first)));
    const __m128i beyond = _mm_subs_epu16(offset, _mm_set1_epi16(static_cast<short>(last - first)));
    return _mm_cmpeq_epi16(beyond, _mm_setzero_si128());
}

// The first unit at or after p that is not whitespace. Most runs are one space between two
// attributes, or none; the line breaks and indents between elements take the vector path.
inline char16_t* SkipWhitespace(char16_t* p) {
    if (!IsWhitespace(p[0])) return p;
    if (!IsWhitespace(p[1])) return p + 1;
    for (p += 2;; p += 8) {
        const unsigned other = ~UnitMask(InRange(LoadUnits(p), 1, 0x20)) & 0xFFFFu;
        if (other != 0) return p + std::countr_zero(other) / 2;
    }
}

// Of sixteen units narrowed to bytes, as one bit each, those that are not ASCII letters,
// digits, "_" or ":". The narrowing turns every unit from 0x80 up into a byte that is none of
// those, so they stop the scan too and are looked at one by one. A letter of either case is
// one once bit 5 is set.
inline unsigned NameStopMask(__m128i bytes) {
    const auto inRange = [](__m128i b, char first, char last) {
        const __m128i offset = _mm_sub_epi8(b, _mm_set1_epi8(first));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(last - first))), offset);
    };
    const __m128i letters = inRange(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digitsAndColon = inRange(bytes, '0', ':');
    const __m128i underscore = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_'));
    const __m128i name = _mm_or_si128(_mm_or_si128(letters, digitsAndColon), underscore);
    return ~static_cast<unsigned>(_mm_movemask_epi8(name)) & 0xFFFFu;
}

// The first unit at or after p that is not part of a name.
inline char16_t* SkipName(char16_t* p) {
    for (;; p += 16) {
        // Unsigned saturation: 0x80 to 0xFF stay as they are, larger units become 0x00 or 0xFF.
        const unsigned stops = NameStopMask(_mm_packus_epi16(LoadUnits(p), LoadUnits(p + 8)));
        if (stops == 0) continue;
        p += std::countr_zero(stops);
        return *p < 0x80 ? p : SkipNameUnits(p);
    }
}

// The first unit at or after p that is `unit` or the end of the document.
inline char16_t* FindUnit(char16_t* p, char16_t unit) {
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(unit));
    for (;; p += 8) {
        const __m128i units = LoadUnits(p);
        const __m128i found =
            _mm_or_si128(_mm_cmpeq_epi16(units, wanted), _mm_cmpeq_epi16(units, _mm_setzero_si128()));
        if (const unsigned mask = UnitMask(found)) return p + std::countr_zero(mask) / 2;
    }
}

// Of eight units, those that stop a value or a text.
template <char16_t End>
inline unsigned DataStopMask(__m128i units) {
    const __m128i stops = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(static_cast<short>(End))),
                                       _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u'&')),
                                                    _mm_cmpeq_epi16(units, _mm_setzero_si128())));
    return UnitMask(stops);
}

// The first unit at or after p that stops a value or a text.
template <char16_t End>
inline char16_t* FindDataStop(char16_t* p) {
    for (;; p += 8) {
        if (const unsigned mask = DataStopMask<End>(LoadUnits(p))) return p + std::countr_zero(mask) / 2;
    }
}

// Moves the units from p up to stop down to dest, which lies before p: the gap that replaced
// entities leave behind them. Eight units a step, the last step's store running past the
// moved units; when the gap is narrower than a step that store reaches the stop and what
// follows it, so those units are put back from a copy taken first. Whatever is after
// dest + (stop - p) is left undefined up to the stop, and the stop and every unit after it
// keep what they were.
inline DataRead MoveDown(char16_t* p, char16_t* stop, char16_t* dest) {
    const __m128i kept = LoadUnits(stop);
    const std::ptrdiff_t count = stop - p;
    for (std::ptrdiff_t i = 0; i < count; i += 8) {
        // A store lands on units before p + i + 8, and the next load starts there.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), LoadUnits(p + i));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stop), kept);
    return DataRead{stop, dest + count};
}

// Moves the units from p up to the next stop of a value or a text down to dest, which lies
// before p.
template <char16_t End>
inline DataRead MoveDownToDataStop(char16_t* p, char16_t* dest) {
    if (p - dest >= 8) {
        // Eight units at a time, stored before their stops are looked at: with a gap this wide
        // a store only lands on units already read.
        for (;; p += 8, dest += 8) {
            const __m128i units = LoadUnits(p);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), units);
            if (const unsigned mask = DataStopMask<End>(units)) {
                const int count = std::countr_zero(mask) / 2;
                return DataRead{p + count, dest + count};
            }
        }
    }
    return MoveDown(p, FindDataStop<End>(p), dest);
}

// Whether the count units at a and b are the same, both of them readable for 16 units and
// the units at b none of them 0.
inline bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) {
    if (count > 16) return std::char_traits<char16_t>::compare(a, b, count) == 0;
    const __m128i same = _mm_packs_epi16(_mm_cmpeq_epi16(LoadUnits(a), LoadUnits(b)),
                                         _mm_cmpeq_epi16(LoadUnits(a + 8), LoadUnits(b + 8)));
    const unsigned differing = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & ((1u << count) - 1);
    return differing == 0;
}

// The attributes of a tag, seen 64 units at a time from an attribute's name on: where names
// may end and where values may stop (a '"', an "&" or the end of the document), as one bit per
// unit. Both come from the same loads, so a value's stop is known as soon as its name's end
// is, and the attributes after it are read from the same look while they start early enough
// in it. Units from 0x80 up count as name stops (they are looked at one by one) and never as
// value stops. Nothing ahead of the attribute being read is written while it is read, so the
// look still shows what is there.
struct AttributeWindow {
    const char16_t* start = nullptr;
    uint64_t nameStops = 0;
    uint64_t valueStops = 0;
};

inline constexpr std::ptrdiff_t kAttributeWindowUnits = 64;
// An attribute that starts later in the window takes a new look: its name would likely run
// out of it.
inline constexpr std::ptrdiff_t kAttributeWindowLastStart = kAttributeWindowUnits - 16;

inline AttributeWindow LookAtAttribute(char16_t* p) {
    AttributeWindow window;
    window.start = p;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Narrowed with signed saturation: ASCII stays itself, every other unit becomes 0x7F
        // or 0x80, neither a name character nor a stop of a value.
        const __m128i bytes = _mm_packs_epi16(LoadUnits(p + 16 * quarter), LoadUnits(p + 16 * quarter + 8));
        const __m128i valueStop = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                               _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('&')),
                                                            _mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        const auto valueStops = static_cast<unsigned>(_mm_movemask_epi8(valueStop));
        window.nameStops |= static_cast<uint64_t>(NameStopMask(bytes)) << (16 * quarter);
        window.valueStops |= static_cast<uint64_t>(valueStops) << (16 * quarter);
    }
    return window;
}

// Whether the window shows enough of an attribute that starts at p (none shows anything
// before it is first taken). Compared as addresses: the window may not be taken yet.
inline bool ShowsAttributeAt(const AttributeWindow& window, const char16_t* p) {
    const std::uintptr_t distance =
        reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(window.start);
    return distance <= kAttributeWindowLastStart * sizeof(char16_t);
}

// The end of the name that starts at p, where the window shows an attribute.
inline char16_t* NameEnd(const AttributeWindow& window, char16_t* p) {
    const uint64_t stops = window.nameStops >> (p - window.start);
    const std::ptrdiff_t shown = kAttributeWindowUnits - (p - window.start);
    if (stops == 0) return SkipName(p + shown);  // every unit it shows from p on is a name's
    char16_t* const end = p + std::countr_zero(stops);
    return *end < 0x80 ? end : SkipNameUnits(end);
}

// The first stop of a value at or after p, which lies at or after the window's start; null
// when the window does not reach it.
inline char16_t* ValueStopInWindow(const AttributeWindow& window, char16_t* p) {
    const std::size_t offset = static_cast<std::size_t>(p - window.start);
    if (offset >= static_cast<std::size_t>(kAttributeWindowUnits)) return nullptr;
    const uint64_t stops = window.valueStops >> offset;
    return stops != 0 ? p + std::countr_zero(stops) : nullptr;
}

#else

inline char16_t* SkipName(char16_t* p) {
    return SkipNameUnits(p);
}

inline char16_t* SkipWhitespace(char16_t* p) {
    while (IsWhitespace(*p)) ++p;
    return p;
}

inline char16_t* FindUnit(char16_t* p, char16_t unit) {
    while (*p != unit && *p != 0) ++p;
    return p;
}

template <char16_t End>
inline char16_t* FindDataStop(char16_t* p) {
    while (!StopsData<End>(*p)) ++p;
    return p;
}

inline DataRead MoveDown(char16_t* p, char16_t* stop, char16_t* dest) {
    while (p != stop) *dest++ = *p++;
    return DataRead{stop, dest};
}

template <char16_t End>
inline DataRead MoveDownToDataStop(char16_t* p, char16_t* dest) {
    while (!StopsData<End>(*p)) *dest++ = *p++;
    return DataRead{p, dest};
}

inline bool SameUnits(const char16_t* a, const char16_t* b, std::size_t count) {
    // Unit by unit, up to the first that differs: the 0 at the end of the text at the latest.
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

// Without vectors an attribute is read unit by unit, and the window shows nothing.
struct AttributeWindow {};

inline AttributeWindow LookAtAttribute(char16_t*) {
    return AttributeWindow{};
}

inline bool ShowsAttributeAt(const AttributeWindow&, const char16_t*) {
    return true;
}

inline char16_t* NameEnd(const AttributeWindow&, char16_t* p) {
    return SkipNameUnits(p);
}

inline char16_t* ValueStopInWindow(const AttributeWindow&, char16_t*) {
    return nullptr;
}

#endif

}  // namespace markup_scan
