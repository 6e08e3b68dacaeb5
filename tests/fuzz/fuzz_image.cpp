// Arbitrary bytes as a skin image, loaded through a window's image cache as a paint would
// load it: decoded, premultiplied and masked. The pixels must keep the bitmap's promises
// (premultiplied, masked exactly where the mask matched, the alpha flag telling the truth)
// and the cache must hand out one record per name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/fuzz/ClaimedPictureSize.h"
#include "tests/fuzz/FuzzCheck.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/ImageDecoder.h"

namespace {

constexpr uint32_t kOpaque = 0xFFu;
// Pictures the decoder accepts but that claim more pixels than this are passed over: a
// fuzzer that decodes a quarter of a gigabyte per input finds nothing but time.
constexpr int64_t kLargestFuzzedPixelCount = 1 << 18;

uint32_t AlphaOf(uint32_t pixel) {
    return pixel >> 24;
}

// Premultiplied: no colour channel exceeds the alpha.
bool IsPremultiplied(uint32_t pixel) {
    const uint32_t alpha = AlphaOf(pixel);
    return ((pixel >> 16) & 0xFFu) <= alpha && ((pixel >> 8) & 0xFFu) <= alpha && (pixel & 0xFFu) <= alpha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<int64_t> claimed = ClaimedPixelCount(data, size);
    if (claimed && *claimed > kLargestFuzzedPixelCount && *claimed <= kLargestImagePixelCount) return 0;

    ImageBitmap plain;
    bool plainHasAlpha = true;
    if (!DecodeImage(data, size, 0, plain, plainHasAlpha)) {
        FUZZ_CHECK(plain.IsEmpty());
        FUZZ_CHECK(!plainHasAlpha);
        return 0;
    }
    FUZZ_CHECK(!plain.IsEmpty());
    FUZZ_CHECK(IsImageSizeAccepted(plain.Width(), plain.Height()));
    const size_t pixelCount = static_cast<size_t>(plain.Width()) * static_cast<size_t>(plain.Height());
    bool anyTranslucent = false;
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint32_t pixel = plain.Bits()[i];
        FUZZ_CHECK(IsPremultiplied(pixel));
        // Mask 0 matches only pixels that are 0 already, which are not opaque anyway.
        if (AlphaOf(pixel) != kOpaque) anyTranslucent = true;
    }
    FUZZ_CHECK(plainHasAlpha == anyTranslucent);

    // The same bytes through a cache, masked with the colour of the first pixel: exactly the
    // pixels of that colour turn fully transparent.
    const uint32_t mask = plain.Bits()[0];
    ImageCache cache([data, size](std::u16string_view, EntryBytes& bytes) {
        bytes.assign(data, data + size);
        return true;
    });
    const TImageInfo* image = cache.GetImageEx(u"image.png", u"", mask);
    FUZZ_CHECK(image != nullptr);
    FUZZ_CHECK(image->nX == plain.Width() && image->nY == plain.Height());
    FUZZ_CHECK(image->bitmap.Width() == image->nX && image->bitmap.Height() == image->nY);
    FUZZ_CHECK(image->dwMask == mask);
    FUZZ_CHECK(image->alphaChannel);  // the first pixel at least matched the mask
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint32_t expected = plain.Bits()[i] == mask ? 0u : plain.Bits()[i];
        FUZZ_CHECK(image->bitmap.Bits()[i] == expected);
    }
    FUZZ_CHECK(cache.GetImageEx(u"image.png", u"", 0) == image);
    FUZZ_CHECK(cache.Count() == 1);
    cache.SetForceAlpha(true);
    FUZZ_CHECK(image->alphaChannel);
    return 0;
}
