/*
 * Turns a decoded picture and a list of points into expected screen colours, then compares them
 * with what GetPixel reads. FromPicture gives either a signature with at least one opaque sample
 * or a reason for refusing, and one bad point refuses the whole picture. Both screen checks go
 * through Matches, which shifts a sample by the window's origin, and stop at the first sample that
 * settles the result.
 */
#include "bench/startup/FrameSignature.h"

#include <cstdint>
#include <cstdlib>

#include "bench/startup/PictureFile.h"

namespace {

constexpr uint32_t kOpaque = 0xFF;
// The X server shows an opaque pixel exactly; a little slack covers a display that rounds.
constexpr int kChannelTolerance = 4;

// The limit is inclusive: 250 against 254 is near, 250 against 255 is not.
bool Near(int a, int b) {
    return std::abs(a - b) <= kChannelTolerance;
}

}  // namespace

std::optional<FrameSignature> FrameSignature::FromPicture(const std::wstring& path,
                                                          const std::vector<POINT>& points,
                                                          std::wstring& whyNot) {
    const std::optional<ImageBitmap> decoded = DecodePictureFile(path, whyNot);
    if (!decoded) return std::nullopt;
    const ImageBitmap& picture = *decoded;
    std::vector<Sample> samples;
    for (const POINT& at : points) {
        if (at.x < 0 || at.y < 0 || at.x >= picture.Width() || at.y >= picture.Height()) {
            whyNot = L"a point lies outside the picture";
            return std::nullopt;
        }
        // Decoded pixels are 0xAARRGGBB, premultiplied; an opaque one is its own colour.
        const uint32_t pixel = picture.Bits()[static_cast<size_t>(at.y) * picture.Width() + at.x];
        if ((pixel >> 24) != kOpaque) {
            whyNot = L"a point is not opaque in the picture";
            return std::nullopt;
        }
        // COLORREF keeps red in the low byte, the reverse of the decoded pixel: 0xFF102030 is
        // stored as 0x00302010.
        samples.push_back(Sample{at, RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF)});
    }
    // With no samples IsShownAt would be true for any screen.
    if (samples.empty()) {
        whyNot = L"no point to look at";
        return std::nullopt;
    }
    return FrameSignature(SIZE{picture.Width(), picture.Height()}, std::move(samples));
}

bool FrameSignature::Matches(HDC screen, POINT origin, const Sample& sample) const {
    const COLORREF shown = ::GetPixel(screen, origin.x + sample.at.x, origin.y + sample.at.y);
    // CLR_INVALID is 0xFFFFFFFF, whose channels would read as 255 each and match a white sample.
    if (shown == CLR_INVALID) return false;
    return Near(GetRValue(shown), GetRValue(sample.colour)) &&
           Near(GetGValue(shown), GetGValue(sample.colour)) &&
           Near(GetBValue(shown), GetBValue(sample.colour));
}

bool FrameSignature::IsShownAt(HDC screen, POINT origin) const {
    for (const Sample& sample : m_samples) {
        if (!Matches(screen, origin, sample)) return false;
    }
    return true;
}

bool FrameSignature::IsPartlyShownAt(HDC screen, POINT origin) const {
    for (const Sample& sample : m_samples) {
        if (Matches(screen, origin, sample)) return true;
    }
    return false;
}
