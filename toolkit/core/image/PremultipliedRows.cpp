#include "toolkit/core/image/PremultipliedRows.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kOpaqueAlpha = 255;
constexpr uint32_t kAlphaMask = 0xFF000000u;

// One pixel, and whether it needs blending.
bool PremultiplyPixel(const uint8_t* p, uint32_t& word, uint32_t mask) {
    uint32_t red = p[0];
    uint32_t green = p[1];
    uint32_t blue = p[2];
    const uint32_t alpha = p[3];
    bool blends = false;
    if (alpha != kOpaqueAlpha) {
        red = red * alpha / 255;
        green = green * alpha / 255;
        blue = blue * alpha / 255;
        blends = true;
    }
    word = (alpha << 24) | (red << 16) | (green << 8) | blue;
    if (word == mask) {
        word = 0;
        blends = true;
    }
    return blends;
}

}  // namespace

bool PremultiplyRgbaRow(const uint8_t* rgba, uint32_t* words, size_t count, uint32_t mask) {
    bool blends = false;
    size_t i = 0;
#if defined(__SSE2__)
    // Four pixels a step, each channel in a 16-bit lane: channel * factor, where the factor is
    // the pixel's alpha for its colours and 255 for the alpha itself, then divided by 255
    // truncated as (x + 1 + (x >> 8)) >> 8, which is exact for every x up to 255 * 255. An
    // opaque pixel's colours come out as they went in. The lanes are then put in the order
    // blue, green, red, alpha of the word.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i opaqueFactor = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i maskWords = _mm_set1_epi32(static_cast<int>(mask));
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(kAlphaMask));
    const auto premultiply = [&](__m128i channels) {
        __m128i factor = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, _MM_SHUFFLE(3, 3, 3, 3)),
                                             _MM_SHUFFLE(3, 3, 3, 3));
        factor = _mm_or_si128(_mm_andnot_si128(alphaLanes, factor), opaqueFactor);
        const __m128i product = _mm_mullo_epi16(channels, factor);
        const __m128i quotient =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, one), _mm_srli_epi16(product, 8)), 8);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(quotient, _MM_SHUFFLE(3, 0, 1, 2)),
                                   _MM_SHUFFLE(3, 0, 1, 2));
    };
    __m128i allAlphas = alphaBytes;
    __m128i matched = zero;
    for (; i + 4 <= count; i += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + i * 4));
        allAlphas = _mm_and_si128(allAlphas, pixels);
        __m128i out = _mm_packus_epi16(premultiply(_mm_unpacklo_epi8(pixels, zero)),
                                       premultiply(_mm_unpackhi_epi8(pixels, zero)));
        const __m128i isMask = _mm_cmpeq_epi32(out, maskWords);
        matched = _mm_or_si128(matched, isMask);
        out = _mm_andnot_si128(isMask, out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words + i), out);
    }
    const bool allOpaque =
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(allAlphas, alphaBytes), alphaBytes)) == 0xFFFF;
    blends = !allOpaque || _mm_movemask_epi8(matched) != 0;
#endif
    for (; i < count; ++i) {
        uint32_t word = 0;
        if (PremultiplyPixel(rgba + i * 4, word, mask)) blends = true;
        words[i] = word;
    }
    return blends;
}

bool OpaqueRgbRow(const uint8_t* rgb, uint32_t* words, size_t count, uint32_t mask) {
    bool blends = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = rgb + i * 3;
        uint32_t word = kAlphaMask | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        if (word == mask) {
            word = 0;
            blends = true;
        }
        words[i] = word;
    }
    return blends;
}
