#include "login/MicroClientLogin.h"

#include "app/ClientConfig.h"
#include "launcher/LauncherNames.h"
#include "launcher/LoginWindowSetup.h"
#include "login/MircroClientWebFrame.h"
#include "toolkit/core/controls/ControlUI.h"

namespace {

constexpr wchar_t kWebFrameTitle[] = L"TolloWindow";
// Created like the login window itself; the frame restyles itself into a borderless layered
// popup.
constexpr DWORD kWebFrameStyle = kLoginWindowStyle;

// The process's one login window; GetLoginWindow makes it, its destructor forgets it.
CMicroClientLogin* g_loginWindow = nullptr;
// Once the login window has gone the program is ending: the accessor must not make another
// login window that nobody would create or show.
bool g_loginWindowEnded = false;

}  // namespace

CMicroClientLogin* GetLoginWindow() {
    if (!g_loginWindow && !g_loginWindowEnded) g_loginWindow = new CMicroClientLogin();
    return g_loginWindow;
}

CMicroClientLogin::~CMicroClientLogin() {
    // The frame is owned by our window and so always ends first; should it ever outlive us,
    // it must not report its end to an object that is gone.
    if (m_webFrame) m_webFrame->TellWhenEnded(nullptr);
    if (g_loginWindow == this) {
        g_loginWindow = nullptr;
        g_loginWindowEnded = true;
    }
}

void CMicroClientLogin::OnFinalMessage(HWND) {
    delete this;
}

void CMicroClientLogin::InitWindow() {
    const CMicroClientConfig& config = GetConfig();
    SetIcon(kProgramIconResourceId);

    const SIZE clientSize = config.GetLoginFrameSize();
    // No frame exists yet, so the WM_SIZE this causes places nothing.
    ResizeClient(clientSize.cx, clientSize.cy);
    SetLoginCaptionBand(m_pm, config);

    CreateWebFrame();

    PlaceLoginButtons(m_pm, config);
}

void CMicroClientLogin::CreateWebFrame() {
    m_webFrame = new CMircroClientWebFrame();
    m_webFrame->TellWhenEnded([this] { m_webFrame = nullptr; });
    // The frame has no window yet: this records where it lies over us and moves nothing.
    const RECT& web = GetConfig().GetLoginWebRect();
    m_webFrame->PlaceWebFrame(web.left, web.top, web.right, web.bottom);

    if (!m_webFrame->Create(m_hWnd, kWebFrameTitle, kWebFrameStyle, 0, 0, 0, 0, 0, nullptr)) {
        // A frame whose window was made and then lost has deleted itself and told us so; one
        // that never got a window would otherwise live on unused.
        delete m_webFrame;
        return;
    }
    // It sits at the screen origin with no size until our next move or size change.
    m_webFrame->ShowWindow(true, true);
}

LRESULT CMicroClientLogin::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame is a window of its own: it follows us at every move and size change, hidden,
    // minimized or not, before the base lays anything out.
    if ((message == WM_SIZE || message == WM_MOVE) && m_webFrame) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        m_webFrame->PlaceWebFrame(window.left, window.top, window.right, window.bottom);
    }
    if (message == WM_SIZE) {
        const bool minimized = wParam == SIZE_MINIMIZED;
        if (m_minimized && !minimized) m_frameToShowAfterPaint = true;
        m_minimized = minimized;
    }
    if (message == WM_PAINT && m_frameToShowAfterPaint) {
        // Our first paint makes us a layered window, and coming back from minimized restacks
        // us; under Wine either can leave our window over the frame's. Once painted, the
        // frame comes up above us again.
        const LRESULT result = WindowImplBase::HandleMessage(message, wParam, lParam);
        m_frameToShowAfterPaint = false;
        if (m_webFrame) m_webFrame->ShowAboveOwnerAgain();
        return result;
    }
    return WindowImplBase::HandleMessage(message, wParam, lParam);
}

void CMicroClientLogin::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    const CDuiString& name = msg.pSender->GetName();
    if (name == kMinimizeButtonName) {
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == kCloseButtonName) {
        // No question at the login screen: closing it ends the program.
        Close(kCloseCode);
    }
}

LRESULT CMicroClientLogin::ResponseDefaultKeyEvent(WPARAM) {
    return 0;
}

LRESULT CMicroClientLogin::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    ::PostQuitMessage(0);
    handled = false;
    return 0;
}
