#include "login/MircroClientWebFrame.h"

#include <oleauto.h>
#include <windowsx.h>

#include <optional>
#include <utility>

#include "app/ClientConfig.h"
#include "app/TrailerRules.h"
#include "app/UrlTrailer.h"
#include "game/MircroClientPlayFrame.h"
#include "launcher/GameAddressPolicy.h"
#include "login/MicroClientLogin.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/text/WideText.h"

namespace {

// The frame is made with a caption and clipped children like the login window; it becomes a
// plain popup that clips only its siblings.
constexpr LONG kStyleRemoved = WS_CAPTION | WS_CLIPCHILDREN;
constexpr LONG kStyleAdded = static_cast<LONG>(WS_POPUP | WS_CLIPSIBLINGS);
// Every frame and layering bit goes, including 0x00800000 that has no name of its own; then
// layering comes back alone, for the colour key.
constexpr LONG kExStyleRemoved = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT | WS_EX_STATICEDGE |
                                 WS_EX_APPWINDOW | WS_EX_LAYERED | WS_EX_LAYOUTRTL | 0x00800000;
constexpr LONG kExStyleAdded = WS_EX_LAYERED;
// Ignored with LWA_COLORKEY alone.
constexpr BYTE kUnusedAlpha = 0;

constexpr wchar_t kGameWindowTitle[] = L"tembrel";
// WS_VISIBLE | WS_OVERLAPPEDWINDOW: a top-level window with its own taskbar button.
constexpr DWORD kGameWindowStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;

// The address the browser is about to open, as the browser hands it over: a string. Anything
// else is no address at all.
CDuiString AddressText(const VARIANT* url) {
    if (!url || V_VT(url) != VT_BSTR) return {};
    return CDuiString(AsUtf16(V_BSTR(url)));
}

}  // namespace

CMircroClientWebFrame::~CMircroClientWebFrame() {
    if (m_onEnded) std::exchange(m_onEnded, nullptr)();
    if (m_playFrame) ::DestroyWindow(m_playFrame->GetHWND());
}

void CMircroClientWebFrame::OnFinalMessage(HWND) {
    delete this;
}

LRESULT CMircroClientWebFrame::OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    WindowImplBase::OnCreate(message, wParam, lParam, handled);

    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, (style & ~kStyleRemoved) | kStyleAdded);
    const LONG exStyle = ::GetWindowLongW(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongW(m_hWnd, GWL_EXSTYLE, (exStyle & ~kExStyleRemoved) | kExStyleAdded);
    ::SetLayeredWindowAttributes(m_hWnd, kTransparentColourKey, kUnusedAlpha, LWA_COLORKEY);
    return 0;
}

LRESULT CMircroClientWebFrame::ResponseDefaultKeyEvent(WPARAM) {
    return 0;
}

LRESULT CMircroClientWebFrame::OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    if (GET_SC_WPARAM(wParam) != SC_CLOSE)
        return WindowImplBase::OnSysCommand(message, wParam, lParam, handled);
    // Left to the base, the frame alone would close and leave an empty login window behind.
    // Posted: the login window's end destroys this frame, which must not happen in here.
    if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER)) ::PostMessageW(owner, WM_SYSCOMMAND, SC_CLOSE, 0);
    return 0;
}

void CMircroClientWebFrame::InitWindow() {
    // A skin may give the name to a control of another kind; only a browser will do.
    auto* browser = dynamic_cast<CWebBrowserUI*>(m_pm.FindControl(kBrowserControlName));
    if (!browser) return;
    // Without a login address there is no page, and so nothing that could hand off.
    const std::optional<CDuiString> address = GetTrailerUrl(kLoginAddressPiece);
    if (!address) return;
    browser->SetHomePage(address->View());
    AttachPage(m_hWnd, browser);
    browser->SetWebBrowserEventHandler(this);
    if (!browser->IsVisible()) browser->SetVisible(true);
}

void CMircroClientWebFrame::PlaceWebFrame(int left, int top, int right, int bottom) {
    int x = left + m_offsetX;
    int y = top + m_offsetY;
    if (m_offsetX == 0 && m_offsetY == 0) {
        m_offsetX = left;
        m_offsetY = top;
        m_frameWidth = right - left;
        m_frameHeight = bottom - top;
        x = left;
        y = top;
    }
    // The first call comes before the frame has a window; it only records.
    if (!m_hWnd) return;
    // No other flag: every placement also brings the frame to the top, activates and shows it.
    ::SetWindowPos(m_hWnd, HWND_TOP, x, y, m_frameWidth, m_frameHeight, SWP_SHOWWINDOW);
}

void CMircroClientWebFrame::ShowAboveOwnerAgain() {
    if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return;
    // SetWindowPos rather than ShowWindow: hiding the active window with SW_HIDE would hand
    // the activation to another window.
    constexpr UINT kInPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | kInPlace);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | kInPlace);
}

HRESULT CMircroClientWebFrame::BeforeNavigate2(IDispatch* dispatch, VARIANT*& url, VARIANT*&, VARIANT*&,
                                               VARIANT*&, VARIANT*&, VARIANT_BOOL*& cancel) {
    // The way to our own error page is no page's: the keyword is not looked for in it.
    if (IsErrorPageNavigation(dispatch, url)) return S_OK;
    const CDuiString address = AddressText(url);
    // Exact and case-sensitive; an empty keyword is found in every address.
    if (address.Find(GetConfig().GetPlayGamekeyWord().View(), 0) < 0) return S_OK;

    if (cancel) *cancel = VARIANT_TRUE;
    // The game browser only ever gets a web address: anything else that carries the keyword
    // is cancelled and changes nothing, the login screen stays as it is.
    const std::optional<std::u16string_view> gameAddress = GameAddressForHandOff(address.View());
    if (!gameAddress) return S_OK;
    // Only the first hand-off makes the game window; later ones bring it back as it is, on
    // the address it was given first.
    if (!m_playFrame) OpenGameWindow(CDuiString(*gameAddress));

    if (CMicroClientLogin* login = GetLoginWindow()) login->ShowWindow(false, true);
    ShowWindow(false, true);
    ::SendMessageW(m_playFrame->GetHWND(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    return S_OK;
}

void CMircroClientWebFrame::OpenGameWindow(const CDuiString& address) {
    m_playFrame = new CMircroClientPlayFrame();
    m_playFrame->SetGameUrl(address);
    // A Yes to the game window's exit question ends the program as the login window's own
    // close button does; once the login window has gone there is nothing left to end.
    m_playFrame->SetEndProgram([] {
        CMicroClientLogin* login = GetLoginWindow();
        if (!login) return false;
        login->Close(CMicroClientLogin::kCloseCode);
        return true;
    });
    m_playFrame->Create(nullptr, kGameWindowTitle, kGameWindowStyle, 0, 0, 0, 0, 0, nullptr);
    m_playFrame->CenterWindow();
}
