#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

// What a program's first frame looks like on the screen at a few points: the colours of a
// picture there. The points must be opaque in the picture, so that what the screen shows
// there is the picture's own colour, whatever lies behind the window.
class FrameSignature {
public:
    struct Sample {
        POINT at;         // in the picture, and so relative to the window's top-left corner
        COLORREF colour;  // as GetPixel reports it
    };

    // Decodes the picture file and takes its colours at the points. Nothing, and the reason
    // in whyNot, when the file cannot be read or decoded or a point is not opaque.
    static std::optional<FrameSignature> FromPicture(const std::wstring& path,
                                                     const std::vector<POINT>& points, std::wstring& whyNot);

    SIZE Size() const { return m_size; }

    // Whether the screen shows the frame at every point, for a window whose top-left corner
    // lies at origin.
    bool IsShownAt(HDC screen, POINT origin) const;
    // Whether the screen shows the frame's colour at any of the points: a frame left over
    // from an earlier run.
    bool IsPartlyShownAt(HDC screen, POINT origin) const;

private:
    FrameSignature(SIZE size, std::vector<Sample> samples) : m_size(size), m_samples(std::move(samples)) {}
    bool Matches(HDC screen, POINT origin, const Sample& sample) const;

    SIZE m_size;
    std::vector<Sample> m_samples;
};
