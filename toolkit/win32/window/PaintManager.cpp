#include "toolkit/win32/window/PaintManager.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/markup/ControlFactory.h"
#include "toolkit/win32/browser/HostedWebBrowserUI.h"
#include "toolkit/win32/text/AnsiEntryNameEncoding.h"
#include "toolkit/win32/text/GdiTextRenderer.h"
#include "toolkit/win32/text/WideText.h"

namespace {

HINSTANCE g_instance = nullptr;
HINSTANCE g_resourceModule = nullptr;

// Managers in the order their windows were created; pre-translation walks it newest first.
std::vector<CPaintManagerUI*>& PreMessageManagers() {
    // Built on first use, so a manager created during static initialisation already finds the list
    // ready.
    static std::vector<CPaintManagerUI*> managers;
    return managers;
}

template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
    // Null and duplicates are refused, so an entry is in the list at most once and a single
    // RemoveItem takes it out completely.
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <typename T>
bool RemoveItem(std::vector<T*>& list, T* item) {
    // Erasing keeps the order of the remaining items, which the newest-first walk in
    // TranslateMessage relies on.
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool IsChildWindow(HWND window) {
    return (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
}

// GetParent answers the parent of a child and the owner of a popup, which is exactly the
// chain along which keys typed into an embedded page travel up to the skinned windows.
bool IsAncestorOf(HWND ancestor, HWND window) {
    // The walk starts at the parent, so a window does not count as its own ancestor.
    for (HWND next = ::GetParent(window); next; next = ::GetParent(next)) {
        if (next == ancestor) return true;
    }
    return false;
}

// The coordinates are signed. With the mouse captured, a pointer one pixel left of the window
// arrives as 0xFFFF, which must read as -1 and not as 65535.
POINT PointFromLParam(LPARAM lParam) {
    return POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that do not overlap collapse to all zeros. For {0,0,10,10} and {10,0,20,10} both
    // left and right come out as 10, so the result is empty.
    if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
    return r;
}

bool IsEmptyRect(const RECT& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

// Pixels a window with an ordinary background shows where no control paints.
constexpr uint32_t kOpaqueBlack = 0xFF000000;

}  // namespace

CPaintManagerUI::CPaintManagerUI() {
    SetTextRenderer(std::make_unique<GdiTextRenderer>());
}

CPaintManagerUI::~CPaintManagerUI() {
    // Leaving the list first means a pre-translation walk that is still running skips this manager
    // from now on.
    RemoveItem(PreMessageManagers(), this);
    // Hosted controls reach back into the manager while they close down.
    DestroyTree();
    if (m_toolTip) ::DestroyWindow(m_toolTip);
}

void CPaintManagerUI::Init(HWND window) {
    m_window = window;
    AddOnce(PreMessageManagers(), this);
    // A WM_SIZE that came before Init was declined by MessageHandler, so the size is read here. A
    // client rectangle starts at 0,0, which makes right and bottom its width and height.
    RECT client = {};
    if (::GetClientRect(window, &client)) SetClientSize(SIZE{client.right, client.bottom});
}

// --- Process-wide ---------------------------------------------------------------------------

void CPaintManagerUI::SetInstance(HINSTANCE instance) {
    g_instance = instance;
}
HINSTANCE CPaintManagerUI::GetInstance() {
    return g_instance;
}
void CPaintManagerUI::SetResourceDll(HINSTANCE instance) {
    g_resourceModule = instance;
}
HINSTANCE CPaintManagerUI::GetResourceDll() {
    // Without a separate resource module, resources come from the program's own; setting null goes
    // back to that.
    return g_resourceModule ? g_resourceModule : g_instance;
}

CDuiString CPaintManagerUI::GetInstancePath() {
    if (!g_instance) return {};
    // The buffer is zeroed and one element longer than the count passed, so the text is terminated
    // even when the path is cut short. If the call fails, the text is empty and so is the result.
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(g_instance, path, MAX_PATH);
    std::u16string text(AsUtf16(path));
    const size_t slash = text.find_last_of(u"\\/");
    text.resize(slash == std::u16string::npos ? 0 : slash + 1);
    return CDuiString(std::move(text));
}

void CPaintManagerUI::SetResourcePath(const CDuiString& path) {
    CResourceArchive::SetResourcePath(path);
}
const CDuiString& CPaintManagerUI::GetResourcePath() {
    return CResourceArchive::GetResourcePath();
}
void CPaintManagerUI::SetResourceZip(const void* bytes, uint32_t size) {
    // Layouts name their files in UTF-16; the package holds the names as the system that
    // packed it wrote them. Looked up in the player's ANSI code page, a skin packed for
    // systems like the player's is found, whatever language its names are in.
    CResourceArchive::SetResourceZip(bytes, size, AnsiEntryNames());
}
const CDuiString& CPaintManagerUI::GetResourceZip() {
    return CResourceArchive::GetResourceZip();
}
bool CPaintManagerUI::IsCachedResourceZip() {
    return CResourceArchive::IsCachedResourceZip();
}

// --- Pre-translation ------------------------------------------------------------------------

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) {
    return AddOnce(m_preMessageFilters, filter);
}
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) {
    return RemoveItem(m_preMessageFilters, filter);
}
bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) {
    return AddOnce(m_translators, translator);
}
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) {
    return RemoveItem(m_translators, translator);
}

// Asks in order of registration and stops at the first S_OK. The message is writable, so a change
// made by one translator is seen by the next and afterwards by the filters.
bool CPaintManagerUI::OfferToTranslators(MSG* message) {
    // A translator may unregister itself while handling a key, so walk a copy.
    const std::vector<ITranslateAccelerator*> translators = m_translators;
    for (ITranslateAccelerator* translator : translators) {
        // A translator may also have been removed by one that ran earlier in this walk. The copy
        // still holds its pointer, so the live list decides whether it may be called.
        if (std::find(m_translators.begin(), m_translators.end(), translator) == m_translators.end())
            continue;
        if (translator->TranslateAccelerator(message) == S_OK) return true;
    }
    return false;
}

bool CPaintManagerUI::OfferToFilters(const MSG* message) {
    // The same snapshot and recheck as for the translators, since a filter can be removed while
    // another one runs.
    const std::vector<IMessageFilterUI*> filters = m_preMessageFilters;
    for (IMessageFilterUI* filter : filters) {
        if (std::find(m_preMessageFilters.begin(), m_preMessageFilters.end(), filter) ==
            m_preMessageFilters.end())
            continue;
        bool handled = false;
        // The returned LRESULT is dropped, as nobody waits for the answer to a queued message;
        // handled alone decides.
        filter->MessageHandler(message->message, message->wParam, message->lParam, handled);
        if (handled) return true;
    }
    return false;
}

bool CPaintManagerUI::TranslateMessage(const MSG* message) {
    // Translators get a writable message, so they work on a copy and the loop dispatches the
    // original unchanged if nobody takes it.
    MSG copy = *message;
    // A message for a child window is offered to the managers along its chain of parents and
    // owners. For a child inside popup B owned by window A, with B created later, B is asked first
    // and then A. Any other message goes to the manager of that very window.
    const bool toChild = IsChildWindow(message->hwnd);
    // A window may be destroyed while it handles the message; walk a snapshot and skip
    // managers that have left the list meanwhile.
    const std::vector<CPaintManagerUI*> managers = PreMessageManagers();
    for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
        CPaintManagerUI* manager = *it;
        const auto& live = PreMessageManagers();
        // The list is searched by address before the manager is touched, because a destroyed one
        // must not be dereferenced.
        if (std::find(live.begin(), live.end(), manager) == live.end()) continue;
        const bool concerned =
            toChild ? IsAncestorOf(manager->m_window, message->hwnd) : manager->m_window == message->hwnd;
        if (!concerned) continue;
        if (manager->OfferToTranslators(&copy)) return true;
        if (manager->OfferToFilters(&copy)) return true;
        // A message for a window that is not a child has no outer managers to try, so the walk
        // ends once its own manager has declined.
        if (!toChild) return false;
    }
    return false;
}

void CPaintManagerUI::MessageLoop() {
    MSG message = {};
    // GetMessageW returns 0 for WM_QUIT and -1 on failure. Comparing with > 0 ends the loop for
    // both, where a plain truth test would keep running on -1.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A message that was taken skips the Win32 TranslateMessage as well, so a taken key
        // produces no WM_CHAR.
        if (CPaintManagerUI::TranslateMessage(&message)) continue;
        ::TranslateMessage(&message);
        try {
            ::DispatchMessageW(&message);
        } catch (...) {
            // A failure inside one message must not end the player's session.
        }
    }
}

// --- Controls the platform hosts ------------------------------------------------------------

std::unique_ptr<CControlUI> CPaintManagerUI::CreatePlatformControl(std::u16string_view elementName) {
    if (elementName == kWebBrowserElementName) return std::make_unique<CHostedWebBrowserUI>();
    return nullptr;
}

// --- Hooks of the portable half -------------------------------------------------------------

void CPaintManagerUI::OnInitSizeChanged(SIZE size) {
    // SetWindowPos sets the outer size. That equals the client size when the window has no system
    // frame, as with WindowImplBase.
    if (!m_window) return;
    ::SetWindowPos(m_window, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CPaintManagerUI::OnInvalidate(const RECT& rect) {
    if (!m_window) return;
    // The layout being built and placed before the window first appears asks for many
    // repaints; each would be a call to the system that the first paint makes moot.
    if (!m_paintedOnce && !::IsWindowVisible(m_window)) return;
    ::InvalidateRect(m_window, &rect, FALSE);
}

void CPaintManagerUI::OnMouseCaptureChanged(bool captured) {
    if (!m_window) return;
    // The capture is released only while this window holds it, so another window's capture is left
    // alone.
    if (captured)
        ::SetCapture(m_window);
    else if (::GetCapture() == m_window)
        ::ReleaseCapture();
}

// --- Painting -------------------------------------------------------------------------------

bool CPaintManagerUI::EnsureOffscreen(SIZE size) {
    if (m_offscreenBitmap && m_offscreen.width == size.cx && m_offscreen.height == size.cy) return true;
    if (size.cx <= 0 || size.cy <= 0) return false;
    if (!m_offscreenDC) m_offscreenDC.Reset(::CreateCompatibleDC(nullptr));
    if (!m_offscreenDC) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -size.cy;  // top-down, as the surface expects
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(m_offscreenDC.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return false;
    ::SelectObject(m_offscreenDC.Get(), bitmap);  // deselects the old bitmap before it is deleted
    m_offscreenBitmap.Reset(bitmap);
    // Not cleared here: its first paint covers all of it (Paint), and clearing a screen's
    // worth of pixels only to paint every one of them again costs the game window's first
    // frame about a millisecond.
    m_offscreen = Surface{static_cast<uint32_t*>(bits), size.cx, size.cy, size.cx};
    m_offscreenUnpainted = true;
    return true;
}

void CPaintManagerUI::Paint() {
    PAINTSTRUCT ps = {};
    HDC dc = ::BeginPaint(m_window, &ps);
    m_paintedOnce = true;
    const SIZE client = GetClientSize();
    const bool transparent = IsBackgroundTransparent();
    if (transparent) {
        const LONG exStyle = ::GetWindowLongW(m_window, GWL_EXSTYLE);
        if (!(exStyle & WS_EX_LAYERED)) ::SetWindowLongW(m_window, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    }
    if (!EnsureOffscreen(client)) {
        ::EndPaint(m_window, &ps);
        return;
    }
    // A layered window is handed over whole, so its first push repaints everything, as does
    // the first paint into a new bitmap.
    const bool whole = m_offscreenUnpainted || (transparent && !m_layeredPushed);
    RECT area = whole ? RECT{0, 0, client.cx, client.cy} : ps.rcPaint;
    area = Intersect(area, RECT{0, 0, client.cx, client.cy});
    if (!IsEmptyRect(area)) {
        // Clearing first keeps partly transparent edges from darkening with every repaint.
        PaintCleared(m_offscreen, area, transparent ? 0u : kOpaqueBlack);
        ::GdiFlush();
        m_offscreenUnpainted = false;
    }
    if (transparent) {
        RECT window = {};
        ::GetWindowRect(m_window, &window);
        POINT destination{window.left, window.top};
        POINT source{0, 0};
        SIZE size = client;
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ::UpdateLayeredWindow(m_window, nullptr, &destination, &size, m_offscreenDC.Get(), &source, 0, &blend,
                              ULW_ALPHA);
        m_layeredPushed = true;
    } else if (!IsEmptyRect(area)) {
        ::BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, m_offscreenDC.Get(),
                 area.left, area.top, SRCCOPY);
    }
    ::EndPaint(m_window, &ps);
}

// --- Input ----------------------------------------------------------------------------------

void CPaintManagerUI::TrackMouse() {
    // A leave request is good for one WM_MOUSELEAVE, whose handler clears the flag so that the
    // next move asks again. A failed request leaves the flag false and is retried on the next
    // move.
    if (m_trackingMouse) return;
    TRACKMOUSEEVENT track = {};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_window;
    m_trackingMouse = ::TrackMouseEvent(&track) != FALSE;
}

void CPaintManagerUI::UpdateToolTip() {
    CControlUI* hover = GetHoverControl();
    // Mouse moves within one control stop here, so the tip text is fetched once each time the
    // hover control changes.
    if (hover == m_toolTipControl) return;
    m_toolTipControl = hover;
    const CDuiString text = hover ? hover->GetToolTipDisplayText() : CDuiString();
    // The tip window is created when the first text is needed. Once it exists, an empty text must
    // go through too, to clear the previous control's tip.
    if (!m_toolTip && text.IsEmpty()) return;
    if (!m_toolTip) {
        INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&controls);
        m_toolTip = ::CreateWindowExW(
            WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, GetInstance(), nullptr);
        if (!m_toolTip) return;
        TOOLINFOW tool = {};
        tool.cbSize = sizeof(tool);
        // With TTF_SUBCLASS the tip window watches the mouse messages of m_window itself, so none
        // have to be relayed.
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = 1;
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, kToolTipMaxWidth);
    }
    // The window and id together name the tool, so both must match the values it was added with.
    TOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_window;
    tool.uId = 1;
    // The tool covers just the control with the tip, so the tip goes as the pointer leaves it.
    tool.rect = text.IsEmpty() ? RECT{0, 0, 0, 0} : hover->GetPos();
    ::SendMessageW(m_toolTip, TTM_POP, 0, 0);
    ::SendMessageW(m_toolTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    // SendMessageW returns after the message has been processed, so the text need only live until
    // the end of this method.
    tool.lpszText = const_cast<wchar_t*>(text.WideData());
    ::SendMessageW(m_toolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// False does not mean a message was ignored: size and mouse messages update the tree and still go
// on to the caller's default handling.
bool CPaintManagerUI::MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!m_window) return false;
    switch (message) {
        case WM_PAINT:
            Paint();
            result = 0;
            return true;
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_SIZE:
            // Minimizing reports a size of zero; skipping it keeps the last layout.
            if (wParam != SIZE_MINIMIZED) {
                SetClientSize(SIZE{LOWORD(lParam), HIWORD(lParam)});
                // The bitmap for a new size starts out blank, so the whole client area must be
                // redrawn and not just the newly uncovered part.
                Invalidate();
            }
            return false;
        case WM_MOUSEMOVE:
            TrackMouse();
            HandleMouseMove(PointFromLParam(lParam));
            // Runs after the core has handled the move, so that it reads the hover control
            // resulting from it.
            UpdateToolTip();
            return false;
        case WM_MOUSELEAVE:
            m_trackingMouse = false;
            HandleMouseLeave();
            UpdateToolTip();
            return false;
        // The focus may be in a child window; a click on the skin brings the keys back to this
        // window.
        case WM_LBUTTONDOWN:
            ::SetFocus(m_window);
            HandleButtonDown(PointFromLParam(lParam));
            return false;
        // In a window class with CS_DBLCLKS the second press arrives as this message instead of
        // WM_LBUTTONDOWN, so it sets the focus too.
        case WM_LBUTTONDBLCLK:
            ::SetFocus(m_window);
            HandleDoubleClick(PointFromLParam(lParam));
            return false;
        case WM_LBUTTONUP:
            HandleButtonUp(PointFromLParam(lParam));
            return false;
        case WM_CAPTURECHANGED:
            // The handle names the window gaining the capture. It is null after a plain release,
            // so a release made by OnMouseCaptureChanged arrives here as well.
            if (reinterpret_cast<HWND>(lParam) != m_window) HandleCaptureLost();
            return false;
        case WM_KEYDOWN:
            if (HandleKeyDown(static_cast<uint32_t>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_SETCURSOR: {
            // Outside the client area the default handling chooses the cursor, such as the sizing
            // arrows at an edge.
            if (LOWORD(lParam) != HTCLIENT) return false;
            POINT point = {};
            ::GetCursorPos(&point);
            ::ScreenToClient(m_window, &point);
            const CursorShape shape = QueryCursor(point);
            ::SetCursor(::LoadCursorW(nullptr, shape == CursorShape::Hand ? IDC_HAND : IDC_ARROW));
            result = TRUE;
            return true;
        }
        default:
            return false;
    }
}
