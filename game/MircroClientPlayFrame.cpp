#include "game/MircroClientPlayFrame.h"

#include <mshtml.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/ClientConfig.h"
#include "app/MessageCaption.h"
#include "app/TrailerRules.h"
#include "app/UrlTrailer.h"
#include "game/SkinWindowDefaults.h"
#include "launcher/GameWindowSetup.h"
#include "launcher/LauncherNames.h"
#include "launcher/ServiceAddressPolicy.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/core/render/RenderEngine.h"
#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/text/WideText.h"

namespace {

constexpr UINT kTrayMenuId = 105;
constexpr WORD kShowGameCommand = 40006;
constexpr WORD kExitGameCommand = 40007;

constexpr wchar_t kExitQuestion[] = L"正在游戏是否退出？";
constexpr UINT kExitQuestionStyle = MB_YESNO | MB_ICONINFORMATION;
// The browser's REFRESH_COMPLETELY: the page is fetched again, caches bypassed.
constexpr int kRefreshCompletely = 3;

// A message box keeps its class and its text control id on Windows and in Wine alike.
constexpr wchar_t kDialogClassName[] = L"#32770";
constexpr int kMessageTextId = 0xFFFF;

std::wstring WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// One of our exit confirmations, owned by window.
bool IsExitConfirmation(HWND candidate, HWND owner) {
    wchar_t className[16] = {};
    ::GetClassNameW(candidate, className, static_cast<int>(std::size(className)));
    if (std::wstring_view(className) != kDialogClassName) return false;
    if (::GetWindow(candidate, GW_OWNER) != owner) return false;
    HWND text = ::GetDlgItem(candidate, kMessageTextId);
    return text && WindowText(text) == kExitQuestion && WindowText(candidate) == kMessageCaption;
}

// Answers No for the player: the box returns and its ConfirmExit goes on from there.
BOOL CALLBACK AnswerIfExitConfirmation(HWND candidate, LPARAM owner) {
    if (IsExitConfirmation(candidate, reinterpret_cast<HWND>(owner))) {
        ::PostMessageW(candidate, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    }
    return TRUE;
}

}  // namespace

CMircroClientPlayFrame::~CMircroClientPlayFrame() {
    // The icon goes first: it must never outlive the window its clicks are sent to.
    m_trayIcon.Remove();
    m_gameUrl.Empty();
}

void CMircroClientPlayFrame::SetGameUrl(CDuiString address) {
    m_gameUrl = std::move(address);
}

// --- The skin-window contract ---------------------------------------------------------------

const wchar_t* CMircroClientPlayFrame::GetWndClassName() const {
    return kSkinWindowClassName;
}
const wchar_t* CMircroClientPlayFrame::GetLayoutFolder() const {
    return kSkinLayoutFolder;
}
const wchar_t* CMircroClientPlayFrame::GetLayoutFile() const {
    return AsWide(kGameLayoutFile);
}
UILIB_RESOURCETYPE CMircroClientPlayFrame::GetResourceType() const {
    return kSkinResourceType;
}
unsigned CMircroClientPlayFrame::GetResourceID() const {
    return kSkinPackageResourceId;
}

LRESULT CMircroClientPlayFrame::ResponseDefaultKeyEvent(WPARAM) {
    return 0;
}

void CMircroClientPlayFrame::OnFinalMessage(HWND) {
    delete this;
}

// --- Initialisation ---------------------------------------------------------------------------

void CMircroClientPlayFrame::InitWindow() {
    // The skin draws its own resize borders (the layout's size box), so the system's thick
    // frame goes.
    const LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    ::SetWindowLongW(m_hWnd, GWL_STYLE, style & ~WS_THICKFRAME);

    // A control of that name that is no browser is treated as no browser at all.
    m_browser = FindGameBrowser(m_pm);
    AttachPage(m_hWnd, m_browser);
    if (m_browser) {
        m_browser->SetHomePage(m_gameUrl.View());
        ShowGameBrowser(m_browser);
        m_browser->SetWebBrowserEventHandler(this);
    }

    m_maxButton = m_pm.FindControl(kMaximizeButtonName);
    m_restoreButton = m_pm.FindControl(kRestoreButtonName);

    ResizeClient(kGameWindowRestoredClient.cx, kGameWindowRestoredClient.cy);

    // The window's own taskbar button and Alt+Tab entry show the program's icon, as the
    // login window's do; without it they show the system's default icon.
    SetIcon(kProgramIconResourceId);

    // The resource holds one large image; the system scales it down to the small-icon size.
    m_smallIcon.Reset(static_cast<HICON>(
        ::LoadImageW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(kProgramIconResourceId), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    m_trayIcon.Add(m_hWnd, m_smallIcon.Get(), GetConfig().GetClientName().WideData());

    BuildLogo();
}

void CMircroClientPlayFrame::BuildLogo() {
    const std::unique_ptr<TImageInfo> logo(CRenderEngine::LoadImageFromHICON(m_smallIcon.Get()));
    if (!logo) return;
    // The icon's transparent parts must show the title bar behind them, so the logo is
    // blended whenever the icon has any.
    RegisterGameLogo(m_pm, std::move(logo->bitmap), logo->alphaChannel);
}

// --- Clicks -----------------------------------------------------------------------------------

void CMircroClientPlayFrame::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    CControlUI& sender = *msg.pSender;
    const CDuiString& name = sender.GetName();
    if (name == kRestoreButtonName) {
        SwapMaximizeButtons(sender, m_maxButton, SW_RESTORE);
    } else if (name == kMaximizeButtonName) {
        SwapMaximizeButtons(sender, m_restoreButton, SW_SHOWMAXIMIZED);
    } else if (name == kServiceButtonName) {
        OpenServicePage();
    } else if (name == kMinimizeButtonName) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    } else if (name == kCloseButtonName) {
        ConfirmExit();
    } else if (name == kRefreshButtonName) {
        // On the error page, refreshing means trying the page that failed once more.
        if (m_browser && !RetryFailedPage()) m_browser->Refresh2(kRefreshCompletely);
    }
}

void CMircroClientPlayFrame::SwapMaximizeButtons(CControlUI& clicked, CControlUI* partner, int showCommand) {
    // Only these two buttons move the pair: maximizing from the system menu leaves it alone.
    clicked.SetVisible(false);
    if (partner) partner->SetVisible(true);
    ::ShowWindow(m_hWnd, showCommand);
}

void CMircroClientPlayFrame::OpenServicePage() {
    // Read anew on every click: an operator may have stamped another address meanwhile.
    const std::optional<CDuiString> address = GetTrailerUrl(kServiceAddressPiece);
    if (!address || !IsOpenableServiceAddress(address->View())) return;
    ::ShellExecuteW(nullptr, L"open", address->WideData(), nullptr, nullptr, SW_SHOW);
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CMircroClientPlayFrame::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayCallbackMessage) {
        OnTrayNotification(lParam);
        return 1;
    }
    // A restarted shell (Explorer after a crash or an update) comes up without our icon, and
    // the tray menu with it; it tells every top-level window so.
    if (message == TaskbarCreatedMessage() && message != 0) {
        m_trayIcon.AddAgain();
        return 0;
    }
    if (message == WM_COMMAND) {
        OnMenuCommand(LOWORD(wParam));
        return WindowImplBase::HandleMessage(message, wParam, lParam);
    }
    if (message == WM_CLOSE) {
        // Closing the game window by any means (close box, Alt+F4, the taskbar) only asks;
        // the window itself is never closed here.
        ConfirmExit();
        return 1;
    }
    return WindowImplBase::HandleMessage(message, wParam, lParam);
}

void CMircroClientPlayFrame::OnTrayNotification(LPARAM mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            ShowIfHidden();
            break;
        case WM_RBUTTONDOWN:
            ShowTrayMenu();
            break;
        default:
            break;
    }
}

void CMircroClientPlayFrame::OnMenuCommand(WORD command) {
    if (command == kShowGameCommand) {
        ShowIfHidden();
    } else if (command == kExitGameCommand) {
        ConfirmExit();
    }
}

void CMircroClientPlayFrame::ShowIfHidden() {
    // A minimized window counts as visible and stays minimized.
    if (!::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_SHOW);
}

void CMircroClientPlayFrame::ShowTrayMenu() {
    // Loaded anew each time; the popup belongs to the menu and goes with it.
    const UniqueMenu menu(::LoadMenuW(CPaintManagerUI::GetInstance(), MAKEINTRESOURCEW(kTrayMenuId)));
    if (!menu) return;
    POINT cursor = {};
    ::GetCursorPos(&cursor);
    HMENU popup = ::GetSubMenu(menu.Get(), 0);
    if (!popup) return;
    // The chosen command comes back later, posted as WM_COMMAND.
    ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, m_hWnd, nullptr);
}

// --- Leaving the game -------------------------------------------------------------------------

void CMircroClientPlayFrame::ConfirmExit() {
    // The login window has been asked to close and will take this window with it: a box
    // opened now would be destroyed under the player's hands.
    if (m_exitRequested) return;

    ++m_openConfirmations;
    const int answer = ::MessageBoxW(m_hWnd, kExitQuestion, kMessageCaption, kExitQuestionStyle);
    --m_openConfirmations;
    if (answer == IDYES) m_exitConfirmed = true;

    if (m_openConfirmations > 0) {
        // An earlier box is still waiting further down the stack. It is answered for the
        // player, returns and does nothing; the outermost then carries out the exit.
        if (m_exitConfirmed) AnswerOpenConfirmations();
        return;
    }
    if (!std::exchange(m_exitConfirmed, false) || !m_endProgram) return;
    // Set while the action runs: ending the program destroys this window, and a question
    // asked meanwhile would be destroyed under the player's hands.
    m_exitRequested = true;
    if (!m_endProgram()) m_exitRequested = false;
}

void CMircroClientPlayFrame::AnswerOpenConfirmations() {
    ::EnumThreadWindows(::GetCurrentThreadId(), &AnswerIfExitConfirmation, reinterpret_cast<LPARAM>(m_hWnd));
}

// --- The page ---------------------------------------------------------------------------------

HRESULT CMircroClientPlayFrame::NavigateComplete2(IDispatch*, VARIANT*&, const CDuiString&) {
    // Frames complete too; the title shown is always the top-level document's.
    if (!m_browser) return S_OK;
    IWebBrowser2* browser = m_browser->GetWebBrowser2();
    if (!browser) return S_OK;
    Microsoft::WRL::ComPtr<IDispatch> document;
    if (FAILED(browser->get_Document(&document)) || !document) return S_OK;
    Microsoft::WRL::ComPtr<IHTMLDocument2> html;
    if (FAILED(document.As(&html)) || !html) return S_OK;
    UniqueBstr title;
    if (FAILED(html->get_title(title.Receive()))) return S_OK;
    // A page without a title keeps the previous one in the title bar.
    ShowPageTitle(m_pm, title.View());
    return S_OK;
}
