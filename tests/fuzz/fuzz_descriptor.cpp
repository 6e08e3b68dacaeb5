// An image descriptor (and the second descriptor whose pairs override it) read and drawn
// into a small surface, as a control paints its images. The text comes first in the input,
// a newline between the two descriptors; the control and paint rectangles and the window's
// transparency come from the input's last bytes. The reader must hand out names that lie
// in its texts and stop; the drawing must touch no pixel outside the control, the painted
// area and the surface.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tests/fuzz/FixtureImages.h"
#include "tests/fuzz/FuzzCheck.h"
#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/ImageDescriptor.h"
#include "toolkit/core/render/RenderEngine.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/Utf8.h"

namespace {

constexpr int kSurfaceWidth = 32;
constexpr int kSurfaceHeight = 24;
// Untouched pixels keep this value; it is a valid premultiplied colour, so blending over it
// is what blending over a real window would be.
constexpr uint32_t kUntouched = 0x80402010;

// Mostly rectangles near the surface, where pixels get drawn; sometimes anything at all,
// where the arithmetic must not overflow.
int32_t Coordinate(FuzzedDataProvider& input, bool anywhere) {
    return anywhere ? input.ConsumeIntegral<int32_t>() : input.ConsumeIntegralInRange<int32_t>(-40, 72);
}

RECT ConsumeRect(FuzzedDataProvider& input) {
    const bool anywhere = input.ConsumeBool();
    RECT rect;
    rect.left = Coordinate(input, anywhere);
    rect.top = Coordinate(input, anywhere);
    rect.right = Coordinate(input, anywhere);
    rect.bottom = Coordinate(input, anywhere);
    return rect;
}

bool Inside(std::u16string_view part, std::u16string_view text) {
    return part.empty() || (std::less_equal<>()(text.data(), part.data()) &&
                            std::less_equal<>()(part.data() + part.size(), text.data() + text.size()));
}

void ReadDescriptor(std::u16string_view descriptor, std::u16string_view modify) {
    ImageDescriptorReader reader(descriptor, modify);
    ImageDrawAttributes draw;
    size_t images = 0;
    while (reader.Next(draw)) {
        ++images;
        // Each image but the first is named by a pair, which takes at least "f='x'".
        FUZZ_CHECK(images <= 1 + (descriptor.size() + modify.size()) / 5);
        FUZZ_CHECK(Inside(draw.file, descriptor) || Inside(draw.file, modify));
        FUZZ_CHECK(Inside(draw.resourceType, descriptor) || Inside(draw.resourceType, modify));
    }
    FUZZ_CHECK(images >= 1);
    FUZZ_CHECK(!reader.Next(draw));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const RECT item = ConsumeRect(input);
    const RECT paint = ConsumeRect(input);
    const bool transparentWindow = input.ConsumeBool();
    const std::string text = input.ConsumeRemainingBytesAsString();
    const size_t newline = text.find('\n');
    const std::u16string descriptor = Utf8ToUtf16(std::string_view(text).substr(0, newline));
    const std::u16string modify = newline == std::string::npos
                                      ? std::u16string()
                                      : Utf8ToUtf16(std::string_view(text).substr(newline + 1));

    ReadDescriptor(descriptor, modify);

    ImageCache images(PatternImageSource());
    images.SetResourceSource(PatternResourceSource());
    images.SetForceAlpha(transparentWindow);
    OwnedSurface surface(kSurfaceWidth, kSurfaceHeight);
    Surface& target = surface.View();
    std::fill_n(target.pixels, kSurfaceWidth * kSurfaceHeight, kUntouched);
    CRenderEngine::DrawImageString(target, images, item, paint, descriptor, modify);

    for (int y = 0; y < kSurfaceHeight; ++y) {
        for (int x = 0; x < kSurfaceWidth; ++x) {
            const bool mayChange = x >= item.left && x < item.right && y >= item.top && y < item.bottom &&
                                   x >= paint.left && x < paint.right && y >= paint.top && y < paint.bottom;
            if (!mayChange) FUZZ_CHECK(target.Row(y)[x] == kUntouched);
        }
    }
    return 0;
}
