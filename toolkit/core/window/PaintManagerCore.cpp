#include "toolkit/core/window/PaintManagerCore.h"

#include <algorithm>
#include <limits>

#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/ControlAtPoint.h"
#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/SurfacePaintContext.h"

namespace {

// Where a released press is reported when the capture was taken away: no control lies there.
constexpr POINT kNowhere{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};

}  // namespace

// Counts nested dispatches so that a handler can drop the tree whose control is still on the call
// stack. If a click handler calls AttachDialog at depth 1, the old root moves to m_retiredRoots
// and is deleted when the depth returns to 0.
class CPaintManagerCore::DispatchScope {
public:
    explicit DispatchScope(CPaintManagerCore& manager) : m_manager(manager) { ++m_manager.m_dispatchDepth; }
    ~DispatchScope() {
        if (--m_manager.m_dispatchDepth == 0) m_manager.m_retiredRoots.clear();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

private:
    CPaintManagerCore& m_manager;
};

CPaintManagerCore::CPaintManagerCore() = default;

CPaintManagerCore::CPaintManagerCore(ImageByteSource imageSource) : m_images(std::move(imageSource)) {}

CPaintManagerCore::~CPaintManagerCore() {
    DestroyTree();
}

// Takes ownership of root, or returns false and changes nothing when it is null. Input targets and
// names are dropped first, since both point into the old tree. Outside a dispatch the assignment
// to m_root deletes that tree at once.
bool CPaintManagerCore::AttachDialog(std::unique_ptr<CControlUI> root) {
    if (!root) return false;
    ForgetInputTargets();
    m_names.clear();
    if (m_root && m_dispatchDepth > 0) m_retiredRoots.push_back(std::move(m_root));
    m_root = std::move(root);
    InitControls(*m_root, nullptr);
    NeedUpdate();
    return true;
}

void CPaintManagerCore::DestroyTree() {
    ForgetInputTargets();
    m_names.clear();
    if (m_dispatchDepth > 0 && m_root) {
        m_retiredRoots.push_back(std::move(m_root));
    } else {
        m_root.reset();
        m_retiredRoots.clear();
    }
}

// Clears the pointers before announcing the lost capture, so code run from OnMouseCaptureChanged
// finds no old target. The old controls get no MouseLeave, KillFocus or ButtonUp.
void CPaintManagerCore::ForgetInputTargets() {
    const bool hadCapture = m_captured != nullptr;
    m_hover = nullptr;
    m_captured = nullptr;
    m_focus = nullptr;
    if (hadCapture) OnMouseCaptureChanged(false);
}

// Walks the subtree with an explicit stack, so deep nesting does not use up the call stack, and
// gives each control its manager and parent before its children are reached.
void CPaintManagerCore::InitControls(CControlUI& control, CControlUI* parent) {
    struct PendingControl {
        CControlUI* control;
        CControlUI* parent;
    };
    // Names enter in document order, so the first control of a name keeps it.
    std::vector<PendingControl> pending{{&control, parent}};
    while (!pending.empty()) {
        const PendingControl next = pending.back();
        pending.pop_back();
        next.control->SetManager(this, next.parent);
        const CDuiString& name = next.control->GetName();
        if (!name.IsEmpty()) m_names.emplace(name.Str(), next.control);
        if (const CContainerUI* container = next.control->AsContainer()) {
            // Pushed last to first, because the stack pops in reverse: children A, B go in as B,
            // A, and A with its whole subtree comes out before B.
            for (int i = container->GetCount() - 1; i >= 0; --i) {
                pending.push_back({container->GetItemAt(i), next.control});
            }
        }
    }
}

CControlUI* CPaintManagerCore::FindControl(std::u16string_view name) const {
    const auto found = m_names.find(name);
    return found == m_names.end() ? nullptr : found->second;
}

CControlUI* CPaintManagerCore::FindControlAt(POINT point) const {
    return FindControlAtPoint(m_root.get(), point);
}

std::unique_ptr<CControlUI> CPaintManagerCore::CreatePlatformControl(std::u16string_view elementName) {
    (void)elementName;
    return nullptr;
}

void CPaintManagerCore::SetInitSize(int cx, int cy) {
    m_initSize = SIZE{cx, cy};
    OnInitSizeChanged(m_initSize);
}

void CPaintManagerCore::SetBackgroundTransparent(bool transparent) {
    m_backgroundTransparent = transparent;
    m_images.SetForceAlpha(transparent);
}

// Replays the fonts declared so far in order, so that an index from AddFont means the same font in
// the new renderer, which must arrive with none of its own. Null is allowed; GetLineHeight then
// gives 0.
void CPaintManagerCore::SetTextRenderer(std::unique_ptr<ITextRenderer> renderer) {
    m_textRenderer = std::move(renderer);
    if (m_textRenderer) {
        for (const FontSpec& font : m_fonts) m_textRenderer->AddFont(font);
    }
    NeedUpdate();
}

int CPaintManagerCore::AddFont(FontSpec font) {
    if (font.face.size() > static_cast<size_t>(kMaxFontFaceLength)) font.face.resize(kMaxFontFaceLength);
    m_fonts.push_back(std::move(font));
    if (m_textRenderer) m_textRenderer->AddFont(m_fonts.back());
    return GetFontCount() - 1;
}

const FontSpec* CPaintManagerCore::GetFontSpec(int index) const {
    if (index < 0 || index >= GetFontCount()) return nullptr;
    return &m_fonts[static_cast<size_t>(index)];
}

int CPaintManagerCore::GetLineHeight(int font) const {
    return m_textRenderer ? m_textRenderer->GetLineHeight(font) : 0;
}

const TImageInfo* CPaintManagerCore::GetImageEx(std::u16string_view name, std::u16string_view resourceType,
                                                uint32_t mask) {
    return m_images.GetImageEx(name, resourceType, mask);
}

const TImageInfo* CPaintManagerCore::GetImage(std::u16string_view name) const {
    return m_images.GetImage(name);
}

const TImageInfo* CPaintManagerCore::AddImage(std::u16string_view name, ImageBitmap bitmap, int width,
                                              int height, bool alpha) {
    return m_images.AddImage(name, std::move(bitmap), width, height, alpha);
}

void CPaintManagerCore::SetClientSize(SIZE size) {
    if (size.cx == m_clientSize.cx && size.cy == m_clientSize.cy) return;
    m_clientSize = size;
    NeedUpdate();
}

void CPaintManagerCore::NeedUpdate() {
    m_updateNeeded = true;
    Invalidate();
}

void CPaintManagerCore::LayoutIfNeeded() {
    if (!m_updateNeeded) return;
    // Cleared first: a control that changes while being placed asks for another pass.
    m_updateNeeded = false;
    if (!m_root) return;
    DispatchScope scope(*this);
    m_root->SetPos(RECT{0, 0, m_clientSize.cx, m_clientSize.cy});
}

void CPaintManagerCore::Paint(Surface& surface, const RECT& paintRect) {
    // Opened before the layout, so a root retired while controls are being placed outlives the
    // whole paint. The scope inside LayoutIfNeeded is then a nested one and deletes nothing.
    DispatchScope scope(*this);
    LayoutIfNeeded();
    if (!m_root || surface.IsEmpty()) return;
    CSurfacePaintContext context(surface, m_images, m_textRenderer.get());
    m_root->DoPaint(context, paintRect);
}

void CPaintManagerCore::PaintCleared(Surface& surface, const RECT& paintRect, uint32_t background) {
    DispatchScope scope(*this);
    LayoutIfNeeded();
    if (surface.IsEmpty()) return;
    PendingClear clear(ClipRect(paintRect, RECT{0, 0, surface.width, surface.height}), background);
    if (m_root) {
        CSurfacePaintContext context(surface, m_images, m_textRenderer.get(), &clear);
        m_root->DoPaint(context, paintRect);
    }
    clear.ClearNow(surface);
}

// Refuses null and duplicates, so no notifier is told twice. Just the pointer is kept: a notifier
// must be removed before it is destroyed.
bool CPaintManagerCore::AddNotifier(INotifyUI* notifier) {
    if (!notifier || std::find(m_notifiers.begin(), m_notifiers.end(), notifier) != m_notifiers.end())
        return false;
    m_notifiers.push_back(notifier);
    return true;
}

bool CPaintManagerCore::RemoveNotifier(INotifyUI* notifier) {
    const auto found = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
    if (found == m_notifiers.end()) return false;
    m_notifiers.erase(found);
    return true;
}

void CPaintManagerCore::SendNotify(CControlUI* sender, std::u16string_view type, uintptr_t wParam,
                                   intptr_t lParam) {
    DispatchScope scope(*this);
    TNotifyUI msg;
    msg.sType = CDuiString(type);
    msg.pSender = sender;
    msg.ptMouse = m_lastMousePoint;
    msg.wParam = wParam;
    msg.lParam = lParam;
    // A notifier may add or remove notifiers while it runs: each one still registered when
    // its turn comes is told, in the order they were added.
    const std::vector<INotifyUI*> notifiers = m_notifiers;
    // One added meanwhile is missing from the copy and has to wait for a later notification. All
    // share one msg, so a change made by one is seen by those after it.
    for (INotifyUI* notifier : notifiers) {
        if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) continue;
        notifier->Notify(msg);
    }
}

void CPaintManagerCore::SendEvent(CControlUI* control, UIEventType type, POINT point, uint32_t virtualKey) {
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.ptMouse = point;
    event.virtualKey = virtualKey;
    control->DoEvent(event);
}

void CPaintManagerCore::HandleMouseMove(POINT point) {
    DispatchScope scope(*this);
    m_lastMousePoint = point;
    CControlUI* hover = FindControlAt(point);
    if (hover != m_hover) {
        CControlUI* left = m_hover;
        m_hover = hover;
        if (left) SendEvent(left, UIEventType::MouseLeave, point);
        if (hover) SendEvent(hover, UIEventType::MouseEnter, point);
    }
    // Read again after the events: if a handler has replaced the tree, both pointers were cleared
    // and the old control gets no move. A captured control receives moves even while the pointer
    // is over another.
    if (CControlUI* target = m_captured ? m_captured : m_hover)
        SendEvent(target, UIEventType::MouseMove, point);
}

void CPaintManagerCore::HandleMouseLeave() {
    DispatchScope scope(*this);
    CControlUI* left = m_hover;
    m_hover = nullptr;
    if (left) SendEvent(left, UIEventType::MouseLeave, m_lastMousePoint);
}

// Handles single and double clicks alike. A disabled control does not take the focus but still
// captures the mouse and receives the event. With no control under the point, focus and capture
// stay as they were.
bool CPaintManagerCore::PressAt(POINT point, UIEventType type) {
    DispatchScope scope(*this);
    m_lastMousePoint = point;
    CControlUI* control = FindControlAt(point);
    if (!control) return false;
    if (control->IsEnabled()) SetFocus(control);
    const bool hadCapture = m_captured != nullptr;
    m_captured = control;
    if (!hadCapture) OnMouseCaptureChanged(true);
    SendEvent(control, type, point);
    return true;
}

bool CPaintManagerCore::HandleButtonDown(POINT point) {
    return PressAt(point, UIEventType::ButtonDown);
}

bool CPaintManagerCore::HandleDoubleClick(POINT point) {
    return PressAt(point, UIEventType::DoubleClick);
}

bool CPaintManagerCore::HandleButtonUp(POINT point) {
    DispatchScope scope(*this);
    m_lastMousePoint = point;
    CControlUI* pressed = m_captured;
    if (!pressed) return false;
    // Cleared before the announcement: if giving up the capture leads back into HandleCaptureLost,
    // that call finds nothing and the control gets one ButtonUp, not two.
    m_captured = nullptr;
    OnMouseCaptureChanged(false);
    SendEvent(pressed, UIEventType::ButtonUp, point);
    return true;
}

// Ends a press whose capture is already gone, so OnMouseCaptureChanged is not called.
// m_lastMousePoint keeps its value, because kNowhere is no real pointer position.
void CPaintManagerCore::HandleCaptureLost() {
    DispatchScope scope(*this);
    CControlUI* pressed = m_captured;
    if (!pressed) return;
    m_captured = nullptr;
    SendEvent(pressed, UIEventType::ButtonUp, kNowhere);
}

bool CPaintManagerCore::HandleKeyDown(uint32_t virtualKey) {
    DispatchScope scope(*this);
    if (!m_focus) return false;
    SendEvent(m_focus, UIEventType::KeyDown, m_lastMousePoint, virtualKey);
    return true;
}

CursorShape CPaintManagerCore::QueryCursor(POINT point) {
    DispatchScope scope(*this);
    CControlUI* control = FindControlAt(point);
    if (!control) return CursorShape::Arrow;
    TEventUI event;
    event.Type = UIEventType::SetCursor;
    event.pSender = control;
    event.ptMouse = point;
    control->DoEvent(event);
    return event.cursor;
}

void CPaintManagerCore::SetFocus(CControlUI* control) {
    if (control == m_focus) return;
    DispatchScope scope(*this);
    CControlUI* previous = m_focus;
    m_focus = control;
    if (previous) SendEvent(previous, UIEventType::KillFocus, m_lastMousePoint);
    // The KillFocus handler may have moved the focus on: if it focused C while A was giving way to
    // B, m_focus is C and B gets no SetFocus event.
    if (control && m_focus == control) SendEvent(control, UIEventType::SetFocus, m_lastMousePoint);
}

// Uses the caller's size rather than m_clientSize, so the answer does not depend on an earlier
// SetClientSize.
HitTestCode CPaintManagerCore::HitTest(POINT point, SIZE clientSize, bool maximized) {
    HitTestFrame frame;
    frame.client = clientSize;
    frame.sizeBox = m_sizeBox;
    frame.caption = m_captionRect;
    frame.maximized = maximized;
    return HitTestWindow(frame, point, m_root.get());
}
