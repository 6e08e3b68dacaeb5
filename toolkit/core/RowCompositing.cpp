#include "RowCompositing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kOpaqueAlpha = 255;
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

void BlendRowOver(uint32_t* dst, const uint32_t* src, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: a block that is all opaque is stored, one that is all empty is
    // skipped, and only the rest (edges of shapes) goes pixel by pixel.
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alphas = _mm_and_si128(s, opaque);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, opaque)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) != 0xFFFF) {
            for (size_t j = i; j < i + 4; ++j) BlendPixel(dst[j], src[j]);
        }
    }
#endif
    for (; i < count; ++i) BlendPixel(dst[i], src[i]);
}

void BlendRowOverFaded(uint32_t* dst, const uint32_t* src, size_t count, uint32_t fade) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t s = src[i];
        if (s == 0) continue;
        const uint32_t faded = ScalePixel(s, fade);
        BlendPixel(dst[i], faded);
    }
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
