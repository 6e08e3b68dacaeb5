#pragma once

#include <cstdint>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/Surface.h"

// A window's paint starts by clearing the area it repaints to the window's background (so
// partly transparent edges do not darken with every repaint), then draws its controls over
// it. The clearing waits for the first thing drawn: when that is one image covering the whole
// area with pixels that do not depend on what lies under them (copied, or blended over a
// transparent background, which leaves the source's own pixels), the image is simply drawn
// and the area is never cleared. A layered login frame is then one pass over its pixels
// instead of two. Anything else clears the area first.
class PendingClear {
public:
    PendingClear() = default;  // nothing to clear
    PendingClear(const RECT& area, uint32_t background)
        : m_area(area), m_background(background), m_pending(true) {}

    bool IsPending() const { return m_pending; }
    const RECT& Area() const { return m_area; }
    uint32_t Background() const { return m_background; }

    // Clears the area now, if that is still to be done.
    void ClearNow(Surface& target);
    // A draw has covered the whole area: nothing is left to clear.
    void Covered() { m_pending = false; }

private:
    RECT m_area{0, 0, 0, 0};
    uint32_t m_background = 0;
    bool m_pending = false;
};
