#include "toolkit/core/render/RowCompositing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kOpaqueAlpha = 255;
constexpr uint32_t kAlphaMask = 0xFF000000u;
constexpr uint32_t kEvenChannels = 0x00FF00FFu;  // blue and red, one per 16-bit lane
constexpr uint32_t kLaneHalf = 0x00800080u;      // 128 in each 16-bit lane

// d * factor / 255, rounded, for the two channels of one 16-bit lane pair at once.
uint32_t ScaleEvenChannels(uint32_t channels, uint32_t factor) {
    uint32_t t = channels * factor + kLaneHalf;
    t = (t + ((t >> 8) & kEvenChannels)) >> 8;
    return t & kEvenChannels;
}

uint32_t ScalePixel(uint32_t pixel, uint32_t factor) {
    return ScaleEvenChannels(pixel & kEvenChannels, factor) |
           (ScaleEvenChannels((pixel >> 8) & kEvenChannels, factor) << 8);
}

uint32_t AddSaturated(uint32_t a, uint32_t b) {
    uint32_t result = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        result |= (sum > 0xFF ? 0xFFu : sum) << shift;
    }
    return result;
}

// A source pixel that is neither opaque nor empty. Channels of a properly premultiplied
// pixel never exceed its alpha, so the sum cannot pass 255; a hand-made bitmap might, and
// saturating keeps its channels from spilling into their neighbours.
uint32_t BlendPartial(uint32_t dst, uint32_t src) {
    const uint32_t inverseAlpha = kOpaqueAlpha - (src >> kAlphaShift);
    return AddSaturated(src, ScalePixel(dst, inverseAlpha));
}

void BlendPixel(uint32_t& dst, uint32_t src) {
    const uint32_t alpha = src >> kAlphaShift;
    if (alpha == kOpaqueAlpha) {
        dst = src;
    } else if (src != 0) {
        dst = BlendPartial(dst, src);
    }
}

}  // namespace

#if defined(__SSE2__)
namespace {

// BlendPixel for four pixels at once, exactly: every channel of dst is scaled by
// 255 - source alpha with the same rounded division (in 16-bit lanes, where x * y + 128 +
// its high byte stays below 65536), then added to the source with saturation. An opaque
// source pixel scales dst by 0 and an empty one keeps it, as BlendPixel does.
inline __m128i BlendFour(__m128i dst, __m128i src) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    __m128i inverse =
        _mm_sub_epi32(_mm_set1_epi32(static_cast<int>(kOpaqueAlpha)), _mm_srli_epi32(src, kAlphaShift));
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    const auto scale = [&](__m128i channels, __m128i factor) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, factor), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i low = scale(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi32(inverse, inverse));
    const __m128i high = scale(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi32(inverse, inverse));
    return _mm_adds_epu8(src, _mm_packus_epi16(low, high));
}

// One block of four source pixels over dst: stored when all are opaque, passed over when
// all are empty, blended otherwise.
inline void BlendBlockOver(uint32_t* dst, __m128i s) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, opaque), opaque)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
    } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) != 0xFFFF) {
        __m128i* d = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(d, BlendFour(_mm_loadu_si128(d), s));
    }
}

}  // namespace
#endif

void BlendRowOver(uint32_t* dst, const uint32_t* src, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    // Skin images are mostly long runs of opaque or empty pixels, with partly transparent
    // ones only along the edges of shapes: sixteen pixels that are all opaque are stored and
    // sixteen that are all empty passed over with one test, anything else block by block.
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        const __m128i s2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        const __m128i s3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12));
        const __m128i allAlphas = _mm_and_si128(_mm_and_si128(s0, s1), _mm_and_si128(s2, s3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(allAlphas, opaque), opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), s1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), s2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), s3);
            continue;
        }
        const __m128i anyBits = _mm_or_si128(_mm_or_si128(s0, s1), _mm_or_si128(s2, s3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(anyBits, zero)) == 0xFFFF) continue;
        BlendBlockOver(dst + i, s0);
        BlendBlockOver(dst + i + 4, s1);
        BlendBlockOver(dst + i + 8, s2);
        BlendBlockOver(dst + i + 12, s3);
    }
    for (; i + 4 <= count; i += 4) {
        BlendBlockOver(dst + i, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    }
    // The last pixels, and the short runs of edge pixels that drawing by runs hands over, one
    // at a time in the low lane: the same arithmetic, without the byte-by-byte saturation.
    for (; i < count; ++i) {
        const uint32_t s = src[i];
        if ((s >> kAlphaShift) == kOpaqueAlpha) {
            dst[i] = s;
        } else if (s != 0) {
            const __m128i blended = BlendFour(_mm_cvtsi32_si128(static_cast<int>(dst[i])),
                                              _mm_cvtsi32_si128(static_cast<int>(s)));
            dst[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(blended));
        }
    }
#else
    for (; i < count; ++i) BlendPixel(dst[i], src[i]);
#endif
}

void BlendRowOverFaded(uint32_t* dst, const uint32_t* src, size_t count, uint32_t fade) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = src[i];
        if (s == 0) continue;
        const uint32_t faded = ScalePixel(s, fade);
        BlendPixel(dst[i], faded);
    }
}

void BlendColourOver(uint32_t* dst, uint32_t colour, size_t count) {
    if ((colour >> kAlphaShift) == kOpaqueAlpha) {
        FillRow(dst, colour, count);
        return;
    }
    if (colour == 0) return;
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 4 <= count; i += 4) {
        __m128i* d = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(d, BlendFour(_mm_loadu_si128(d), s));
    }
#endif
    for (; i < count; ++i) dst[i] = BlendPartial(dst[i], colour);
}

void BlendColourOverFaded(uint32_t* dst, uint32_t colour, size_t count, uint32_t fade) {
    // BlendRowOverFaded passes empty source pixels over; every other one is faded first.
    if (colour == 0) return;
    BlendColourOver(dst, ScalePixel(colour, fade), count);
}

void FillRow(uint32_t* dst, uint32_t colour, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), c);
    }
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
#endif
    for (; i < count; ++i) dst[i] = colour;
}

void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t weight, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi16(static_cast<short>(256 - weight));
    const __m128i take = _mm_set1_epi16(static_cast<short>(weight));
    for (; i + 4 <= count; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Every byte widened to 16 bits: a * keep + b * take stays below 65536.
        const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), keep),
                                                         _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), take)),
                                           8);
        const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), keep),
                                                          _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), take)),
                                            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < count; ++i) out[i] = LerpPixel(a[i], b[i], weight);
}

uint32_t LerpColumns(uint32_t* out, const uint32_t* line, const AxisSample* columns, size_t count) {
    uint32_t all = ~0u;
    size_t x = 0;
#if defined(__SSE2__)
    // Two pixels a step, each channel in a 16-bit lane, as LerpRows does with one weight for
    // the whole row: here each pixel brings its own.
    const __m128i zero = _mm_setzero_si128();
    __m128i allPixels = _mm_set1_epi32(-1);
    for (; x + 2 <= count; x += 2) {
        const AxisSample& c0 = columns[x];
        const AxisSample& c1 = columns[x + 1];
        const __m128i a =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(line[c0.first])),
                                                 _mm_cvtsi32_si128(static_cast<int>(line[c1.first]))),
                              zero);
        const __m128i b =
            _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(line[c0.second])),
                                                 _mm_cvtsi32_si128(static_cast<int>(line[c1.second]))),
                              zero);
        const auto w0 = static_cast<short>(c0.weight);
        const auto w1 = static_cast<short>(c1.weight);
        const __m128i take = _mm_set_epi16(w1, w1, w1, w1, w0, w0, w0, w0);
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), take);
        // a * keep + b * take <= 255 * 256: no lane overflows.
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take));
        const __m128i pixels = _mm_packus_epi16(_mm_srli_epi16(sum, 8), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), pixels);
        allPixels = _mm_and_si128(allPixels, pixels);
    }
    all = static_cast<uint32_t>(_mm_cvtsi128_si32(allPixels)) &
          static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(allPixels, 4)));
#endif
    for (; x < count; ++x) {
        const AxisSample& c = columns[x];
        out[x] = LerpPixel(line[c.first], line[c.second], c.weight);
        all &= out[x];
    }
    return all;
}

bool IsRowOpaque(const uint32_t* row, size_t count) {
    // One pass without early exit, with four lanes, so the compiler keeps it tight.
    uint32_t all[4] = {~0u, ~0u, ~0u, ~0u};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        all[0] &= row[i];
        all[1] &= row[i + 1];
        all[2] &= row[i + 2];
        all[3] &= row[i + 3];
    }
    for (; i < count; ++i) all[0] &= row[i];
    return ((all[0] & all[1] & all[2] & all[3]) >> kAlphaShift) == kOpaqueAlpha;
}

bool IsRowUniform(const uint32_t* row, size_t count) {
    const uint32_t first = row[0];
    uint32_t differs = 0;
    size_t i = 1;
    // Eight at a time without an early exit inside a block, so the loop stays tight; a row
    // that differs is usually told apart within its first block.
    for (; i + 8 <= count; i += 8) {
        for (size_t j = i; j < i + 8; ++j) differs |= row[j] ^ first;
        if (differs) return false;
    }
    for (; i < count; ++i) differs |= row[i] ^ first;
    return differs == 0;
}
