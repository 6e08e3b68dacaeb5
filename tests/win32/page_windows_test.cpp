// What the launcher does for the pages its windows show, under Wine with the shipped skin and
// settings: a page's new windows open in popup windows of the launcher, and a page that cannot
// be loaded gets the launcher's error page instead of the engine's.
//
// The browsers are stand-ins (tests/standin) registered for this process only: the login
// page's, the game page's and every popup's. A test makes a page open, close, place and size
// its window, and fail to load, through the stand-in's mailbox; the stand-in asks the launcher
// as the system's browser would (NewWindow3 with its ppDisp, WindowClosing, WindowSet*,
// NavigateError) and loads pages from our loopback server, which titles every page "page".
// Where nothing listens (port 9) a page cannot be loaded.
//
// This program is stamped after each link with a login page the stand-in makes at once
// (about:blank). Whether the engine sends NewWindow3 is learnt once per process, so the rows
// for engines that send NewWindow2 run in a process of their own each.

#include "tests/win32/ChildTestProcess.h"
#include "tests/win32/InProcessStandin.h"
#include "tests/win32/LauncherMessageLoop.h"
#include "tests/win32/LauncherTestProcess.h"
#include "tests/win32/LoopbackHttpServer.h"
#include "tests/win32/ScriptedMessageBoxes.h"
#include "tests/win32/WideStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/ClientConfig.h"
#include "game/MircroClientPlayFrame.h"
#include "login/MicroClientLogin.h"
#include "login/MircroClientWebFrame.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

// As start-up creates the login window.
constexpr wchar_t kLoginTitle[] = L"Valdrenne";
constexpr DWORD kLoginStyle = 0x96C80000;
// The loopback server titles every page it serves so.
constexpr wchar_t kServedTitle[] = L"page";
// Nothing listens on the loopback's discard port: a page there cannot be loaded.
const std::u16string kUnreachable = u"http://127.0.0.1:9";

constexpr wchar_t kErrorMessage[] = L"无法连接到服务器，请检查网络后重试";
constexpr wchar_t kRetryButton[] = L">重试</a>";

constexpr wchar_t kChildVariable[] = L"MC_PAGE_TEST_CHILD";
constexpr wchar_t kChildEngineVariable[] = L"MC_PAGE_TEST_ENGINE";

using launcher_loop::PumpPending;
using launcher_loop::PumpUntil;

// --- The process --------------------------------------------------------------------------------

LoopbackHttpServer& Server() {
    static LoopbackHttpServer server;
    return server;
}

void SetUpProcess() {
    SetUpLauncherTestProcess(L"pages");
    ASSERT_TRUE(Server().IsListening());
}

InProcessStandin& Standin() {
    static InProcessStandin standin;
    return standin;
}

// --- Reading the stand-in's answers -----------------------------------------------------------

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The number after "key": in a JSON answer.
std::optional<long long> NumberField(const std::string& json, const std::string& key) {
    const std::string start = "\"" + key + "\":";
    const size_t at = json.find(start);
    if (at == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const long long value = std::strtoll(json.c_str() + at + start.size(), &end, 10);
    if (end == json.c_str() + at + start.size()) return std::nullopt;
    return value;
}

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr,
                          nullptr);
    return utf8;
}

std::string Utf8(const std::u16string& text) {
    return Utf8(Wide(text));
}

// How many journal entries of a browser's record name this event (or call).
int CountOf(const std::string& record, const std::string& entry) {
    int count = 0;
    for (size_t at = record.find(entry); at != std::string::npos; at = record.find(entry, at + 1)) ++count;
    return count;
}

// The first journal entry of a browser's record that begins with start, up to its closing brace.
std::string JournalEntry(const std::string& record, const std::string& start) {
    const size_t begin = record.find(start);
    if (begin == std::string::npos) return "(no " + start + ")";
    const size_t end = record.find('}', begin);
    return record.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
}

// An address as the error page's retry button holds it.
std::string InAttribute(const std::u16string& address) {
    std::string text;
    for (const char c : Utf8(address)) text += c == '&' ? std::string("&amp;") : std::string(1, c);
    return text;
}

// The mailbox of this process's stand-in browser with that number.
HWND MailboxOf(long long instance) {
    const std::wstring name =
        MailboxProtocol::WindowName(::GetCurrentProcessId(), static_cast<unsigned>(instance));
    return ::FindWindowExW(HWND_MESSAGE, nullptr, MailboxProtocol::kWindowClass, name.c_str());
}

// --- The windows ------------------------------------------------------------------------------

CWebBrowserUI* BrowserOf(WindowImplBase& window) {
    return dynamic_cast<CWebBrowserUI*>(window.GetPaintManager().FindControl(u"WebBrowser"));
}

bool BrowserCreated(WindowImplBase& window) {
    CWebBrowserUI* browser = BrowserOf(window);
    return browser && browser->GetWebBrowser2();
}

std::wstring TextOf(HWND window) {
    wchar_t text[256] = {};
    ::GetWindowTextW(window, text, 256);
    return text;
}

RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

SIZE ClientSize(HWND window) {
    RECT client = {};
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

RECT WorkArea(HWND window) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") " +
           std::to_string(rect.right - rect.left) + " x " + std::to_string(rect.bottom - rect.top);
}

// A popup that a page opened, with its own page's browser.
struct Popup {
    std::string answer;
    HWND window = nullptr;
    HWND browser = nullptr;
};

// The login screen as start-up makes it, with its page's browser made; destroyed with the
// scope, and every window it took with it. Its pages are driven through one mailbox.
class Screen {
public:
    Screen() : m_login(new CMicroClientLogin()) {
        m_loginWindow = m_login->Create(nullptr, kLoginTitle, kLoginStyle, 0, 0, 0, 0, 0, nullptr);
        if (!m_loginWindow) return;
        m_login->CenterWindow();
        ::ShowWindow(m_loginWindow, SW_SHOWNORMAL);
        m_frame = m_login->GetWebFrame();
        if (!m_frame || !PumpUntil([&] { return BrowserCreated(*m_frame); })) return;
        const std::vector<HWND> browsers = StandinMailboxes();
        if (browsers.empty()) return;
        m_loginPage = browsers.back();
        // The login page (about:blank) loads at once.
        PumpUntil([&] { return Contains(Describe(m_loginPage), "\"busy\":false"); });
    }
    ~Screen() {
        if (::IsWindow(m_loginWindow)) ::DestroyWindow(m_loginWindow);
        PumpPending();
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool Ready() const { return m_loginPage != nullptr; }
    HWND LoginWindow() const { return m_loginWindow; }
    HWND FrameWindow() const { return m_frame->GetHWND(); }
    HWND LoginPage() const { return m_loginPage; }

    // A command to a page's browser, waited for; its JSON answer.
    std::string Drive(HWND browser, MailboxProtocol::Command command,
                      const std::vector<std::wstring>& arguments = {}) {
        if (!m_mailbox.Send(browser, command, arguments)) return "(not sent)";
        return PumpUntil([&] { return m_mailbox.Answered(); }) ? m_mailbox.Answer() : "(no answer)";
    }
    std::string Describe(HWND browser) { return Drive(browser, MailboxProtocol::kDescribe); }

    // The page of opener opens a window on url; the popup once its page has loaded, or with
    // nulls when none opened.
    Popup Open(HWND opener, const std::u16string& url, const wchar_t* how = L"NewWindow3") {
        Popup popup;
        const std::vector<HWND> before = PagePopupsOfThisThread();
        popup.answer = Drive(opener, MailboxProtocol::kOpenWindow, {Wide(url), how});
        const std::optional<long long> instance = NumberField(popup.answer, "newInstance");
        if (!instance) return popup;
        popup.browser = MailboxOf(*instance);
        for (HWND window : PagePopupsOfThisThread()) {
            if (std::find(before.begin(), before.end(), window) == before.end()) popup.window = window;
        }
        if (popup.browser) PumpUntil([&] { return Contains(Describe(popup.browser), "\"busy\":false,"); });
        return popup;
    }

    // The login page hands off to address; the game window once its browser exists.
    CMircroClientPlayFrame* HandOff(const std::u16string& address) {
        Drive(m_loginPage, MailboxProtocol::kNavigate, {Wide(address)});
        CMircroClientPlayFrame* game = m_frame->GetPlayFrame();
        if (!game || !PumpUntil([&] { return BrowserCreated(*game); })) return nullptr;
        m_gamePage = StandinMailboxes().back();
        return game;
    }
    HWND GamePage() const { return m_gamePage; }

private:
    CMicroClientLogin* m_login;
    HWND m_loginWindow = nullptr;
    CMircroClientWebFrame* m_frame = nullptr;
    HWND m_loginPage = nullptr;
    HWND m_gamePage = nullptr;
    StandinMailbox m_mailbox;
};

// An address of the loopback server that holds the hand-off keyword.
std::u16string GameAddress(const std::u16string& origin) {
    return origin + u"/game?server=1&" + GetConfig().GetPlayGamekeyWord().Str();
}

class PageWindowsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        SetUpProcess();
        ASSERT_TRUE(Standin().Registered()) << "standin_browser.dll must lie beside this program";
    }
    void SetUp() override {
        launcher_loop::quitCodes.clear();
        ASSERT_TRUE(m_boxes.Installed());
    }
    void TearDown() override {
        PumpPending();
        EXPECT_TRUE(PagePopupsOfThisThread().empty()) << "a popup outlived the login screen";
        EXPECT_TRUE(m_boxes.Boxes().empty()) << "no page's window ever asks the player anything";
    }

    ScriptedMessageBoxes m_boxes;
};

// --- Popups -------------------------------------------------------------------------------------

TEST_F(PageWindowsTest, APopupOpensInTheLauncherWithTheNewBrowserAndItsPageTitle) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const std::u16string address = Server().Url("/pay?order=7");
    const Popup popup = screen.Open(screen.LoginPage(), address);
    EXPECT_TRUE(Contains(popup.answer, "\"outcome\":\"opened\"")) << popup.answer;
    ASSERT_NE(popup.window, nullptr);
    ASSERT_NE(popup.browser, nullptr);
    EXPECT_EQ(PagePopupsOfThisThread().size(), 1u);

    // An ordinary resizable window with the system's caption, owned by the login page's frame.
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(popup.window, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_POPUP);
    EXPECT_TRUE(::IsWindowVisible(popup.window));
    EXPECT_EQ(::GetWindow(popup.window, GW_OWNER), screen.FrameWindow());

    // 1024 x 768, centred over the window whose page opened it.
    const RECT placed = WindowRect(popup.window);
    const RECT owner = WindowRect(screen.FrameWindow());
    EXPECT_EQ(placed.right - placed.left, 1024) << Describe(placed);
    EXPECT_EQ(placed.bottom - placed.top, 768) << Describe(placed);
    EXPECT_LE(std::abs((placed.left + placed.right) - (owner.left + owner.right)), 1) << Describe(placed);
    EXPECT_LE(std::abs((placed.top + placed.bottom) - (owner.top + owner.bottom)), 1) << Describe(placed);
    EXPECT_TRUE(Inside(placed, WorkArea(popup.window))) << Describe(placed);

    // The engine got the popup's own browser back: it loaded the page there, the page keeps
    // the login page as its opener, and the browser says it is a window of its own.
    const std::string record = screen.Describe(popup.browser);
    EXPECT_TRUE(
        Contains(record, "\"root\":" + std::to_string(reinterpret_cast<UINT_PTR>(popup.window)) + ","))
        << record;
    EXPECT_TRUE(Contains(record, "\"url\":\"" + Utf8(address) + "\"")) << record;
    const std::optional<long long> loginInstance =
        NumberField(screen.Describe(screen.LoginPage()), "instance");
    ASSERT_TRUE(loginInstance.has_value());
    EXPECT_TRUE(Contains(record, "\"opener\":" + std::to_string(*loginInstance) + ",")) << record;
    EXPECT_TRUE(Contains(record, "\"registerAsBrowser\":true")) << record;
    EXPECT_TRUE(Server().Saw("/pay?order=7"));

    // Its caption follows its page's title.
    EXPECT_TRUE(PumpUntil([&] { return TextOf(popup.window) == kServedTitle; }))
        << Utf8(TextOf(popup.window));
    const std::string titled = screen.Drive(popup.browser, MailboxProtocol::kSetTitle, {L"支付 — Order 7"});
    EXPECT_TRUE(Contains(titled, "\"outcome\":\"title\"")) << titled;
    EXPECT_EQ(TextOf(popup.window), L"支付 — Order 7");
}

TEST_F(PageWindowsTest, ThePageSizesAndPlacesItsPopupInsideTheWorkArea) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const Popup popup = screen.Open(screen.LoginPage(), u"about:blank");
    ASSERT_NE(popup.window, nullptr) << popup.answer;
    const RECT work = WorkArea(popup.window);
    const auto set = [&](std::vector<std::wstring> edges) {
        const std::string answer = screen.Drive(popup.browser, MailboxProtocol::kSetWindowRect, edges);
        EXPECT_TRUE(Contains(answer, "\"outcome\":\"window set\"")) << answer;
        return WindowRect(popup.window);
    };

    // The size asked for is the page's: the window's frame goes around it.
    RECT placed = set({L"width", L"640", L"height", L"480"});
    EXPECT_EQ(ClientSize(popup.window).cx, 640);
    EXPECT_EQ(ClientSize(popup.window).cy, 480);
    placed = set({L"left", L"100", L"top", L"50"});
    EXPECT_EQ(placed.left, 100) << Describe(placed);
    EXPECT_EQ(placed.top, 50) << Describe(placed);
    EXPECT_EQ(ClientSize(popup.window).cx, 640) << "the size stays as it was asked";

    // Asked to lie outside the work area, it stays inside.
    placed = set({L"left", L"-300", L"top", L"-200"});
    EXPECT_EQ(placed.left, work.left) << Describe(placed);
    EXPECT_EQ(placed.top, work.top) << Describe(placed);
    placed = set({L"left", L"100000", L"top", L"100000"});
    EXPECT_EQ(placed.right, work.right) << Describe(placed);
    EXPECT_EQ(placed.bottom, work.bottom) << Describe(placed);
    placed = set({L"width", L"20000", L"height", L"20000"});
    EXPECT_EQ(Describe(placed), Describe(work)) << "larger than the work area: the work area";
    // No page at all is still a window the player can see and close.
    set({L"width", L"0", L"height", L"-5"});
    EXPECT_GE(ClientSize(popup.window).cx, 100);
    EXPECT_GE(ClientSize(popup.window).cy, 100);
    EXPECT_TRUE(Inside(WindowRect(popup.window), work)) << Describe(WindowRect(popup.window));
}

TEST_F(PageWindowsTest, APopupClosesWhenItsPageOrThePlayerClosesItAndNothingElseWithIt) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    CMircroClientPlayFrame* game = screen.HandOff(GameAddress(Server().Url("")));
    ASSERT_NE(game, nullptr);
    const HWND gameWindow = game->GetHWND();

    // window.close() in the game page's popup.
    Popup popup = screen.Open(screen.GamePage(), Server().Url("/announcement"));
    ASSERT_NE(popup.window, nullptr) << popup.answer;
    EXPECT_EQ(::GetWindow(popup.window, GW_OWNER), gameWindow);
    const std::string closing = screen.Drive(popup.browser, MailboxProtocol::kCloseWindow);
    EXPECT_TRUE(Contains(closing, "\"cancel\":-1")) << "the launcher closes the window itself: " << closing;
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(popup.window); }));

    // The player closes the next one: the system's close command, and a plain WM_CLOSE.
    for (const bool systemCommand : {true, false}) {
        popup = screen.Open(screen.GamePage(), Server().Url("/recharge"));
        ASSERT_NE(popup.window, nullptr) << popup.answer;
        if (systemCommand) {
            ::SendMessageW(popup.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            ::SendMessageW(popup.window, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(::IsWindow(popup.window));
    }
    PumpPending();
    // No exit question, and the game goes on.
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(::IsWindow(gameWindow));
    EXPECT_TRUE(::IsWindowVisible(gameWindow));
    EXPECT_TRUE(PagePopupsOfThisThread().empty());
    EXPECT_TRUE(launcher_loop::quitCodes.empty()) << "closing a popup ends nothing";
}

TEST_F(PageWindowsTest, EveryPopupClosesWhenTheLoginScreenEnds) {
    std::vector<HWND> popups;
    {
        Screen screen;
        ASSERT_TRUE(screen.Ready());
        CMircroClientPlayFrame* game = screen.HandOff(GameAddress(Server().Url("")));
        ASSERT_NE(game, nullptr);
        const Popup fromLogin = screen.Open(screen.LoginPage(), u"about:blank");
        const Popup fromGame = screen.Open(screen.GamePage(), Server().Url("/event"));
        ASSERT_NE(fromGame.browser, nullptr) << fromGame.answer;
        const Popup fromPopup = screen.Open(fromGame.browser, u"about:blank");
        popups = {fromLogin.window, fromGame.window, fromPopup.window};
        for (HWND popup : popups) ASSERT_NE(popup, nullptr);
        EXPECT_EQ(PagePopupsOfThisThread().size(), 3u);
        // The way the program ends: the login window closes and takes everything with it.
        ::SendMessageW(screen.LoginWindow(), WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(screen.LoginWindow()));
    }
    for (HWND popup : popups) EXPECT_FALSE(::IsWindow(popup));
    EXPECT_TRUE(PagePopupsOfThisThread().empty());
    // Closed popups count no more: eight open again.
    launcher_loop::quitCodes.clear();
    Screen again;
    ASSERT_TRUE(again.Ready());
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Contains(again.Open(again.LoginPage(), u"about:blank").answer, "\"outcome\":\"opened\""))
            << "popup " << i;
    }
}

TEST_F(PageWindowsTest, TheNinthPopupIsCancelledUntilAnotherCloses) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    std::vector<Popup> open;
    for (int i = 0; i < 8; ++i) {
        open.push_back(screen.Open(screen.LoginPage(), u"about:blank"));
        ASSERT_NE(open.back().window, nullptr) << "popup " << i << ": " << open.back().answer;
    }
    const int browsersBefore = static_cast<int>(StandinMailboxes().size());
    const std::string ninth = screen.Drive(screen.LoginPage(), MailboxProtocol::kOpenWindow,
                                           {Wide(Server().Url("/ninth")), L"NewWindow3"});
    EXPECT_TRUE(Contains(ninth, "\"outcome\":\"cancelled\"")) << ninth;
    // From a popup's page too: the count is the launcher's, not one window's.
    const std::string fromPopup = screen.Drive(open[0].browser, MailboxProtocol::kOpenWindow,
                                               {Wide(Server().Url("/ninth")), L"NewWindow3"});
    EXPECT_TRUE(Contains(fromPopup, "\"outcome\":\"cancelled\"")) << fromPopup;
    EXPECT_EQ(PagePopupsOfThisThread().size(), 8u);
    EXPECT_EQ(static_cast<int>(StandinMailboxes().size()), browsersBefore) << "no browser was made for it";
    EXPECT_FALSE(Server().Saw("/ninth"));

    ::SendMessageW(open[5].window, WM_CLOSE, 0, 0);
    const Popup next = screen.Open(screen.LoginPage(), Server().Url("/ninth"));
    EXPECT_TRUE(Contains(next.answer, "\"outcome\":\"opened\"")) << next.answer;
    EXPECT_EQ(PagePopupsOfThisThread().size(), 8u);
}

TEST_F(PageWindowsTest, AddressesThatAreNoWebPageAreCancelledAndOpenNothing) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const Popup popup = screen.Open(screen.LoginPage(), u"about:blank");
    ASSERT_NE(popup.browser, nullptr) << popup.answer;
    const std::wstring kRefused[] = {
        L"file:///C:/windows/win.ini",
        L"res://ieframe.dll/navcancl.htm",
        L"javascript:alert(document.cookie)",
        L"mk:@MSITStore:C:\\x.chm::/y.htm",
        L"C:\\windows\\system32\\calc.exe",
        L"\\\\127.0.0.1\\share\\page.html",
        L"about:settings",
    };
    const int browsersBefore = static_cast<int>(StandinMailboxes().size());
    // The same rule for the login page and for a popup's own page.
    for (HWND opener : {screen.LoginPage(), popup.browser}) {
        for (const std::wstring& address : kRefused) {
            const std::string answer =
                screen.Drive(opener, MailboxProtocol::kOpenWindow, {address, L"NewWindow3"});
            EXPECT_TRUE(Contains(answer, "\"outcome\":\"cancelled\"")) << Utf8(address) << ": " << answer;
        }
    }
    EXPECT_EQ(PagePopupsOfThisThread().size(), 1u);
    EXPECT_EQ(static_cast<int>(StandinMailboxes().size()), browsersBefore);
}

TEST_F(PageWindowsTest, APopupsOwnPopupsAreOwnedByIt) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const Popup first = screen.Open(screen.LoginPage(), Server().Url("/sign-in"));
    ASSERT_NE(first.browser, nullptr) << first.answer;
    const Popup second = screen.Open(first.browser, Server().Url("/sign-in/step-2"));
    ASSERT_NE(second.window, nullptr) << second.answer;
    EXPECT_EQ(::GetWindow(second.window, GW_OWNER), first.window);
    const std::optional<long long> firstInstance = NumberField(screen.Describe(first.browser), "instance");
    ASSERT_TRUE(firstInstance.has_value());
    EXPECT_TRUE(
        Contains(screen.Describe(second.browser), "\"opener\":" + std::to_string(*firstInstance) + ","));
    // Closing the first takes its own popup with it.
    ::SendMessageW(first.window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(second.window));
}

// --- Engines that send NewWindow2 -------------------------------------------------------------

// In a copy: the engine named by the parent opens windows; each request opens one popup, on
// the page asked for, and one that is no web page opens nothing that stays.
TEST(PageEngineChild, EachRequestOpensOnePopup) {
    if (!child_test::IsChildProcess(kChildVariable)) GTEST_SKIP() << "runs in a process of its own";
    SetUpProcess();
    ASSERT_TRUE(Standin().Registered());
    ScriptedMessageBoxes boxes;
    const std::wstring how = child_test::EnvironmentValue(kChildEngineVariable);
    {
        Screen screen;
        ASSERT_TRUE(screen.Ready());
        for (const char* path : {"/first", "/second"}) {
            const Popup popup = screen.Open(screen.LoginPage(), Server().Url(path), how.c_str());
            EXPECT_TRUE(Contains(popup.answer, "\"outcome\":\"opened\"")) << path << ": " << popup.answer;
            ASSERT_NE(popup.window, nullptr) << path;
            EXPECT_TRUE(
                Contains(screen.Describe(popup.browser), "\"url\":\"" + Utf8(Server().Url(path)) + "\""));
        }
        EXPECT_EQ(PagePopupsOfThisThread().size(), 2u) << "one popup per request";

        // Told nothing of the address before the popup is made, the launcher stops it at its
        // first navigation; told it (NewWindow3 after NewWindow2), it cancels at once.
        const std::string refused = screen.Drive(screen.LoginPage(), MailboxProtocol::kOpenWindow,
                                                 {L"file:///C:/windows/win.ini", how});
        EXPECT_TRUE(
            Contains(refused, how == L"NewWindow2" ? "\"outcome\":\"opened\"" : "\"outcome\":\"cancelled\""))
            << refused;
        EXPECT_TRUE(PumpUntil([] { return PagePopupsOfThisThread().size() == 2; }))
            << "the refused window does not stay";
    }
    EXPECT_TRUE(PagePopupsOfThisThread().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(PageEngineProcess, AnEngineThatSendsNewWindow2AloneOrWithNewWindow3OpensOnePopupPerRequest) {
    SetUpProcess();
    for (const wchar_t* how : {L"NewWindow2", L"both"}) {
        SCOPED_TRACE(Utf8(std::wstring(how)));
        EXPECT_EQ(child_test::Run(kChildVariable, child_test::OwnPath(),
                                  L"PageEngineChild.EachRequestOpensOnePopup", {{kChildEngineVariable, how}},
                                  60000),
                  std::optional<DWORD>(0))
            << "the child's own results are above";
    }
}

// --- The error page -----------------------------------------------------------------------------

// What a browser's record says about its document: whether ours was written into it.
bool ShowsErrorPage(const std::string& record) {
    return Contains(record, Utf8(std::wstring(kErrorMessage))) &&
           Contains(record, Utf8(std::wstring(kRetryButton)));
}

TEST_F(PageWindowsTest, ALoginPageThatCannotLoadShowsTheErrorPageWhoseRetryGoesBackToIt) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const std::u16string failing = kUnreachable + u"/Client/login?from=page-windows-test";
    const std::string failed = screen.Drive(screen.LoginPage(), MailboxProtocol::kNavigate, {Wide(failing)});
    EXPECT_TRUE(Contains(failed, "\"outcome\":\"error\"")) << failed;
    std::string record;
    ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(record = screen.Describe(screen.LoginPage())); }))
        << record;

    // The engine's own error page was cancelled, and ours written into the blank page.
    const std::string error = JournalEntry(record, "{\"event\":\"NavigateError\"");
    EXPECT_TRUE(Contains(error, "\"url\":\"" + Utf8(failing) + "\"")) << error;
    EXPECT_TRUE(Contains(error, "\"cancel\":-1")) << error;
    EXPECT_TRUE(Contains(record, "\"url\":\"about:blank\",\"title\":\"无法连接到服务器\"")) << record;
    EXPECT_TRUE(Contains(record, "id=\\\"retry\\\" href=\\\"" + InAttribute(failing) + "\\\"")) << record;
    EXPECT_TRUE(::IsWindowVisible(screen.FrameWindow())) << "the login screen stays as it is";
    EXPECT_EQ(CountOf(record, "\"event\":\"HTTP GET\""), 1) << "nothing is retried on its own";

    // The player presses 重试: the page goes back to the address that failed, which fails
    // again and brings the error page up again.
    const std::string retried = screen.Drive(screen.LoginPage(), MailboxProtocol::kFollowLink, {L"retry"});
    EXPECT_TRUE(Contains(retried, "\"outcome\":\"error\"")) << retried;
    ASSERT_TRUE(PumpUntil([&] {
        record = screen.Describe(screen.LoginPage());
        return CountOf(record, "\"event\":\"HTTP GET\"") == 2 && ShowsErrorPage(record) &&
               !Contains(record, "\"busy\":true");
    })) << record;
    EXPECT_EQ(CountOf(record, "\"url\":\"" + Utf8(failing) + "\",\"frame\""), 2) << "BeforeNavigate2, twice";
}

TEST_F(PageWindowsTest, AFrameThatCannotLoadChangesNothing) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const std::string answer = screen.Drive(screen.LoginPage(), MailboxProtocol::kNavigateFrame,
                                            {Wide(kUnreachable + u"/banner"), L"banner"});
    EXPECT_TRUE(Contains(answer, "\"outcome\":\"error\"")) << answer;
    PumpPending();
    const std::string record = screen.Describe(screen.LoginPage());
    EXPECT_FALSE(ShowsErrorPage(record)) << record;
    const std::string error = JournalEntry(record, "{\"event\":\"NavigateError\"");
    EXPECT_TRUE(Contains(error, "\"frame\":\"banner\"") ||
                Contains(error, "\"url\":\"" + Utf8(kUnreachable + u"/banner")))
        << error;
    EXPECT_TRUE(Contains(error, "\"cancel\":0")) << "the engine's own handling: " << error;
    EXPECT_EQ(CountOf(record, "\"call\":\"IWebBrowser2::Navigate2\""), 2)
        << "the blank page and the home page only";
}

TEST_F(PageWindowsTest, TheHandOffKeywordIsNotLookedForInTheErrorPagesAddress) {
    // A keyword that the error page's own address holds.
    const CDuiString keyword = GetConfig().GetPlayGamekeyWord();
    GetConfig().SetConfigValue(u"playGamekeyWord", u"blank");
    {
        Screen screen;
        ASSERT_TRUE(screen.Ready());
        screen.Drive(screen.LoginPage(), MailboxProtocol::kNavigate, {Wide(kUnreachable + u"/Client/login")});
        std::string record;
        EXPECT_TRUE(PumpUntil([&] { return ShowsErrorPage(record = screen.Describe(screen.LoginPage())); }))
            << record;
        EXPECT_TRUE(::IsWindowVisible(screen.LoginWindow())) << "no hand-off";
    }
    GetConfig().SetConfigValue(u"playGamekeyWord", keyword.Str());
}

TEST_F(PageWindowsTest, AGamePageThatCannotLoadShowsTheErrorPageAndRefreshRetriesIt) {
    Screen screen;
    ASSERT_TRUE(screen.Ready());
    const std::u16string failing = GameAddress(kUnreachable);
    CMircroClientPlayFrame* game = screen.HandOff(failing);
    ASSERT_NE(game, nullptr);
    std::string record;
    ASSERT_TRUE(PumpUntil([&] { return ShowsErrorPage(record = screen.Describe(screen.GamePage())); }))
        << record;
    EXPECT_TRUE(Contains(record, "id=\\\"retry\\\" href=\\\"" + InAttribute(failing) + "\\\"")) << record;

    // The title bar's refresh button tries the page that failed, not the blank page again.
    ::RedrawWindow(game->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CControlUI* refresh = game->GetPaintManager().FindControl(u"refreshbtn");
    ASSERT_NE(refresh, nullptr);
    const RECT at = refresh->GetPos();
    const LPARAM point = MAKELPARAM((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    ::SendMessageW(game->GetHWND(), WM_MOUSEMOVE, 0, point);
    ::SendMessageW(game->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, point);
    ::SendMessageW(game->GetHWND(), WM_LBUTTONUP, 0, point);
    ASSERT_TRUE(PumpUntil([&] {
        record = screen.Describe(screen.GamePage());
        return CountOf(record, "\"event\":\"HTTP GET\"") == 2 && !Contains(record, "\"busy\":true");
    })) << record;
    EXPECT_EQ(CountOf(record, "\"call\":\"IWebBrowser2::Refresh2\""), 0) << record;
    EXPECT_TRUE(ShowsErrorPage(record)) << "it failed again";
}

}  // namespace
