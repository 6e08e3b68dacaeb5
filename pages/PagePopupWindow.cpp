#include "pages/PagePopupWindow.h"

#include <memory>
#include <utility>

#include "launcher/PopupAddressPolicy.h"
#include "pages/PageDocument.h"
#include "pages/PopupOpening.h"
#include "toolkit/win32/text/WideText.h"

using Microsoft::WRL::ComPtr;

namespace {

// An ordinary top-level window with the system's caption and borders, never WS_POPUP: an
// owned popup-style window counts its owner as its parent, and the keys typed into its page
// would then travel on to the owner's pre-translation (where Escape closes the login frame).
constexpr DWORD kPopupStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kPopupExStyle = 0;

std::u16string_view TextOf(const VARIANT* value) {
    if (!value || V_VT(value) != VT_BSTR || !V_BSTR(value)) return {};
    return std::u16string_view(AsUtf16(V_BSTR(value)), ::SysStringLen(V_BSTR(value)));
}

RECT WorkAreaNear(HWND window) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// The thickness of the frame a window of the popup's style has on each side.
RECT FrameThickness() {
    RECT frame = {0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, kPopupStyle, FALSE, kPopupExStyle);
    return {-frame.left, -frame.top, frame.right, frame.bottom};
}

// The smallest window of the popup's style the system makes.
SIZE LeastWindow() {
    return {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
}

// A popup is centred over the window that opened it while that window is on the screen.
RECT AnchorFor(HWND owner) {
    RECT anchor = WorkAreaNear(owner);
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &anchor);
    return anchor;
}

}  // namespace

CPagePopupWindow* CPagePopupWindow::Open(HWND owner, REFCLSID browserClass, std::u16string_view address,
                                         unsigned number, std::function<void(unsigned)> onEnded) {
    std::unique_ptr<CPagePopupWindow> popup(new CPagePopupWindow(number));
    popup->m_anchor = AnchorFor(owner);
    const RECT placed =
        PlacePopup(popup->m_asked, popup->m_anchor, WorkAreaNear(owner), FrameThickness(), LeastWindow());
    const std::u16string caption(address);
    if (!popup->Create(owner, AsWide(caption.c_str()), kPopupStyle, kPopupExStyle, placed.left, placed.top,
                       placed.right - placed.left, placed.bottom - placed.top))
        return nullptr;
    const HWND window = popup->GetHWND();
    popup->m_keys.Init(window);
    RECT client = {};
    ::GetClientRect(window, &client);
    if (FAILED(popup->m_host.Create(window, client, true, browserClass))) {
        // The window takes the object with it from here on; nothing reports its end.
        popup->m_ownedByWindow = true;
        ::DestroyWindow(popup.release()->GetHWND());
        return nullptr;
    }
    // A browser that is handed to the engine as a new window must say it is one, so that the
    // engine finds it by name (a later target="name" lands in it).
    if (const ComPtr<IWebBrowser2> browser = popup->m_host.GetWebBrowser2())
        browser->put_RegisterAsBrowser(VARIANT_TRUE);
    popup->m_onEnded = std::move(onEnded);
    popup->m_ownedByWindow = true;
    ::ShowWindow(window, SW_SHOWNORMAL);
    return popup.release();
}

CPagePopupWindow::CPagePopupWindow(unsigned number)
    : m_number(number), m_host(static_cast<WebBrowserHostOwner&>(*this)) {}

CPagePopupWindow::~CPagePopupWindow() {
    m_host.Destroy();
    if (m_onEnded) std::exchange(m_onEnded, nullptr)(m_number);
}

ComPtr<IDispatch> CPagePopupWindow::BrowserDispatch() const {
    const ComPtr<IWebBrowser2> browser = m_host.GetWebBrowser2();
    ComPtr<IDispatch> dispatch;
    if (!browser) return dispatch;
    if (SUCCEEDED(browser->get_Application(&dispatch)) && dispatch) return dispatch;
    dispatch.Reset();
    browser.As(&dispatch);
    return dispatch;
}

void CPagePopupWindow::OnFinalMessage(HWND) {
    if (m_ownedByWindow) delete this;
}

LRESULT CPagePopupWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (m_host.IsCreated()) m_host.SetPos({0, 0, LOWORD(lParam), HIWORD(lParam)});
            break;
        case WM_DESTROY:
            // The browser goes while its window still exists.
            m_host.Destroy();
            break;
        default:
            break;
    }
    // Everything else, closing included, is the system's: a popup closes without a question.
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void CPagePopupWindow::Place() {
    if (!m_hWnd) return;
    const RECT placed = PlacePopup(m_asked, m_anchor, WorkAreaNear(m_hWnd), FrameThickness(), LeastWindow());
    ::SetWindowPos(m_hWnd, nullptr, placed.left, placed.top, placed.right - placed.left,
                   placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// --- The page ---------------------------------------------------------------------------------

HRESULT CPagePopupWindow::BeforeNavigate2(IDispatch*, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&,
                                          VARIANT*&, VARIANT_BOOL*& cancel) {
    m_hasNavigated = true;
    if (!std::exchange(m_checkFirstNavigation, false) || MayOpenInPopup(TextOf(url))) return S_OK;
    *cancel = VARIANT_TRUE;
    // Not from inside the browser's own event: the window goes from the message loop.
    Close();
    return S_OK;
}

HRESULT CPagePopupWindow::NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD, BSTR, BSTR url) {
    return AnswerNewWindow3(m_hWnd, m_host.GetWebBrowser2().Get(), dispatch, cancel, url);
}

HRESULT CPagePopupWindow::NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) {
    return AnswerNewWindow2(m_hWnd, m_host.GetWebBrowser2().Get(), dispatch, cancel);
}

HRESULT CPagePopupWindow::DocumentComplete(IDispatch* dispatch, VARIANT*&) {
    // Engines tell the title with TitleChange too; the loaded page's own title is read here
    // for one that does not, and a page without one keeps the caption it has.
    const ComPtr<IWebBrowser2> browser = m_host.GetWebBrowser2();
    if (!browser || !IsTopLevelPage(*browser.Get(), dispatch)) return S_OK;
    const std::u16string title = DocumentTitle(*browser.Get());
    if (!title.empty()) ShowTitle(title);
    return S_OK;
}

HRESULT CPagePopupWindow::TitleChange(BSTR title) {
    ShowTitle(title ? std::u16string_view(AsUtf16(title), ::SysStringLen(title)) : std::u16string_view());
    return S_OK;
}

void CPagePopupWindow::ShowTitle(std::u16string_view title) {
    const std::u16string text(title);
    if (m_hWnd) ::SetWindowTextW(m_hWnd, AsWide(text.c_str()));
}

HRESULT CPagePopupWindow::WindowClosing(VARIANT_BOOL, VARIANT_BOOL*& cancel) {
    // We close the window ourselves, browser and all, once the browser's event is over.
    *cancel = VARIANT_TRUE;
    Close();
    return S_OK;
}

HRESULT CPagePopupWindow::WindowSetLeft(long left) {
    m_asked.left = static_cast<int32_t>(left);
    Place();
    return S_OK;
}

HRESULT CPagePopupWindow::WindowSetTop(long top) {
    m_asked.top = static_cast<int32_t>(top);
    Place();
    return S_OK;
}

HRESULT CPagePopupWindow::WindowSetWidth(long width) {
    m_asked.width = static_cast<int32_t>(width);
    Place();
    return S_OK;
}

HRESULT CPagePopupWindow::WindowSetHeight(long height) {
    m_asked.height = static_cast<int32_t>(height);
    Place();
    return S_OK;
}
