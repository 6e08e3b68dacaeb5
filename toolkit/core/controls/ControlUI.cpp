/*
 * Keeps the state common to all controls and walks the tree for layout and painting. Setters that
 * can move or resize something call NeedUpdate, while those that change only the look call
 * Invalidate; both go to the manager and do nothing without one. SetPos and DoPaint each work from
 * a list used as a stack, onto which children go in reverse so that they come off in document
 * order. Layout has to run before painting, which clips to the rectangles it stored.
 */
#include "toolkit/core/controls/ControlUI.h"

#include <vector>

#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/CoordinateMath.h"
#include "toolkit/core/markup/AttributeValues.h"
#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/window/NotifyUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// The difference of two coordinates read from a layout, kept inside what an int holds.
int SaturatedDifference(int32_t to, int32_t from) {
    // Widened before subtracting: 2147483647 minus -1 would overflow an int, but here it ends as
    // 2147483647.
    return ClampToCoordinate(int64_t{to} - from);
}

}  // namespace

const char16_t* CControlUI::GetClass() const {
    return u"ControlUI";
}

void CControlUI::SetManager(CPaintManagerCore* manager, CControlUI* parent) {
    m_manager = manager;
    m_parent = parent;
}

void CControlUI::SetPos(const RECT& rect) {
    // The layout walks the tree with a list of its own instead of recursing.
    std::vector<CContainerUI::ChildPlacement> pending{{this, rect}};
    std::vector<CContainerUI::ChildPlacement> arranged;
    while (!pending.empty()) {
        const CContainerUI::ChildPlacement next = pending.back();
        pending.pop_back();
        // The rectangle must be stored first, because OnPositionChanged and ArrangeChildren both
        // read it through GetPos.
        next.child->m_rcItem = next.rect;
        next.child->OnPositionChanged();
        if (const CContainerUI* container = next.child->AsContainer()) {
            // ArrangeChildren appends, so without the clear the previous container's children
            // would be placed a second time.
            arranged.clear();
            container->ArrangeChildren(arranged);
            // Reversed onto the list, so the children are placed in document order.
            pending.insert(pending.end(), arranged.rbegin(), arranged.rend());
        }
    }
}

void CControlUI::SetFixedXY(int x, int y) {
    // Negative values are kept as they are: for a floating child they count from the parent's
    // right or bottom edge.
    m_fixedXY = POINT{x, y};
    NeedUpdate();
}

void CControlUI::SetFixedWidth(int width) {
    // Zero passes, as it is a meaningful size: it leaves the extent to a stacking parent.
    if (width < 0) return;
    m_fixedSize.cx = width;
    NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    if (height < 0) return;
    m_fixedSize.cy = height;
    NeedUpdate();
}

void CControlUI::SetMinWidth(int width) {
    if (width < 0) return;
    m_minSize.cx = width;
    NeedUpdate();
}

void CControlUI::SetMinHeight(int height) {
    if (height < 0) return;
    m_minSize.cy = height;
    NeedUpdate();
}

void CControlUI::SetMaxWidth(int width) {
    if (width < 0) return;
    m_maxSize.cx = width;
    NeedUpdate();
}

void CControlUI::SetMaxHeight(int height) {
    if (height < 0) return;
    m_maxSize.cy = height;
    NeedUpdate();
}

void CControlUI::SetFloat(bool floating) {
    if (m_float == floating) return;
    m_float = floating;
    NeedUpdate();
}

SIZE CControlUI::EstimateSize(SIZE available) const {
    (void)available;
    return m_fixedSize;
}

void CControlUI::SetVisible(bool visible) {
    if (m_visible == visible) return;
    m_visible = visible;
    // A new layout, not just a repaint, since siblings gain or lose the room. Invalidate would
    // also do nothing once m_visible is false.
    NeedUpdate();
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    Invalidate();
}

void CControlUI::SetFocus() {
    // m_focused does not change here, but only when the SetFocus event arrives in DoEvent.
    if (m_manager) m_manager->SetFocus(this);
}

void CControlUI::SetText(std::u16string_view text) {
    if (m_text == text) return;
    m_text = CDuiString(text);
    Invalidate();
}

CDuiString CControlUI::GetToolTipDisplayText() const {
    constexpr std::u16string_view kLineBreakMark = u"<n>";
    CDuiString shown;
    std::u16string_view rest = m_tooltip.View();
    // Each pass cuts the text up to and including one mark, so the search always moves on. "a<n>b"
    // gives "a" and a line break, drops 1 + 3 characters and leaves "b" for the append after the
    // loop. Two marks in a row give an empty line.
    for (size_t at = rest.find(kLineBreakMark); at != std::u16string_view::npos;
         at = rest.find(kLineBreakMark)) {
        shown += CDuiString(rest.substr(0, at));
        shown += CDuiString(u"\r\n");
        rest.remove_prefix(at + kLineBreakMark.size());
    }
    shown += CDuiString(rest);
    return shown;
}

void CControlUI::SetBkImage(std::u16string_view descriptor) {
    if (m_bkImage == descriptor) return;
    m_bkImage = CDuiString(descriptor);
    Invalidate();
}

// Subclasses try their own names first and pass the rest on to here. Virtual setters such as
// SetEnabled still run the subclass's version.
void CControlUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (name == u"name") {
        SetName(value);
    } else if (name == u"pos") {
        // x is the left edge, or the right one when left is negative (counted from the
        // parent's right edge); y likewise. A negative width or height leaves the old one.
        const RECT pos = ParseRectValue(value);
        // Left -60, top 10, right -10 and bottom 40 store x = -10, y = 10, width 50 and height 30.
        // Floating in a parent 200 wide, that spans 140 to 190.
        SetFixedXY(pos.left >= 0 ? pos.left : pos.right, pos.top >= 0 ? pos.top : pos.bottom);
        SetFixedWidth(SaturatedDifference(pos.right, pos.left));
        SetFixedHeight(SaturatedDifference(pos.bottom, pos.top));
    } else if (name == u"width") {
        SetFixedWidth(ParseInteger(value));
    } else if (name == u"height") {
        SetFixedHeight(ParseInteger(value));
    } else if (name == u"minwidth") {
        SetMinWidth(ParseInteger(value));
    } else if (name == u"minheight") {
        SetMinHeight(ParseInteger(value));
    } else if (name == u"maxwidth") {
        SetMaxWidth(ParseInteger(value));
    } else if (name == u"maxheight") {
        SetMaxHeight(ParseInteger(value));
    } else if (name == u"float") {
        SetFloat(ParseBoolean(value));
    } else if (name == u"visible") {
        SetVisible(ParseBoolean(value));
    } else if (name == u"enabled") {
        SetEnabled(ParseBoolean(value));
    } else if (name == u"text") {
        SetText(value);
    } else if (name == u"tooltip") {
        SetToolTip(value);
    } else if (name == u"bkimage") {
        SetBkImage(value);
    }
}

void CControlUI::DoPaint(IPaintContext& context, const RECT& paintRect) {
    struct PendingPaint {
        CControlUI* control;
        RECT clip;  // the paint area cut to the control's ancestors
    };
    std::vector<PendingPaint> pending{{this, paintRect}};
    while (!pending.empty()) {
        const PendingPaint next = pending.back();
        pending.pop_back();
        CControlUI& control = *next.control;
        // Skipping a control here, or below for an empty clip, skips everything inside it too,
        // because its children are never put on the list.
        if (!control.IsVisible()) continue;
        const RECT clip = ClipRect(next.clip, control.m_rcItem);
        if (!HasArea(clip)) continue;
        control.PaintSelf(context, clip);
        if (const CContainerUI* container = control.AsContainer()) {
            // The last child goes on first and comes off last, so it is painted on top, the order
            // FindControlAtPoint relies on.
            for (int i = container->GetCount() - 1; i >= 0; --i) {
                pending.push_back({container->GetItemAt(i), clip});
            }
        }
    }
}

void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEventType::SetFocus:
            m_focused = true;
            Invalidate();
            break;
        case UIEventType::KillFocus:
            m_focused = false;
            Invalidate();
            break;
        default:
            break;
    }
}

bool CControlUI::Activate() {
    if (!IsVisible() || !IsEnabled()) return false;
    // Without a manager nobody is notified, yet the result is still true.
    if (m_manager) m_manager->SendNotify(this, kNotifyClick);
    return true;
}

void CControlUI::Invalidate() {
    // Uses the rectangle from the last layout; a hidden control has nothing to repaint.
    if (m_manager && m_visible) m_manager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
    if (m_manager) m_manager->NeedUpdate();
}

void CControlUI::PaintSelf(IPaintContext& context, const RECT& clip) {
    // The order matters: each step draws over the one before, so the text ends up on top.
    PaintBkImage(context, clip);
    PaintStatusImage(context, clip);
    PaintText(context, clip);
}

void CControlUI::PaintBkImage(IPaintContext& context, const RECT& clip) {
    DrawImage(context, clip, m_bkImage);
}

bool CControlUI::DrawImage(IPaintContext& context, const RECT& clip, const CDuiString& descriptor) {
    if (descriptor.IsEmpty()) return false;
    // The image is laid over the full rectangle and clip only limits what is drawn, so a partial
    // repaint lines up with the rest.
    return context.DrawImage(m_rcItem, clip, descriptor.View());
}
