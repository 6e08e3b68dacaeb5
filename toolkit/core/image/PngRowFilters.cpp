#include "toolkit/core/image/PngRowFilters.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum FilterType : uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

uint8_t PaethPredictor(int left, int above, int upperLeft) {
    const int estimate = left + above - upperLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toUpperLeft = std::abs(estimate - upperLeft);
    if (toLeft <= toAbove && toLeft <= toUpperLeft) return static_cast<uint8_t>(left);
    if (toAbove <= toUpperLeft) return static_cast<uint8_t>(above);
    return static_cast<uint8_t>(upperLeft);
}

// Byte by byte from `from` on, any pixel size: the first pixel's left neighbours are zero.
void UnfilterBytes(uint8_t filterType, uint8_t* row, const uint8_t* previous, size_t from, size_t rowBytes,
                   size_t pixelBytes) {
    for (size_t i = from; i < rowBytes; ++i) {
        const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int above = previous[i];
        const int upperLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
        int predictor = 0;
        switch (filterType) {
            case kSub:
                predictor = left;
                break;
            case kUp:
                predictor = above;
                break;
            case kAverage:
                predictor = (left + above) >> 1;
                break;
            case kPaeth:
                predictor = PaethPredictor(left, above, upperLeft);
                break;
            default:
                break;
        }
        row[i] = static_cast<uint8_t>(row[i] + predictor);
    }
}

#if defined(__SSE2__)

// Four-byte pixels. Sub, Average and Paeth read the pixel just decoded to their left, so
// they go pixel by pixel, the four channels of one pixel in one register; Sub adds up four
// pixels at a time instead, and Up has no neighbour on its own row at all. Each function
// returns how many bytes it did; the bytes left over (fewer than a pixel, or than 16) are
// done one by one.

__m128i LoadPixel(const uint8_t* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return _mm_cvtsi32_si128(value);
}

void StorePixel(uint8_t* at, __m128i pixel) {
    const int32_t value = _mm_cvtsi128_si32(pixel);
    std::memcpy(at, &value, sizeof value);
}

size_t UnfilterUp(uint8_t* row, const uint8_t* previous, size_t rowBytes) {
    size_t i = 0;
    for (; i + 16 <= rowBytes; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
    }
    return i;
}

// A running sum over the pixels: each of the four is added to all after it by two shifted
// adds, then the last pixel of the step before to all four.
size_t UnfilterSub4(uint8_t* row, size_t rowBytes) {
    __m128i carried = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= rowBytes; i += 16) {
        __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 4));
        pixels = _mm_add_epi8(pixels, _mm_slli_si128(pixels, 8));
        pixels = _mm_add_epi8(pixels, carried);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), pixels);
        carried = _mm_shuffle_epi32(pixels, _MM_SHUFFLE(3, 3, 3, 3));
    }
    return i;
}

// (left + above) >> 1 is the rounding-up average less the bit that rounding added.
size_t UnfilterAverage4(uint8_t* row, const uint8_t* previous, size_t rowBytes) {
    const __m128i one = _mm_set1_epi8(1);
    __m128i left = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= rowBytes; i += 4) {
        const __m128i above = LoadPixel(previous + i);
        const __m128i roundedUp = _mm_avg_epu8(left, above);
        const __m128i average = _mm_sub_epi8(roundedUp, _mm_and_si128(_mm_xor_si128(left, above), one));
        left = _mm_add_epi8(LoadPixel(row + i), average);
        StorePixel(row + i, left);
    }
    return i;
}

// The predictor in 16-bit lanes: with p = left + above - upperLeft, the distances are
// |above - upperLeft|, |left - upperLeft| and |(left - upperLeft) + (above - upperLeft)|; ties
// go to left, then above, as the standard orders them.
size_t UnfilterPaeth4(uint8_t* row, const uint8_t* previous, size_t rowBytes) {
    const __m128i zero = _mm_setzero_si128();
    const auto absolute = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const auto choose = [](__m128i mask, __m128i ifSet, __m128i ifClear) {
        return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
    };
    __m128i left = zero;
    __m128i upperLeft = zero;
    size_t i = 0;
    for (; i + 4 <= rowBytes; i += 4) {
        const __m128i above = _mm_unpacklo_epi8(LoadPixel(previous + i), zero);
        const __m128i aboveStep = _mm_sub_epi16(above, upperLeft);
        const __m128i leftStep = _mm_sub_epi16(left, upperLeft);
        const __m128i toLeft = absolute(aboveStep);
        const __m128i toAbove = absolute(leftStep);
        const __m128i toUpperLeft = absolute(_mm_add_epi16(aboveStep, leftStep));
        const __m128i notLeft =
            _mm_or_si128(_mm_cmpgt_epi16(toLeft, toAbove), _mm_cmpgt_epi16(toLeft, toUpperLeft));
        const __m128i aboveOrUpperLeft = choose(_mm_cmpgt_epi16(toAbove, toUpperLeft), upperLeft, above);
        const __m128i predictor = choose(notLeft, aboveOrUpperLeft, left);
        const __m128i pixel = _mm_add_epi8(LoadPixel(row + i), _mm_packus_epi16(predictor, zero));
        StorePixel(row + i, pixel);
        left = _mm_unpacklo_epi8(pixel, zero);
        upperLeft = above;
    }
    return i;
}

// How many leading bytes the vector paths did; the caller finishes the rest.
size_t UnfilterFourByteVectors(uint8_t filterType, uint8_t* row, const uint8_t* previous, size_t rowBytes) {
    switch (filterType) {
        case kSub:
            return UnfilterSub4(row, rowBytes);
        case kUp:
            return UnfilterUp(row, previous, rowBytes);
        case kAverage:
            return UnfilterAverage4(row, previous, rowBytes);
        case kPaeth:
            return UnfilterPaeth4(row, previous, rowBytes);
        default:
            return 0;
    }
}

#endif

}  // namespace

bool UnfilterPngRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, size_t rowBytes,
                    size_t pixelBytes) {
    if (filterType > kPaeth) return false;
    if (filterType == kNone) return true;
    size_t done = 0;
#if defined(__SSE2__)
    if (pixelBytes == 4) {
        done = UnfilterFourByteVectors(filterType, row, previous, rowBytes);
    } else if (filterType == kUp) {
        done = UnfilterUp(row, previous, rowBytes);
    }
#endif
    UnfilterBytes(filterType, row, previous, done, rowBytes, pixelBytes);
    return true;
}
