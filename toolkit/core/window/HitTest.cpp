/*
 * Answers which part of a window a client point belongs to: a resize border, the draggable caption
 * or plain client area. HitTestWindow asks the size box first unless the window is maximized, so a
 * border wins over the caption where they overlap, and then looks up the control under the point.
 * That control's class name decides whether it keeps its own clicks.
 */
#include "toolkit/core/window/HitTest.h"

#include <string_view>

#include "toolkit/core/controls/ControlAtPoint.h"
#include "toolkit/core/controls/ControlUI.h"

namespace {

char16_t FoldAsciiCase(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) return false;
    }
    return true;
}

constexpr std::u16string_view kClickableInCaption[] = {u"ButtonUI", u"OptionUI", u"TextUI"};

HitTestCode HitTestSizeBox(const HitTestFrame& frame, POINT point) {
    const int64_t width = frame.client.cx;
    const int64_t height = frame.client.cy;
    const RECT& box = frame.sizeBox;
    const bool nearLeft = point.x < box.left;
    // The comparison is strict: with a width of 800 and a right border of 4, x = 797 to 799 count
    // as the border and 796 does not.
    const bool nearRight = point.x > width - box.right;
    if (point.y < box.top) {
        return nearLeft ? HitTestCode::TopLeft : nearRight ? HitTestCode::TopRight : HitTestCode::Top;
    }
    if (point.y > height - box.bottom) {
        return nearLeft    ? HitTestCode::BottomLeft
               : nearRight ? HitTestCode::BottomRight
                           : HitTestCode::Bottom;
    }
    if (nearLeft) return HitTestCode::Left;
    if (nearRight) return HitTestCode::Right;
    return HitTestCode::Client;
}

bool IsInCaptionBand(const HitTestFrame& frame, POINT point) {
    const RECT& caption = frame.caption;
    // Widening cx to 64 bits keeps the subtraction from overflowing for extreme insets.
    return point.x >= caption.left && point.x < int64_t{frame.client.cx} - caption.right &&
           point.y >= caption.top && point.y < caption.bottom;
}

}  // namespace

bool TakesClicksInCaption(const CControlUI& control) {
    const std::u16string_view className = control.GetClass();
    for (std::u16string_view clickable : kClickableInCaption) {
        if (EqualsIgnoringAsciiCase(className, clickable)) return true;
    }
    return false;
}

HitTestCode HitTestWindow(const HitTestFrame& frame, POINT point, CControlUI* root) {
    if (!frame.maximized) {
        const HitTestCode border = HitTestSizeBox(frame, point);
        if (border != HitTestCode::Client) return border;
    }
    if (IsInCaptionBand(frame, point)) {
        const CControlUI* control = FindControlAtPoint(root, point);
        // With no control under the point the band does not drag: the answer falls through to
        // Client.
        if (control && !TakesClicksInCaption(*control)) return HitTestCode::Caption;
    }
    return HitTestCode::Client;
}
