#include "launcher/PopupPlacement.h"

#include <algorithm>

namespace {

// One axis of the placement. Everything is worked out in 64 bits: a page may ask for any
// 32-bit number, and the sums of such numbers do not fit in 32.
struct Span {
    int64_t start;
    int64_t length;
};

Span PlaceOnAxis(std::optional<int32_t> askedStart, std::optional<int32_t> askedPage, int64_t defaultLength,
                 int64_t leastPage, int64_t leastWindow, int64_t frameBefore, int64_t frameAfter,
                 int64_t anchorStart, int64_t anchorEnd, int64_t workStart, int64_t workEnd) {
    const int64_t workLength = std::max<int64_t>(workEnd - workStart, 0);
    int64_t length = defaultLength;
    if (askedPage) {
        const int64_t page = std::clamp<int64_t>(*askedPage, leastPage, std::max(workLength, leastPage));
        length = page + frameBefore + frameAfter;
    }
    length = std::min(std::max(length, leastWindow), workLength);
    int64_t start = askedStart ? *askedStart : (anchorStart + anchorEnd) / 2 - length / 2;
    // The far edge first, so that a window as large as the work area ends at its near edge.
    start = std::min(start, workEnd - length);
    start = std::max(start, workStart);
    return {start, length};
}

}  // namespace

RECT PlacePopup(const PopupAsked& asked, const RECT& anchor, const RECT& workArea, const RECT& frame,
                const SIZE& leastWindow) {
    const Span x =
        PlaceOnAxis(asked.left, asked.width, kPopupDefaultSize.cx, kPopupLeastPageSize.cx, leastWindow.cx,
                    frame.left, frame.right, anchor.left, anchor.right, workArea.left, workArea.right);
    const Span y =
        PlaceOnAxis(asked.top, asked.height, kPopupDefaultSize.cy, kPopupLeastPageSize.cy, leastWindow.cy,
                    frame.top, frame.bottom, anchor.top, anchor.bottom, workArea.top, workArea.bottom);
    // Inside the work area, so every edge fits the rectangle's own type.
    RECT placed;
    placed.left = static_cast<decltype(placed.left)>(x.start);
    placed.top = static_cast<decltype(placed.top)>(y.start);
    placed.right = static_cast<decltype(placed.right)>(x.start + x.length);
    placed.bottom = static_cast<decltype(placed.bottom)>(y.start + y.length);
    return placed;
}
