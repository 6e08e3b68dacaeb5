#include "MircroClientPlayFrame.h"

#include <mshtml.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "MessageCaption.h"
#include "ClientConfig.h"
#include "ControlUI.h"
#include "MicroClientLogin.h"
#include "RenderEngine.h"
#include "ServiceAddressPolicy.h"
#include "SkinWindowDefaults.h"
#include "TrailerRules.h"
#include "UniqueBstr.h"
#include "UrlTrailer.h"
#include "WebBrowserUI.h"
#include "WideText.h"

namespace {

constexpr wchar_t kLayoutFile[] = L"playGameWindow.xml";

// The window's restored client size; the hand-off shows it maximized.
constexpr int kRestoredClientWidth = 1286;
constexpr int kRestoredClientHeight = 768;

constexpr UINT kTrayMenuId = 105;
constexpr WORD kShowGameCommand = 40006;
constexpr WORD kExitGameCommand = 40007;

// The logo is registered with the window's images under a name of its own; the skin
// package holds no file of that name.
constexpr char16_t kLogoImageName[] = u"Logo.png";

constexpr char16_t kBrowserName[] = u"WebBrowser";
constexpr char16_t kMaxButtonName[] = u"maxbtn";
constexpr char16_t kRestoreButtonName[] = u"restorebtn";
constexpr char16_t kServiceButtonName[] = u"kefubtn";
constexpr char16_t kMinButtonName[] = u"minbtn";
constexpr char16_t kCloseButtonName[] = u"closebtn";
constexpr char16_t kRefreshButtonName[] = u"refreshbtn";
constexpr char16_t kLogoName[] = u"logo";
constexpr char16_t kTitleLabelName[] = u"titelLabel";

constexpr wchar_t kExitQuestion[] = L"正在游戏是否退出？";
constexpr UINT kExitQuestionStyle = MB_YESNO | MB_ICONINFORMATION;
// What the login window's closing is told: the same code its own close button gives.
constexpr UINT kLoginCloseCode = 1;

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
    return kLayoutFile;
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
    m_browser = dynamic_cast<CWebBrowserUI*>(m_pm.FindControl(kBrowserName));
    if (m_browser) {
        m_browser->SetHomePage(m_gameUrl.View());
        if (!m_browser->IsVisible()) m_browser->SetVisible(true);
        m_browser->SetWebBrowserEventHandler(this);
    }

    m_maxButton = m_pm.FindControl(kMaxButtonName);
    m_restoreButton = m_pm.FindControl(kRestoreButtonName);

    ResizeClient(kRestoredClientWidth, kRestoredClientHeight);

    // The resource holds one large image; the system scales it down to the small-icon size.
    m_smallIcon.Reset(static_cast<HICON>(::LoadImageW(CPaintManagerUI::GetInstance(),
                                                      MAKEINTRESOURCEW(kProgramIconResourceId), IMAGE_ICON,
                                                      ::GetSystemMetrics(SM_CXSMICON),
                                                      ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    m_trayIcon.Add(m_hWnd, m_smallIcon.Get(), GetConfig().GetClientName().WideData());

    BuildLogo();
}

void CMircroClientPlayFrame::BuildLogo() {
    const std::unique_ptr<TImageInfo> logo(CRenderEngine::LoadImageFromHICON(m_smallIcon.Get()));
    if (!logo) return;
    // The icon's transparent parts must show the title bar behind them, so the logo is
    // blended whenever the icon has any.
    const int width = logo->nX;
    const int height = logo->nY;
    if (!m_pm.AddImage(kLogoImageName, std::move(logo->bitmap), width, height, logo->alphaChannel)) return;
    if (CControlUI* control = m_pm.FindControl(kLogoName)) control->SetBkImage(kLogoImageName);
}

// --- Clicks -----------------------------------------------------------------------------------

void CMircroClientPlayFrame::OnClick(TNotifyUI& msg) {
    if (!msg.pSender) return;
    CControlUI& sender = *msg.pSender;
    const CDuiString& name = sender.GetName();
    if (name == kRestoreButtonName) {
        SwapMaximizeButtons(sender, m_maxButton, SW_RESTORE);
    } else if (name == kMaxButtonName) {
        SwapMaximizeButtons(sender, m_restoreButton, SW_SHOWMAXIMIZED);
    } else if (name == kServiceButtonName) {
        OpenServicePage();
    } else if (name == kMinButtonName) {
        ::ShowWindow(m_hWnd, SW_MINIMIZE);
    } else if (name == kCloseButtonName) {
        ConfirmExit();
    } else if (name == kRefreshButtonName) {
        if (m_browser) m_browser->Refresh2(kRefreshCompletely);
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
    case WM_LBUTTONDBLCLK: ShowIfHidden(); break;
    case WM_RBUTTONDOWN: ShowTrayMenu(); break;
    default: break;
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
    if (!std::exchange(m_exitConfirmed, false)) return;
    CMicroClientLogin* login = GetLoginWindow();
    if (!login) return;
    m_exitRequested = true;
    login->Close(kLoginCloseCode);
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
    if (title.View().empty()) return S_OK;
    if (CControlUI* label = m_pm.FindControl(kTitleLabelName)) label->SetText(title.View());
    return S_OK;
}
