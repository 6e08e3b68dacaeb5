#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"

// What a control draws with. The window paints through a context over its surface; tests
// record the calls instead, so which image a control chooses is visible without pixels.
class IPaintContext {
public:
    virtual ~IPaintContext() = default;

    // Draws an image descriptor over the control rectangle item, touching only pixels inside
    // clip. False when the image is missing or the descriptor is bad.
    virtual bool DrawImage(const RECT& item, const RECT& clip, std::u16string_view descriptor) = 0;

    // One line of text inside rect, touching only pixels inside clip. colour is 0xAARRGGBB
    // (its alpha byte has no effect); style holds DrawText flags; font -1 is the window's
    // default font.
    virtual void DrawText(const RECT& rect, const RECT& clip, std::u16string_view text, uint32_t colour,
                          uint32_t style, int font) = 0;
};
