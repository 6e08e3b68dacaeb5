// The login screen under Wine, with the shipped skin, settings and icon and Wine's real
// WebBrowser control (it creates, activates and navigates, and the requests reach our loopback
// server, but it renders nothing): the login window and its buttons, the web frame laid over
// it and following it, the hand-off to the game window, and how the screen ends.
//
// This program is stamped after each link with a login address on a port where nothing
// listens. The one test that needs the page's request to arrive runs a copy of the program
// whose trailer names the test's own server. The login window accessor hands out one window
// per process, so the tests that go through it run in a fresh process each.

#include "tests/win32/ChildTestProcess.h"
#include "tests/win32/LauncherMessageLoop.h"
#include "tests/win32/LoopbackHttpServer.h"
#include "tests/win32/ScriptedMessageBoxes.h"
#include "tests/win32/WindowMessageJournal.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <oleauto.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/ClientConfig.h"
#include "app/UrlTrailer.h"
#include "game/MircroClientPlayFrame.h"
#include "login/MicroClientLogin.h"
#include "login/MircroClientWebFrame.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

constexpr DWORD kWaitMs = 20000;

// As start-up creates the login window.
constexpr wchar_t kLoginTitle[] = L"Valdrenne";
constexpr DWORD kLoginStyle = 0x96C80000;
// What the frame's style is once it has restyled itself:
// WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_SYSMENU.
constexpr LONG kRestyledFrameStyle = static_cast<LONG>(0x94080000);
constexpr LONG kFrameExStyleBitsCleared = 0x00CF0001;
constexpr wchar_t kGameWindowTitle[] = L"tembrel";

constexpr char16_t kStampedLogin[] = u"" MC_STAMPED_LOGIN;

// The shipped settings (res/settings.xml).
constexpr RECT kShippedWebRect = {308, 180, 991, 598};
constexpr SIZE kShippedFrameSize = {1080, 623};
constexpr RECT kShippedMiniRect = {955, 139, 987, 170};
constexpr RECT kShippedCloseRect = {986, 139, 1017, 170};

// A child process learns what to do from these; the parent sets them for the child only.
constexpr wchar_t kChildVariable[] = L"MC_LOGIN_TEST_CHILD";
constexpr wchar_t kChildHomePageVariable[] = L"MC_LOGIN_TEST_HOME_PAGE";
constexpr wchar_t kChildDoneEventVariable[] = L"MC_LOGIN_TEST_DONE_EVENT";

// --- Messages ---------------------------------------------------------------------------------

using launcher_loop::PumpPending;
using launcher_loop::PumpUntil;

// --- Geometry ---------------------------------------------------------------------------------

struct Placement {
    LONG x, y, width, height;
    bool operator==(const Placement&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << "(" << p.x << ", " << p.y << ") " << p.width << " x " << p.height;
}

Placement PlacementOf(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

Placement PlacementOf(const RECT& rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// --- Settings ---------------------------------------------------------------------------------

void SetSetting(const char16_t* name, const char16_t* value) {
    GetConfig().SetConfigValue(CDuiString(name), CDuiString(value));
}

void ApplyShippedSettings() {
    SetSetting(u"loginFrameSize", u"1080,623");
    SetSetting(u"loginWebRect", u"308,180,991,598");
    SetSetting(u"miniRect", u"955,139,987,170");
    SetSetting(u"closeRect", u"986,139,1017,170");
    SetSetting(u"playGamekeyWord", u"client=1");
    SetSetting(u"clientName", u"Valdrenne");
}

// --- The windows ------------------------------------------------------------------------------

CWebBrowserUI* BrowserOf(WindowImplBase& window) {
    return dynamic_cast<CWebBrowserUI*>(window.GetPaintManager().FindControl(u"WebBrowser"));
}

std::u16string HomePageOf(WindowImplBase& window) {
    CWebBrowserUI* browser = BrowserOf(window);
    return browser ? browser->GetHomePage().Str() : u"(no browser control)";
}

BOOL CALLBACK CollectGameWindow(HWND window, LPARAM found) {
    wchar_t title[32] = {};
    ::GetWindowTextW(window, title, 32);
    if (std::wstring(title) == kGameWindowTitle)
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// Every game window of this thread, shown or not.
std::vector<HWND> GameWindows() {
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectGameWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The innermost window inside the frame: the one the login page's keys go to.
HWND DeepestChild(HWND window) {
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(window, GW_CHILD))
        window = child;
    return window;
}

// The login window as start-up makes it (created, centred, shown), destroyed with the scope.
class LoginScreen {
public:
    explicit LoginScreen(CMicroClientLogin* login = new CMicroClientLogin()) : m_login(login) {
        m_window = m_login->Create(nullptr, kLoginTitle, kLoginStyle, 0, 0, 0, 0, 0, nullptr);
        m_login->CenterWindow();
        ::ShowWindow(m_window, SW_SHOWNORMAL);
    }
    ~LoginScreen() {
        if (::IsWindow(m_window)) ::DestroyWindow(m_window);
        PumpPending();
    }
    LoginScreen(const LoginScreen&) = delete;
    LoginScreen& operator=(const LoginScreen&) = delete;

    HWND Window() const { return m_window; }
    bool Alive() const { return ::IsWindow(m_window) != FALSE; }
    // Only while the window lives: the object goes with it.
    CMicroClientLogin& Login() const { return *m_login; }
    CMircroClientWebFrame* Frame() const { return Alive() ? m_login->GetWebFrame() : nullptr; }
    HWND FrameWindow() const { return Frame() ? Frame()->GetHWND() : nullptr; }
    CWebBrowserUI* Browser() const { return Frame() ? BrowserOf(*Frame()) : nullptr; }

    // The browser is created at the frame's first layout, which comes with its first paint.
    bool WaitForBrowser() const {
        return PumpUntil([&] { return Browser() && Browser()->GetWebBrowser2(); });
    }
    CControlUI* Control(const char16_t* name) const { return m_login->GetPaintManager().FindControl(name); }

private:
    CMicroClientLogin* m_login;
    HWND m_window = nullptr;
};

// Not owned: the text stays with the caller.
VARIANT TextVariant(const UniqueBstr& text) {
    VARIANT value;
    ::VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = text.Get();
    return value;
}

// The address a navigation would go to, handed to the frame the way its browser hands it.
// Returns the cancel flag as the frame left it.
VARIANT_BOOL Navigate(CMircroClientWebFrame& frame, std::u16string_view address) {
    const UniqueBstr text(address);
    VARIANT url = TextVariant(text);
    VARIANT empty;
    ::VariantInit(&empty);
    VARIANT* urlArgument = &url;
    VARIANT* flags = &empty;
    VARIANT* targetFrameName = &empty;
    VARIANT* postData = &empty;
    VARIANT* headers = &empty;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT_BOOL* cancelArgument = &cancel;
    frame.BeforeNavigate2(nullptr, urlArgument, flags, targetFrameName, postData, headers, cancelArgument);
    return cancel;
}

// Asks the real browser to go somewhere. Its BeforeNavigate2 reaches the frame at once, or,
// while the browser is still busy with the login page, from the message loop afterwards.
HRESULT NavigateBrowser(IWebBrowser2* browser, const std::u16string& address) {
    const UniqueBstr text(address);
    VARIANT url = TextVariant(text);
    VARIANT empty;
    ::VariantInit(&empty);
    return browser->Navigate2(&url, &empty, &empty, &empty, &empty);
}

LRESULT HitTest(HWND window, POINT client) {
    ::ClientToScreen(window, &client);
    return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
}

void ClickAt(HWND window, POINT client) {
    const LPARAM at = MAKELPARAM(client.x, client.y);
    ::SendMessageW(window, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(window, WM_LBUTTONUP, 0, at);
}

POINT CentreOf(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

class LoginTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const HRESULT ole = ::OleInitialize(nullptr);
        ASSERT_TRUE(SUCCEEDED(ole));
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        CPaintManagerUI::SetResourceDll(::GetModuleHandleW(nullptr));
    }
    void SetUp() override {
        ApplyShippedSettings();
        launcher_loop::quitCodes.clear();
    }
    void TearDown() override {
        PumpPending();
        EXPECT_TRUE(GameWindows().empty()) << "a game window outlived its login screen";
    }
};

// --- The login window -------------------------------------------------------------------------

using LoginWindowTest = LoginTest;

TEST_F(LoginWindowTest, TakesItsIconSizeAndButtonsFromTheSettings) {
    LoginScreen screen;
    ASSERT_TRUE(screen.Alive());
    const HWND window = screen.Window();
    EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & WS_CAPTION, 0);

    RECT client = {};
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right, kShippedFrameSize.cx);
    EXPECT_EQ(client.bottom, kShippedFrameSize.cy);

    const RECT caption = screen.Login().GetPaintManager().GetCaptionRect();
    EXPECT_EQ(PlacementOf(caption), (Placement{0, 0, 0, kShippedFrameSize.cx}))
        << "the band's bottom is the width";

    // Right and bottom of the settings are edges, not sizes; the layout's own pos and its
    // maximum sizes no longer count.
    const struct {
        const char16_t* name;
        RECT rect;
    } buttons[] = {{u"minbtn", kShippedMiniRect}, {u"closebtn", kShippedCloseRect}};
    ASSERT_TRUE(PumpUntil([&] { return !::IsRectEmpty(&screen.Control(u"closebtn")->GetPos()); }));
    for (const auto& button : buttons) {
        SCOPED_TRACE(std::string(button.name, button.name + std::char_traits<char16_t>::length(button.name)));
        CControlUI* control = screen.Control(button.name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->IsFloat());
        EXPECT_EQ(PlacementOf(control->GetPos()), PlacementOf(button.rect));
    }
}

TEST_F(LoginWindowTest, WithoutSettingsEverythingIsEmptyButNothingBreaks) {
    for (const char16_t* name : {u"loginFrameSize", u"loginWebRect", u"miniRect", u"closeRect"})
        SetSetting(name, u"");
    LoginScreen screen;
    ASSERT_TRUE(screen.Alive());
    RECT client = {};
    ::GetClientRect(screen.Window(), &client);
    EXPECT_EQ(PlacementOf(client), (Placement{0, 0, 0, 0}));
    EXPECT_EQ(PlacementOf(screen.Login().GetPaintManager().GetCaptionRect()), (Placement{0, 0, 0, 0}));
    for (const char16_t* name : {u"minbtn", u"closebtn"}) {
        CControlUI* control = screen.Control(name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->IsFloat());
        EXPECT_EQ(control->GetFixedXY().x, 0);
        EXPECT_EQ(control->GetFixedWidth(), 0);
        EXPECT_EQ(control->GetFixedHeight(), 0);
    }
    ASSERT_NE(screen.Frame(), nullptr);
}

TEST_F(LoginWindowTest, DragsEverywhereInTheCaptionBandExceptOverItsButtons) {
    struct Case {
        const char16_t* frameSize;
        POINT point;
        LRESULT expected;
    };
    const Case cases[] = {
        // The shipped band (bottom 1080) reaches below the window's bottom: all of it drags.
        {u"1080,623", {10, 10}, HTCAPTION},
        {u"1080,623", {1079, 622}, HTCAPTION},
        {u"1080,623", CentreOf(kShippedMiniRect), HTCLIENT},
        {u"1080,623", CentreOf(kShippedCloseRect), HTCLIENT},
        // Taller than wide: below y = width nothing drags.
        {u"400,600", {10, 399}, HTCAPTION},
        {u"400,600", {10, 400}, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << AsWide(c.frameSize) << " at " << c.point.x << ", " << c.point.y);
        SetSetting(u"loginFrameSize", c.frameSize);
        LoginScreen screen;
        ASSERT_TRUE(PumpUntil([&] { return !::IsRectEmpty(&screen.Control(u"closebtn")->GetPos()); }));
        EXPECT_EQ(HitTest(screen.Window(), c.point), c.expected);
    }
}

TEST_F(LoginWindowTest, ReturnAndEscapeNeverCloseIt) {
    LoginScreen screen;
    ASSERT_TRUE(screen.WaitForBrowser());
    const HWND frame = screen.FrameWindow();
    ScriptedMessageBoxes boxes;
    // Typed into the login window, and into the login page, which the frame and the login
    // window both see.
    for (HWND target : {screen.Window(), DeepestChild(screen.FrameWindow())}) {
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            ::PostMessageW(target, WM_KEYDOWN, key, 1);
            ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        }
    }
    // A close that a key caused would be posted, and handled before the queue runs dry.
    PumpPending();
    EXPECT_TRUE(screen.Alive());
    EXPECT_TRUE(::IsWindowVisible(screen.Window()));
    // Nor the frame: Escape in the login page is the page's (closing a drop-down, say).
    EXPECT_TRUE(::IsWindow(frame));
    EXPECT_EQ(screen.FrameWindow(), frame);
    EXPECT_TRUE(::IsWindowVisible(frame));
    EXPECT_TRUE(launcher_loop::quitCodes.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LoginWindowTest, ClosingItEndsTheLoginScreenAndTheLoopWithoutAQuestion) {
    // Alt+F4 is the key press itself: the system turns it into the close command.
    const struct {
        const char* how;
        std::function<void(LoginScreen&)> close;
    } cases[] = {
        {"closebtn", [](LoginScreen& s) { ClickAt(s.Window(), CentreOf(kShippedCloseRect)); }},
        {"Alt+F4",
         [](LoginScreen& s) {
             constexpr LPARAM kAltDown = 1 << 29;
             ::PostMessageW(s.Window(), WM_SYSKEYDOWN, VK_F4, kAltDown | 1);
             ::PostMessageW(s.Window(), WM_SYSKEYUP, VK_F4, kAltDown | 0xC0000001);
         }},
        {"close command", [](LoginScreen& s) { ::SendMessageW(s.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        // The frame is the active window after every placement, and the page has the keyboard
        // once the player has clicked into it: there Alt+F4 is the frame's close command.
        {"Alt+F4 in the login page",
         [](LoginScreen& s) {
             constexpr LPARAM kAltDown = 1 << 29;
             const HWND page = DeepestChild(s.FrameWindow());
             ::PostMessageW(page, WM_SYSKEYDOWN, VK_F4, kAltDown | 1);
             ::PostMessageW(page, WM_SYSKEYUP, VK_F4, kAltDown | 0xC0000001);
         }},
        {"the frame's close command",
         [](LoginScreen& s) { ::SendMessageW(s.FrameWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        launcher_loop::quitCodes.clear();
        LoginScreen screen;
        ASSERT_TRUE(screen.WaitForBrowser());
        ASSERT_TRUE(PumpUntil([&] { return !::IsRectEmpty(&screen.Control(u"closebtn")->GetPos()); }));
        const HWND frame = screen.FrameWindow();
        ScriptedMessageBoxes boxes;
        c.close(screen);
        EXPECT_TRUE(PumpUntil([&] { return !screen.Alive(); }));
        EXPECT_FALSE(::IsWindow(frame)) << "the owned frame goes first";
        EXPECT_EQ(launcher_loop::quitCodes, std::vector<WPARAM>{0});
        EXPECT_TRUE(boxes.Boxes().empty()) << "no question at the login screen";
    }
}

TEST_F(LoginWindowTest, MinbtnMinimizesAndRestoringBringsTheFrameBack) {
    LoginScreen screen;
    ASSERT_TRUE(PumpUntil([&] { return !::IsRectEmpty(&screen.Control(u"minbtn")->GetPos()); }));
    const Placement framePlaced = PlacementOf(screen.FrameWindow());

    ClickAt(screen.Window(), CentreOf(kShippedMiniRect));
    EXPECT_TRUE(::IsIconic(screen.Window())) << "minimized before the click returns";
    ::ShowWindow(screen.Window(), SW_RESTORE);
    PumpPending();
    EXPECT_FALSE(::IsIconic(screen.Window()));
    EXPECT_EQ(PlacementOf(screen.FrameWindow()), framePlaced);
    EXPECT_TRUE(::IsWindowVisible(screen.FrameWindow()));
    EXPECT_TRUE(screen.Alive());
}

// --- The web frame ----------------------------------------------------------------------------

using WebFrameTest = LoginTest;

TEST_F(WebFrameTest, IsALayeredPopupOwnedByTheLoginWindowWithAGreenColourKey) {
    LoginScreen screen;
    const HWND frame = screen.FrameWindow();
    ASSERT_TRUE(::IsWindow(frame));
    EXPECT_EQ(::GetWindow(frame, GW_OWNER), screen.Window());
    wchar_t text[32] = {};
    ::GetWindowTextW(frame, text, 32);
    EXPECT_STREQ(text, L"TolloWindow");
    wchar_t className[32] = {};
    ::GetClassNameW(frame, className, 32);
    EXPECT_STREQ(className, L"tembrel");

    EXPECT_EQ(::GetWindowLongW(frame, GWL_STYLE), kRestyledFrameStyle);
    EXPECT_EQ(::GetWindowLongW(frame, GWL_EXSTYLE) & kFrameExStyleBitsCleared, WS_EX_LAYERED);
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(frame, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 255, 0));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
}

// Whether the frame lies somewhere above the login window in the system's z-order.
bool FrameAbove(HWND frame, HWND login) {
    for (HWND below = ::GetWindow(frame, GW_HWNDNEXT); below; below = ::GetWindow(below, GW_HWNDNEXT)) {
        if (below == login) return true;
    }
    return false;
}

// Above the login window as the system draws it: right after the login window's first paint,
// and after its first paint back from minimized, the frame is hidden and shown again where it
// is (under Wine the login window may have a new X window by then, stacked over the frame's).
// Nothing else moves: no activation or focus changes hands, the frame keeps its place and its
// place in the z-order, other paints leave it alone and a hidden frame stays hidden.
TEST_F(WebFrameTest, IsShownAgainAfterTheLoginWindowsFirstPaintWithoutActivatingAnything) {
    struct Case {
        const char* what;
        std::function<void(LoginScreen&)> before;  // what happens before the journal starts
        std::function<void(LoginScreen&)> paint;   // brings the login window's paint
        bool shownAgain;
    };
    const auto painted = [](LoginScreen& s) {
        ::UpdateWindow(s.Window());  // as start-up paints it
        PumpPending();
    };
    const Case cases[] = {
        {"the first paint", [](LoginScreen&) {}, painted, true},
        {"the first paint back from minimized",
         [&](LoginScreen& s) {
             painted(s);
             ::ShowWindow(s.Window(), SW_MINIMIZE);
             PumpPending();
             // Not activated, so that any activation would be the frame's doing.
             ::ShowWindow(s.Window(), SW_SHOWNOACTIVATE);
         },
         painted, true},
        {"a later paint",
         painted,
         [&](LoginScreen& s) {
             ::InvalidateRect(s.Window(), nullptr, FALSE);
             painted(s);
         },
         false},
        {"the first paint while the frame is hidden",
         [](LoginScreen& s) { ::ShowWindow(s.FrameWindow(), SW_HIDE); }, painted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoginScreen screen;
        c.before(screen);
        const HWND login = screen.Window();
        const HWND frame = screen.FrameWindow();
        const bool frameVisible = ::IsWindowVisible(frame) != FALSE;
        const HWND active = ::GetActiveWindow();
        const HWND focus = ::GetFocus();
        const Placement framePlaced = PlacementOf(frame);
        const bool frameAbove = FrameAbove(frame, login);

        WindowMessageJournal journal({login, frame});
        c.paint(screen);

        const auto& entries = journal.Entries();
        const auto paint = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
            return e.window == login && e.message == WM_PAINT;
        });
        ASSERT_NE(paint, entries.end()) << "the login window painted";
        std::vector<UINT> frameShows;  // SWP_HIDEWINDOW or SWP_SHOWWINDOW, in order
        for (auto entry = paint; entry != entries.end(); ++entry) {
            if (entry->window == frame && entry->message == WM_WINDOWPOSCHANGED &&
                (entry->positionFlags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW)))
                frameShows.push_back(entry->positionFlags & (SWP_HIDEWINDOW | SWP_SHOWWINDOW));
            if (c.shownAgain && frameShows.size() < 2) {
                EXPECT_NE(entry->message, WM_ACTIVATE) << "no activation while the frame is shown again";
                EXPECT_NE(entry->message, WM_NCACTIVATE);
                EXPECT_NE(entry->message, WM_SETFOCUS);
                EXPECT_NE(entry->message, WM_KILLFOCUS);
            }
        }
        if (c.shownAgain) {
            EXPECT_EQ(frameShows, (std::vector<UINT>{SWP_HIDEWINDOW, SWP_SHOWWINDOW}));
        } else {
            EXPECT_EQ(frameShows, std::vector<UINT>{});
        }
        EXPECT_EQ(::IsWindowVisible(frame) != FALSE, frameVisible);
        EXPECT_EQ(PlacementOf(frame), framePlaced);
        // Unless another program took the activation meanwhile (the tests run side by side),
        // it is where it was.
        const bool activationUntouched = std::none_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.message == WM_ACTIVATE || e.message == WM_NCACTIVATE || e.message == WM_SETFOCUS ||
                   e.message == WM_KILLFOCUS;
        });
        if (activationUntouched) {
            EXPECT_EQ(::GetActiveWindow(), active);
            EXPECT_EQ(::GetFocus(), focus);
        }
        // A hidden frame is not carried along when the login window comes to the top.
        if (frameVisible) {
            EXPECT_EQ(FrameAbove(frame, login), frameAbove) << "the frame keeps its place in the z-order";
        }
    }
}

TEST_F(WebFrameTest, GetsTheLoginAddressAndItsBrowserIsCreatedAtTheFirstLayout) {
    LoginScreen screen;
    CWebBrowserUI* browser = screen.Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetHomePage().Str(), kStampedLogin);
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), static_cast<CWebBrowserEventHandler*>(screen.Frame()));
    EXPECT_TRUE(browser->IsVisible());
    EXPECT_EQ(browser->GetWebBrowser2(), nullptr) << "not before the frame's first layout";
    ASSERT_TRUE(screen.WaitForBrowser());
}

TEST_F(WebFrameTest, FollowsTheLoginWindowWithItsRecordedOffsetAndSize) {
    // Moves and size changes of the login window, each from where the last one left it. The
    // frame keeps the size it recorded first, whatever size the login window has.
    const struct {
        const char* what;
        int x, y, width, height;
    } steps[] = {
        {"moved", 100, 50, kShippedFrameSize.cx, kShippedFrameSize.cy},
        {"moved partly off the screen", -200, -90, kShippedFrameSize.cx, kShippedFrameSize.cy},
        {"made smaller", 30, 40, 500, 300},
        {"made larger and moved", 5, 6, 1500, 900},
    };
    LoginScreen screen;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ::SetWindowPos(screen.Window(), nullptr, step.x, step.y, step.width, step.height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(PlacementOf(screen.FrameWindow()),
                  (Placement{step.x + kShippedWebRect.left, step.y + kShippedWebRect.top,
                             kShippedWebRect.right - kShippedWebRect.left,
                             kShippedWebRect.bottom - kShippedWebRect.top}));
        EXPECT_TRUE(::IsWindowVisible(screen.FrameWindow()));
    }
}

TEST_F(WebFrameTest, ARectangleAtTheCornerIsRecordedAtTheLoginWindowsFirstPlacement) {
    // Offsets of 0 and 0 read as "not placed": the first real placement, the centring, records
    // the login window's own position as the offsets and its whole size as the frame's; later
    // moves add that position again. A rectangle with either offset non-zero is placed at once.
    struct Case {
        const char16_t* webRect;
        bool atCorner;
        Placement recorded;  // used when not at the corner
    };
    const Case cases[] = {
        {u"0,0,500,300", true, {}},
        {u"0,40,500,300", false, {0, 40, 500, 260}},
        {u"25,0,500,300", false, {25, 0, 475, 300}},
    };
    constexpr POINT kMovedTo = {60, 70};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "loginWebRect " << AsWide(c.webRect));
        SetSetting(u"loginWebRect", c.webRect);
        LoginScreen screen;
        const Placement centred = PlacementOf(screen.Window());
        const Placement recorded = c.atCorner ? centred : c.recorded;
        const Placement atCentre = c.atCorner ? centred
                                              : Placement{centred.x + recorded.x, centred.y + recorded.y,
                                                          recorded.width, recorded.height};
        EXPECT_EQ(PlacementOf(screen.FrameWindow()), atCentre);

        ::SetWindowPos(screen.Window(), nullptr, kMovedTo.x, kMovedTo.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_EQ(
            PlacementOf(screen.FrameWindow()),
            (Placement{kMovedTo.x + recorded.x, kMovedTo.y + recorded.y, recorded.width, recorded.height}));
    }
}

TEST_F(WebFrameTest, AFrameClosedOnItsOwnIsNeverPlacedAgain) {
    // The close command closes the whole login screen, but a WM_CLOSE that reaches the frame
    // itself (another program's, say) still ends it alone.
    LoginScreen screen;
    ASSERT_TRUE(screen.WaitForBrowser());
    const HWND frame = screen.FrameWindow();
    ::SendMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_FALSE(::IsWindow(frame));
    EXPECT_EQ(screen.Login().GetWebFrame(), nullptr) << "the login window has forgotten it";

    ::SetWindowPos(screen.Window(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ::SetWindowPos(screen.Window(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    ::ShowWindow(screen.Window(), SW_MINIMIZE);
    ::ShowWindow(screen.Window(), SW_RESTORE);
    PumpPending();
    EXPECT_TRUE(screen.Alive());
    EXPECT_TRUE(launcher_loop::quitCodes.empty()) << "the frame's end does not end the program";
}

// --- The hand-off -----------------------------------------------------------------------------

using HandOffTest = LoginTest;

TEST_F(HandOffTest, AnAddressWithTheKeywordOpensTheGameWindowInstead) {
    struct Case {
        const char16_t* keyword;
        const char16_t* address;
        bool cancelled;
        const char16_t* gameAddress;  // null: no game window
    };
    const Case cases[] = {
        {u"client=1", u"http://127.0.0.1:9/play?server=3&client=1", true,
         u"http://127.0.0.1:9/play?server=3&client=1"},
        {u"client=1", u"http://127.0.0.1:9/client=1/play", true, u"http://127.0.0.1:9/client=1/play"},
        // Whatever the page puts before the first "http://" goes.
        {u"client=1", u"javascript:go('http://127.0.0.1:9/play?client=1')", true,
         u"http://127.0.0.1:9/play?client=1')"},
        {u"client=1", u"res://x/http://a/?client=1&back=http://b/", true,
         u"http://a/?client=1&back=http://b/"},
        // Without an "http://" the address goes whole.
        {u"client=1", u"https://127.0.0.1:9/play?client=1", true, u"https://127.0.0.1:9/play?client=1"},
        // Exact, letter case included.
        {u"client=1", u"http://127.0.0.1:9/play?CLIENT=1", false, nullptr},
        {u"client=1", u"http://127.0.0.1:9/play?Client=1", false, nullptr},
        {u"client=1", u"http://127.0.0.1:9/play?client=2", false, nullptr},
        {u"client=1", u"about:blank", false, nullptr},
        // An empty keyword is found in every address.
        {u"", u"http://127.0.0.1:9/any", true, u"http://127.0.0.1:9/any"},
        // The game browser gets web addresses only: any other address with the keyword is
        // cancelled and opens nothing.
        {u"client=1", u"file:///C:/windows/win.ini?client=1", true, nullptr},
        {u"client=1", u"\\\\127.0.0.1\\share\\x.html?client=1", true, nullptr},
        {u"client=1", u"javascript:alert(1)//?client=1", true, nullptr},
        {u"client=1", u"res://ieframe.dll/navcancl.htm?client=1", true, nullptr},
        {u"client=1", u"mk:@MSITStore:C:\\x.chm::/y.htm?client=1", true, nullptr},
        {u"client=1", u"about:blank?client=1", true, nullptr},
        {u"", u"about:blank", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keyword \"" << AsWide(c.keyword) << "\", " << AsWide(c.address));
        SetSetting(u"playGamekeyWord", c.keyword);
        LoginScreen screen;
        CMircroClientWebFrame* frame = screen.Frame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(Navigate(*frame, c.address), c.cancelled ? VARIANT_TRUE : VARIANT_FALSE);

        const std::vector<HWND> games = GameWindows();
        if (!c.gameAddress) {
            EXPECT_TRUE(games.empty());
            EXPECT_EQ(frame->GetPlayFrame(), nullptr);
            EXPECT_TRUE(::IsWindowVisible(frame->GetHWND()));
            EXPECT_TRUE(::IsWindowVisible(screen.Window())) << "the login screen stays";
            continue;
        }
        ASSERT_EQ(games.size(), 1u);
        ASSERT_NE(frame->GetPlayFrame(), nullptr);
        EXPECT_EQ(frame->GetPlayFrame()->GetHWND(), games[0]);
        EXPECT_EQ(HomePageOf(*frame->GetPlayFrame()), c.gameAddress);
        EXPECT_FALSE(::IsWindowVisible(frame->GetHWND())) << "the frame is hidden";
        EXPECT_TRUE(::IsZoomed(games[0]));
        EXPECT_EQ(::GetWindow(games[0], GW_OWNER), nullptr);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(games[0], GWL_STYLE)) & WS_VISIBLE,
                  static_cast<DWORD>(WS_VISIBLE));
    }
}

TEST_F(HandOffTest, TheGameWindowIsCentredBeforeItIsMaximized) {
    LoginScreen screen;
    ASSERT_EQ(Navigate(*screen.Frame(), u"http://127.0.0.1:9/play?client=1"), VARIANT_TRUE);
    const HWND game = screen.Frame()->GetPlayFrame()->GetHWND();
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ASSERT_TRUE(::GetWindowPlacement(game, &placement));
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // The restored place, in work-area coordinates.
    const RECT& normal = placement.rcNormalPosition;
    EXPECT_NEAR(normal.left + normal.right, work.right - work.left, 1);
    EXPECT_NEAR(normal.top + normal.bottom, work.bottom - work.top, 1);
}

TEST_F(HandOffTest, ALaterMatchingNavigationOpensNoSecondGameWindow) {
    LoginScreen screen;
    CMircroClientWebFrame& frame = *screen.Frame();
    ASSERT_EQ(Navigate(frame, u"http://127.0.0.1:9/play?first&client=1"), VARIANT_TRUE);
    const HWND game = frame.GetPlayFrame()->GetHWND();
    // The player (or anything else) brings things back; the next hand-off hides the frame
    // and maximizes the game window again, on its first address.
    ::ShowWindow(game, SW_RESTORE);
    frame.ShowWindow(true, false);
    ASSERT_FALSE(::IsZoomed(game));

    EXPECT_EQ(Navigate(frame, u"http://127.0.0.1:9/play?second&client=1"), VARIANT_TRUE);
    EXPECT_EQ(GameWindows(), std::vector<HWND>{game});
    EXPECT_EQ(HomePageOf(*frame.GetPlayFrame()), u"http://127.0.0.1:9/play?first&client=1");
    EXPECT_TRUE(::IsZoomed(game));
    EXPECT_FALSE(::IsWindowVisible(frame.GetHWND()));

    EXPECT_EQ(Navigate(frame, u"http://127.0.0.1:9/elsewhere"), VARIANT_FALSE);
}

TEST_F(HandOffTest, TheRealBrowserIsStoppedBeforeItsRequestLeaves) {
    // The game window opens the first matching address itself, so the request that shows
    // whether the login browser was stopped is that of a second matching navigation: the
    // game window never gets its address. The rows that go on show that the steps would see
    // a request that got through.
    LoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    const struct {
        const char* path;
        bool handsOff;
    } cases[] = {
        {"/Client/enter?server=1&client=1", true},
        {"/Client/login?user=ann", false},
        {"/Client/enter?server=1&CLIENT=1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LoginScreen screen;
        ASSERT_TRUE(screen.WaitForBrowser());
        IWebBrowser2* browser = screen.Browser()->GetWebBrowser2();
        ASSERT_EQ(NavigateBrowser(browser, server.Url(c.path)), S_OK);
        if (!c.handsOff) {
            EXPECT_TRUE(PumpUntil([&] { return server.Saw(c.path); }));
            EXPECT_TRUE(GameWindows().empty());
            continue;
        }
        // The browser may still be busy with the login page and come to ours afterwards.
        ASSERT_TRUE(PumpUntil([] { return !GameWindows().empty(); })) << "no hand-off";
        EXPECT_EQ(HomePageOf(*screen.Frame()->GetPlayFrame()), server.Url(c.path));

        const std::string again = std::string(c.path) + "&again";
        ASSERT_EQ(NavigateBrowser(browser, server.Url(again)), S_OK);
        // The hidden frame's browser still goes where no keyword is; by the time that request
        // arrives, one that the cancel let through would have too.
        const std::string marker = "/marker-after-the-hand-off";
        ASSERT_EQ(NavigateBrowser(browser, server.Url(marker)), S_OK);
        EXPECT_TRUE(PumpUntil([&] { return server.Saw(marker); }));
        EXPECT_FALSE(server.Saw(again));
        EXPECT_EQ(GameWindows().size(), 1u) << "no second game window";
        EXPECT_EQ(HomePageOf(*screen.Frame()->GetPlayFrame()), server.Url(c.path));
    }
}

TEST_F(HandOffTest, EndingTheLoginScreenTakesTheGameWindowWithIt) {
    LoginScreen screen;
    ASSERT_EQ(Navigate(*screen.Frame(), u"http://127.0.0.1:9/play?client=1"), VARIANT_TRUE);
    const HWND frame = screen.FrameWindow();
    const HWND game = screen.Frame()->GetPlayFrame()->GetHWND();
    ::DestroyWindow(screen.Window());
    EXPECT_FALSE(::IsWindow(frame));
    EXPECT_FALSE(::IsWindow(game));
    PumpPending();
    EXPECT_EQ(launcher_loop::quitCodes, std::vector<WPARAM>{0});
}

// --- In a process of their own ----------------------------------------------------------------

bool IsChildProcess() {
    return child_test::IsChildProcess(kChildVariable);
}

std::optional<DWORD> RunChild(
    const std::wstring& program, const std::wstring& filter, const child_test::Variables& variables,
    const std::function<void()>& whileRunning = [] {}) {
    return child_test::Run(kChildVariable, program, filter, variables, 2 * kWaitMs, whileRunning);
}

using child_test::EnvironmentValue;
using child_test::OwnPath;

// A copy of this program whose URL trailer holds text instead of the stamped addresses.
std::optional<std::wstring> CopyWithTrailer(const std::string& text) {
    const std::optional<uint32_t> offset = GetTrailerOffset();
    if (!offset) return std::nullopt;
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring copy = std::wstring(folder) + L"" MC_LOGIN_TEST_COPY_NAME;
    if (!::CopyFileW(OwnPath().c_str(), copy.c_str(), FALSE)) return std::nullopt;
    UniqueFileHandle file(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    const std::string trailer = text + '\0';
    DWORD written = 0;
    LARGE_INTEGER at = {};
    at.QuadPart = *offset;
    if (!::SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) ||
        !::WriteFile(file.Get(), trailer.data(), static_cast<DWORD>(trailer.size()), &written, nullptr) ||
        !::SetEndOfFile(file.Get()))
        return std::nullopt;
    return copy;
}

// In the copy: the login screen with the trailer the parent wrote. Its page goes where the
// trailer says while the parent watches; the parent says when it has seen enough.
TEST(LoginChild, ShowsTheLoginScreenOfItsTrailer) {
    if (!IsChildProcess()) GTEST_SKIP() << "runs in a process of its own";
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    ApplyShippedSettings();
    UniqueKernelHandle done(
        ::OpenEventW(SYNCHRONIZE, FALSE, EnvironmentValue(kChildDoneEventVariable).c_str()));
    ASSERT_TRUE(done);
    const std::wstring homePage = EnvironmentValue(kChildHomePageVariable);
    {
        LoginScreen screen;
        ASSERT_NE(screen.Browser(), nullptr);
        EXPECT_EQ(screen.Browser()->GetHomePage().Str(), std::u16string(AsUtf16(homePage.c_str())));
        // Without an address the browser gets no handler either: nothing could hand off.
        EXPECT_EQ(screen.Browser()->GetWebBrowserEventHandler() != nullptr, !homePage.empty());
        EXPECT_TRUE(screen.WaitForBrowser()) << "created all the same";
        EXPECT_TRUE(PumpUntil([&] { return ::WaitForSingleObject(done.Get(), 0) == WAIT_OBJECT_0; }));
    }
    ::OleUninitialize();
}

TEST(LoginProcess, ThePageOpensPieceZeroOfTheTrailer) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.IsListening());
    const std::string loginPath = "/Client/login?piece=0";
    const std::u16string login = server.Url(loginPath);
    const std::u16string service = server.Url("/service");
    struct Case {
        const char* what;
        std::string trailer;
        std::u16string homePage;
    };
    const Case cases[] = {
        {"two pieces",
         std::string(login.begin(), login.end()) + "|" + std::string(service.begin(), service.end()), login},
        {"no separator", std::string(login.begin(), login.end()), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::wstring> copy = CopyWithTrailer(c.trailer);
        ASSERT_TRUE(copy);
        const std::wstring eventName = L"mc-login-test-done-" + std::to_wstring(::GetCurrentProcessId());
        UniqueKernelHandle done(::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        ASSERT_TRUE(done);
        bool requested = false;
        const std::optional<DWORD> exitCode =
            RunChild(*copy, L"LoginChild.ShowsTheLoginScreenOfItsTrailer",
                     {{kChildDoneEventVariable, eventName},
                      {kChildHomePageVariable, std::wstring(AsWide(c.homePage.c_str()))}},
                     [&] {
                         if (!c.homePage.empty()) {
                             const ULONGLONG deadline = ::GetTickCount64() + kWaitMs;
                             while (!(requested = server.Saw(loginPath)) && ::GetTickCount64() < deadline)
                                 ::Sleep(50);
                         }
                         ::SetEvent(done.Get());
                     });
        ::DeleteFileW(copy->c_str());
        EXPECT_EQ(exitCode, std::optional<DWORD>(0)) << "the child's own results are above";
        if (!c.homePage.empty()) {
            EXPECT_TRUE(requested) << "the server saw no request for the login page";
        }
    }
}

// The accessor's one login window, start to end, as start-up and the hand-off use it.
TEST(LoginChild, TheAccessorsWindowFromStartToEnd) {
    if (!IsChildProcess()) GTEST_SKIP() << "runs in a process of its own";
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    ApplyShippedSettings();

    CMicroClientLogin* login = GetLoginWindow();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(GetLoginWindow(), login);
    EXPECT_EQ(login->GetHWND(), nullptr) << "the accessor makes no window";
    {
        LoginScreen screen(login);
        ASSERT_TRUE(screen.Alive());
        EXPECT_TRUE(::IsWindowVisible(screen.Window()));
        CMircroClientWebFrame& frame = *screen.Frame();
        ASSERT_EQ(Navigate(frame, u"http://127.0.0.1:9/play?client=1"), VARIANT_TRUE);
        EXPECT_FALSE(::IsWindowVisible(screen.Window())) << "the hand-off hides the login window";
        EXPECT_FALSE(::IsWindowVisible(frame.GetHWND()));
        EXPECT_TRUE(::IsZoomed(frame.GetPlayFrame()->GetHWND()));

        // A move of the hidden login window shows the frame again, as every placement does.
        ::SetWindowPos(screen.Window(), nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(::IsWindowVisible(frame.GetHWND()));

        screen.Login().Close(IDOK);
        EXPECT_TRUE(PumpUntil([&] { return !screen.Alive(); }));
        EXPECT_TRUE(GameWindows().empty());
    }
    EXPECT_EQ(GetLoginWindow(), nullptr) << "forgotten once it has gone, and never made again";

    // A hand-off after that finds no login window and does the rest.
    auto* lateFrame = new CMircroClientWebFrame();
    ASSERT_NE(lateFrame->Create(nullptr, L"TolloWindow", kLoginStyle, 0, 0, 0, 0, 0, nullptr), nullptr);
    const HWND lateWindow = lateFrame->GetHWND();
    EXPECT_EQ(Navigate(*lateFrame, u"http://127.0.0.1:9/play?client=1"), VARIANT_TRUE);
    EXPECT_EQ(GameWindows().size(), 1u);
    EXPECT_EQ(GetLoginWindow(), nullptr);
    ::DestroyWindow(lateWindow);
    EXPECT_TRUE(GameWindows().empty());
    PumpPending();
    ::OleUninitialize();
}

TEST(LoginProcess, TheAccessorsWindowFromStartToEnd) {
    EXPECT_EQ(RunChild(OwnPath(), L"LoginChild.TheAccessorsWindowFromStartToEnd", {}),
              std::optional<DWORD>(0))
        << "the child's own results are above";
}

}  // namespace
