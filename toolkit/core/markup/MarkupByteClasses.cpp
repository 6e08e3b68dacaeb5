/*
 * Turns a document's bytes into stop and name-stop masks with interchangeable loops: a table
 * lookup for each byte, or SSE2, AVX2 and AVX-512 comparisons over 16, 32 or 64 bytes at once.
 * Where MC_MARKUP_CLASSIFY_WAYS is defined, ClassifyBytes loads the process-wide selection and
 * dispatches through ClassifyBytesUsing; elsewhere it is bound at compile time to the SSE2 or the
 * table loop. The loops share no state but must agree bit for bit, so a change to a character
 * class has to be made in each of them.
 */
#include "toolkit/core/markup/MarkupByteClasses.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(MC_MARKUP_CLASSIFY_WAYS)
#include <immintrin.h>

#include <atomic>

#include "toolkit/core/processor/ProcessorFeatures.h"
#endif

namespace markup_classes {
namespace {

// Stops and name stops of every byte value, as bits 0 and 1, for the portable way.
struct ByteClassTable {
    uint8_t classes[256] = {};
    constexpr ByteClassTable() {
        for (int c = 0; c < 256; ++c) {
            const int lower = c | 0x20;  // a letter of either case is one once bit 5 is set
            // ':' (0x3A) directly follows '9' (0x39), so one range covers the digits and the
            // colon. Setting bit 5 lets no neighbour in: '@' becomes 0x60, just below 'a', and '['
            // becomes 0x7B, just above 'z'.
            const bool name = (lower >= 'a' && lower <= 'z') || (c >= '0' && c <= ':') || c == '_';
            const bool stop = c == '"' || c == '<' || c == '&' || c == 0 || c >= 0x80;
            // The bits are independent: 'a' gives 0, a space 2 and '<' 3.
            classes[c] = static_cast<uint8_t>((stop ? 1 : 0) | (name ? 0 : 2));
        }
    }
};

// A build with SSE2 but without the choice of ways has no caller for this, hence maybe_unused.
[[maybe_unused]] void ClassifyPortable(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    static constexpr ByteClassTable kByteClasses;
    for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
        BlockMasks mask{0, 0};
        for (std::size_t i = 0; i < kBlockBytes; ++i) {
            // Widened to MaskWord before the shifts below, because i runs up to kBlockBytes - 1
            // and a promoted int could not hold bit 63.
            const MaskWord classes = kByteClasses.classes[bytes[i]];
            mask.stops |= (classes & 1) << i;
            mask.nameStops |= (classes >> 1) << i;
        }
        masks[block] = mask;
    }
}

#if defined(__SSE2__)

// Bytes in first..last: moved so that `first` becomes -128, they are the signed bytes below
// -128 + the range's length.
inline __m128i InRange(__m128i bytes, char first, char last) {
    // SSE2 compares bytes only as signed. For '0'..':' the shift is 0x50: '0' becomes -128 and ':'
    // -118, both below the limit of -117, while ';' lands on -117 and '/' wraps to 127, so both
    // stay out.
    const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - first)));
    return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + (last - first + 1))));
}

// Each sixteen bytes' masks are stored as they are into their place in the block's words, in
// the byte order of x86.
inline void StoreMaskPart(MaskWord& word, std::size_t part, int mask) {
    // Keeps the low 16 bits only; the complemented name mask arrives with its upper bits set.
    // `part` counts bits, so part 48 goes to byte 6 of the word.
    const auto bits = static_cast<uint16_t>(mask);
    std::memcpy(reinterpret_cast<unsigned char*>(&word) + part / 8, &bits, sizeof bits);
}

// The parts of a block together overwrite both of its words completely, so masks may come in
// uninitialised.
void ClassifySse2(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    for (std::size_t block = 0; block < blocks; ++block) {
        for (std::size_t part = 0; part < kBlockBytes; part += 16, bytes += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            // A byte from 0x80 up has its top bit set, which is what the mask is taken from.
            const __m128i stops = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('<'))),
                _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('&')),
                             _mm_or_si128(x, _mm_cmpeq_epi8(x, _mm_setzero_si128()))));
            // A letter of either case is one once bit 5 is set.
            const __m128i name = _mm_or_si128(
                _mm_or_si128(InRange(_mm_or_si128(x, _mm_set1_epi8(0x20)), 'a', 'z'), InRange(x, '0', ':')),
                _mm_cmpeq_epi8(x, _mm_set1_epi8('_')));
            StoreMaskPart(masks[block].stops, part, _mm_movemask_epi8(stops));
            StoreMaskPart(masks[block].nameStops, part, ~_mm_movemask_epi8(name));
        }
    }
}

#endif

#if defined(MC_MARKUP_CLASSIFY_WAYS)

// These attributes allow the wider instructions in single functions while the rest of the file
// keeps the build's baseline. Such a function may run only after the processor's features have
// been checked.
#define MC_AVX2 __attribute__((target("avx2")))
#define MC_AVX512 __attribute__((target("avx512f,avx512bw")))

MC_AVX2 inline __m256i InRange256(__m256i bytes, char first, char last) {
    // An unsigned range test: bytes below `first` wrap to large offsets, and the minimum equals
    // the offset only if that is at most last - first. With '0'..':' the limit is 10; '/' gives
    // 255 and fails.
    const __m256i offset = _mm256_sub_epi8(bytes, _mm256_set1_epi8(first));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(static_cast<char>(last - first))),
                             offset);
}

MC_AVX2 void ClassifyAvx2(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    for (std::size_t block = 0; block < blocks; ++block) {
        BlockMasks mask{0, 0};
        for (std::size_t half = 0; half < kBlockBytes; half += 32, bytes += 32) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
            const __m256i stops = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('"')),
                                _mm256_cmpeq_epi8(x, _mm256_set1_epi8('<'))),
                _mm256_or_si256(_mm256_cmpeq_epi8(x, _mm256_set1_epi8('&')),
                                _mm256_or_si256(x, _mm256_cmpeq_epi8(x, _mm256_setzero_si256()))));
            const __m256i name = _mm256_or_si256(
                _mm256_or_si256(InRange256(_mm256_or_si256(x, _mm256_set1_epi8(0x20)), 'a', 'z'),
                                InRange256(x, '0', ':')),
                _mm256_cmpeq_epi8(x, _mm256_set1_epi8('_')));
            // The cast to 32 bits comes before the widening: a match in byte 31 makes the int
            // negative, and sign extension would set the other half's bits too.
            mask.stops |= MaskWord{static_cast<uint32_t>(_mm256_movemask_epi8(stops))} << half;
            // Complemented while still 32 bits wide, so that the first half leaves bits 32 to 63
            // clear; the OR could not clear them later.
            mask.nameStops |= MaskWord{~static_cast<uint32_t>(_mm256_movemask_epi8(name))} << half;
        }
        masks[block] = mask;
    }
}

// A block is one 64-byte register, and each class one compare into a mask register.
MC_AVX512 void ClassifyAvx512(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    static_assert(kBlockBytes == 64);
    for (std::size_t block = 0; block < blocks; ++block, bytes += kBlockBytes) {
        const __m512i x = _mm512_loadu_si512(bytes);
        // testn sets the bit of each zero byte, and movepi8_mask takes each top bit, which marks
        // the bytes from 0x80 up.
        const __mmask64 stops = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('"')) |
                                _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('<')) |
                                _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('&')) |
                                _mm512_testn_epi8_mask(x, x) | _mm512_movepi8_mask(x);
        const __m512i lower = _mm512_or_si512(x, _mm512_set1_epi8(0x20));
        const __mmask64 name =
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(lower, _mm512_set1_epi8('a')),
                                   _mm512_set1_epi8('z' - 'a')) |
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(':' - '0')) |
            _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('_'));
        // All 64 bits of `name` belong to the block, so the complement needs no trimming.
        masks[block] = BlockMasks{stops, ~name};
    }
}

// The 512-bit way uses AVX-512's byte instructions, and the AVX2 way's beside them.
bool Avx512WayRuns() {
    const ProcessorFeatures& features = ThisProcessorFeatures();
    return features.avx2 && features.avx512bw;
}

// Tested from widest to narrowest; SSE2 needs no test because this code is built only where the
// compiler already assumes it.
ClassifyWay WidestWay() {
    if (Avx512WayRuns()) return ClassifyWay::Avx512;
    if (ThisProcessorFeatures().avx2) return ClassifyWay::Avx2;
    return ClassifyWay::Sse2;
}

// Chosen once, before the first document is read; a relaxed load costs what a plain one does.
std::atomic<ClassifyWay>& Selected() {
    // Initialised on first use, by whichever of ClassifyBytes or SelectClassifyWay comes first, so
    // even the first selection returns the widest way as the previous one.
    static std::atomic<ClassifyWay> selected{WidestWay()};
    return selected;
}

#endif

}  // namespace

#if defined(MC_MARKUP_CLASSIFY_WAYS)

bool ClassifyWayAvailable(ClassifyWay way) {
    switch (way) {
        case ClassifyWay::Portable:
        case ClassifyWay::Sse2:
            return true;
        case ClassifyWay::Avx2:
            return ThisProcessorFeatures().avx2;
        case ClassifyWay::Avx512:
            return Avx512WayRuns();
    }
    return false;
}

// Does not check availability; callers ask ClassifyWayAvailable first.
void ClassifyBytesUsing(ClassifyWay way, const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    switch (way) {
        case ClassifyWay::Portable:
            return ClassifyPortable(bytes, blocks, masks);
        case ClassifyWay::Sse2:
            return ClassifySse2(bytes, blocks, masks);
        case ClassifyWay::Avx2:
            return ClassifyAvx2(bytes, blocks, masks);
        case ClassifyWay::Avx512:
            return ClassifyAvx512(bytes, blocks, masks);
    }
}

ClassifyWay SelectClassifyWay(ClassifyWay way) {
    // One atomic exchange, so concurrent selections each get back the value they replaced. Relaxed
    // order is enough because the selection publishes no other data.
    return Selected().exchange(way, std::memory_order_relaxed);
}

void ClassifyBytes(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    // Loaded once for each call, so a selection made meanwhile affects only later calls, never the
    // middle of a pass.
    ClassifyBytesUsing(Selected().load(std::memory_order_relaxed), bytes, blocks, masks);
}

#elif defined(__SSE2__)

void ClassifyBytes(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    ClassifySse2(bytes, blocks, masks);
}

#else

void ClassifyBytes(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks) {
    ClassifyPortable(bytes, blocks, masks);
}

#endif

}  // namespace markup_classes
