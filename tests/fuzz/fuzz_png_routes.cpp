// Arbitrary bytes through both ways of decoding a PNG: the quick way for the skin's kind of
// picture, which DecodeImage takes where it is certain of a file, and the general decoder
// alone. They must agree on every input: both refuse it, or both give the same bitmap and
// the same alpha flag. The quick way stepping in where the general decoder would have
// refused, or giving other pixels, is the fault this looks for.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "tests/fuzz/ClaimedPictureSize.h"
#include "tests/fuzz/FuzzCheck.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/ImageDecoder.h"

namespace {

// As in fuzz_image: big pictures run the same code as small ones, only longer.
constexpr int64_t kLargestFuzzedPixelCount = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<int64_t> claimed = ClaimedPixelCount(data, size);
    if (claimed && *claimed > kLargestFuzzedPixelCount && *claimed <= kLargestImagePixelCount) return 0;

    // A mask that some pixels of the seeds have, so masking is compared as well.
    constexpr uint32_t kMask = 0xFF000000u;
    ImageBitmap quick;
    ImageBitmap general;
    bool quickHasAlpha = false;
    bool generalHasAlpha = false;
    const bool quickDecoded = DecodeImage(data, size, kMask, quick, quickHasAlpha);
    const bool generalDecoded =
        DecodeImageWithGeneralDecoderOnly(data, size, kMask, general, generalHasAlpha);
    FUZZ_CHECK(quickDecoded == generalDecoded);
    if (!quickDecoded) return 0;
    FUZZ_CHECK(quick.Width() == general.Width() && quick.Height() == general.Height());
    FUZZ_CHECK(quickHasAlpha == generalHasAlpha);
    const size_t pixelCount = static_cast<size_t>(quick.Width()) * static_cast<size_t>(quick.Height());
    for (size_t i = 0; i < pixelCount; ++i) FUZZ_CHECK(quick.Bits()[i] == general.Bits()[i]);
    return 0;
}
