/*
 * Follows a mouse press through bits in m_state and shows one of five images to match. DoEvent
 * turns mouse events into bits, and SetState stores them and asks for a repaint when they change.
 * At paint time GetStatusImage weighs those bits with the base class's enabled and focused flags.
 * Mouse and keyboard clicks both go out through Activate.
 */
#include "toolkit/core/controls/ButtonUI.h"

#include "toolkit/core/controls/CoordinateMath.h"

namespace {

const CDuiString& ImageOrNormal(const CDuiString& image, const CDuiString& normal) {
    return image.IsEmpty() ? normal : image;
}

void ReplaceDescriptor(CDuiString& image, std::u16string_view descriptor, CControlUI& button) {
    // Setting the same descriptor again costs no repaint.
    if (image == descriptor) return;
    image = CDuiString(descriptor);
    button.Invalidate();
}

}  // namespace

const char16_t* CButtonUI::GetClass() const {
    return u"ButtonUI";
}

void CButtonUI::SetNormalImage(std::u16string_view descriptor) {
    ReplaceDescriptor(m_normalImage, descriptor, *this);
}
void CButtonUI::SetHotImage(std::u16string_view descriptor) {
    ReplaceDescriptor(m_hotImage, descriptor, *this);
}
void CButtonUI::SetPushedImage(std::u16string_view descriptor) {
    ReplaceDescriptor(m_pushedImage, descriptor, *this);
}
void CButtonUI::SetFocusedImage(std::u16string_view descriptor) {
    ReplaceDescriptor(m_focusedImage, descriptor, *this);
}
void CButtonUI::SetDisabledImage(std::u16string_view descriptor) {
    ReplaceDescriptor(m_disabledImage, descriptor, *this);
}

// With hot and pushed both set (0x3) an enabled button shows the pushed image; if that is empty it
// shows the normal one, not the hot one.
const CDuiString& CButtonUI::GetStatusImage() const {
    if (!IsEnabled()) return ImageOrNormal(m_disabledImage, m_normalImage);
    if (IsPushed()) return ImageOrNormal(m_pushedImage, m_normalImage);
    if (IsHot()) return ImageOrNormal(m_hotImage, m_normalImage);
    if (IsFocused()) return ImageOrNormal(m_focusedImage, m_normalImage);
    return m_normalImage;
}

void CButtonUI::SetEnabled(bool enabled) {
    // DoEvent follows a captured press without looking at IsEnabled, and a disabled button ignores
    // the MouseLeave that would clear kHot, so bits left here would stay in effect.
    if (!enabled) SetState(0);
    CLabelUI::SetEnabled(enabled);
}

void CButtonUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (name == u"normalimage") {
        SetNormalImage(value);
    } else if (name == u"hotimage") {
        SetHotImage(value);
    } else if (name == u"pushedimage") {
        SetPushedImage(value);
    } else if (name == u"focusedimage") {
        SetFocusedImage(value);
    } else if (name == u"disabledimage") {
        SetDisabledImage(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::SetState(uint32_t state) {
    if (m_state == state) return;
    m_state = state;
    Invalidate();
}

void CButtonUI::DoEvent(TEventUI& event) {
    const bool inside = RectContains(GetPos(), event.ptMouse);
    switch (event.Type) {
        case UIEventType::KeyDown:
            if (IsFocused() &&
                (event.virtualKey == kVirtualKeySpace || event.virtualKey == kVirtualKeyReturn)) {
                Activate();
            }
            break;
        case UIEventType::ButtonDown:
        // On Windows the second press of a quick pair arrives as a double click instead of a
        // button down; without this case it would be lost.
        case UIEventType::DoubleClick:
            if (inside && IsEnabled()) SetState(m_state | kPushed | kCaptured);
            break;
        case UIEventType::MouseMove:
            // kCaptured stays set while the pointer strays: from 0x7 a move outside gives 0x5, and
            // a move back inside gives 0x7 again.
            if (IsCaptured()) SetState(inside ? m_state | kPushed : m_state & ~kPushed);
            break;
        case UIEventType::ButtonUp:
            if (IsCaptured()) {
                if (inside) Activate();
                // A release outside ends the press without a click. kHot is kept, so 0x7 becomes
                // 0x1.
                SetState(m_state & ~(kPushed | kCaptured));
            }
            break;
        case UIEventType::MouseEnter:
            if (IsEnabled()) SetState(m_state | kHot);
            break;
        case UIEventType::MouseLeave:
            if (IsEnabled()) SetState(m_state & ~kHot);
            break;
        case UIEventType::SetCursor:
            if (IsEnabled()) event.cursor = CursorShape::Hand;
            break;
        default:
            // Focus events must reach the base class, which keeps the flag that IsFocused reads.
            CLabelUI::DoEvent(event);
            break;
    }
}

void CButtonUI::PaintStatusImage(IPaintContext& context, const RECT& clip) {
    DrawImage(context, clip, GetStatusImage());
}
