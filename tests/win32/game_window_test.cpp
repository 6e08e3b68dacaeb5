// The game window under Wine, with the shipped skin, settings, icon and tray menu, reached the
// way the player reaches it: the login page's browser navigates to an address with the
// hand-off keyword and the login web frame opens the game window. Its title bar buttons, its
// page title, every way of closing it, and its icon in the notification area.
//
// The browsers are stand-ins (tests/standin) registered for this process only: Wine's own
// browser has no HTML engine and never completes a page. The stand-in loads the game page from
// our loopback server (whose pages are titled "page"), keeps a document with a title, and
// records what the window asks of it. The notification area is the taskbar of the session's
// desktop (WineTray.h); a mouse message posted there at our icon's place comes back as the
// shell's callback.
//
// This program is stamped after each link with a login page that the stand-in makes itself
// (about:blank) and a service address. The login-window accessor hands out one login window
// per process, and only that one can be closed by a confirmed exit, so the tests that answer
// Yes run in a fresh process each; so do those that need another URL trailer, in a copy of
// this program with that trailer.

#include "tests/win32/ChildTestProcess.h"
#include "tests/win32/InProcessStandin.h"
#include "tests/win32/LauncherMessageLoop.h"
#include "tests/win32/LauncherTestProcess.h"
#include "tests/win32/LoopbackHttpServer.h"
#include "tests/win32/RealPointer.h"
#include "tests/win32/ScriptedMessageBoxes.h"
#include "tests/win32/ShellExecuteSpy.h"
#include "tests/win32/WideStrings.h"
#include "tests/win32/WineTray.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <exdisp.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <optional>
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

#ifndef MC_STAMPED_SERVICE
#error "the build names the stamped service address in MC_STAMPED_SERVICE"
#endif

namespace {

constexpr DWORD kWaitMs = 20000;

// As start-up creates the login window.
constexpr wchar_t kLoginTitle[] = L"Valdrenne";
constexpr DWORD kLoginStyle = 0x96C80000;
constexpr wchar_t kGameTitle[] = L"tembrel";

// What the game window's style is once it has built itself from WS_VISIBLE |
// WS_OVERLAPPEDWINDOW: no caption, no thick frame, clipped children and siblings.
constexpr DWORD kGameStyle =
    WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr SIZE kRestoredClientSize = {1286, 768};

constexpr wchar_t kExitQuestion[] = L"正在游戏是否退出？";
constexpr wchar_t kMessageCaption[] = L"提示";
constexpr UINT kTrayCallbackMessage = WM_USER + 1;
constexpr WORD kShowGameCommand = 40006;
constexpr WORD kExitGameCommand = 40007;

// The loopback server titles every page it serves so.
constexpr wchar_t kServedTitle[] = L"page";

const std::wstring kStampedService = L"" MC_STAMPED_SERVICE;

// A child process learns what to do from these; the parent sets them for the child only.
constexpr wchar_t kChildVariable[] = L"MC_GAME_TEST_CHILD";
constexpr wchar_t kChildRouteVariable[] = L"MC_GAME_TEST_ROUTE";

// --- Messages ---------------------------------------------------------------------------------

using launcher_loop::PumpPending;
using launcher_loop::PumpUntil;

// Everything posted to this thread so far has been dispatched once this returns: posted
// messages come out of the queue in order, and a marker posted now comes out last.
void PumpPosted() {
    static const HWND marker = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"GameWindowTestMarker";
        ::RegisterClassExW(&windowClass);
        return ::CreateWindowExW(0, L"GameWindowTestMarker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }();
    static const UINT kMarker = ::RegisterWindowMessageW(L"GameWindowTestMarker");
    ::PostMessageW(marker, kMarker, 0, 0);
    PumpUntil([] {
        MSG pending;
        return !::PeekMessageW(&pending, marker, kMarker, kMarker, PM_NOREMOVE);
    });
}

// --- Where the window lies ----------------------------------------------------------------------

// The tests run in a desktop that places windows as Windows does (Wine's virtual desktop
// `shell`): maximized, the game window covers the work area exactly (it has no frame that
// could reach past it); minimized, it is off the screen; restored, it is 1286 x 768 in the
// middle of the work area, where it was centred when it was made.
void ExpectPlaced(HWND window, bool maximized, bool minimized) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const auto describe = [&] {
        return testing::Message() << "at (" << rect.left << ", " << rect.top << ", " << rect.right << ", "
                                  << rect.bottom << "), work area (" << work.left << ", " << work.top << ", "
                                  << work.right << ", " << work.bottom << ")";
    };
    if (minimized) {
        const RECT screen = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        RECT overlap = {};
        EXPECT_FALSE(::IntersectRect(&overlap, &rect, &screen)) << "minimized: off the screen " << describe();
    } else if (maximized) {
        EXPECT_TRUE(::EqualRect(&rect, &work)) << "maximized: the work area " << describe();
    } else {
        EXPECT_EQ(rect.right - rect.left, kRestoredClientSize.cx) << describe();
        EXPECT_EQ(rect.bottom - rect.top, kRestoredClientSize.cy) << describe();
        EXPECT_NEAR(rect.left + rect.right, work.left + work.right, 1) << "centred " << describe();
        EXPECT_NEAR(rect.top + rect.bottom, work.top + work.bottom, 1) << "centred " << describe();
    }
}

// --- Watching the game window's messages --------------------------------------------------------

// Notes what reaches a window before its own procedure sees it (a subclass), and can act at
// chosen messages.
class MessageWatch {
public:
    explicit MessageWatch(HWND window) : m_window(window) {
        ::SetWindowSubclass(m_window, &MessageWatch::Procedure, reinterpret_cast<UINT_PTR>(this),
                            reinterpret_cast<DWORD_PTR>(this));
    }
    ~MessageWatch() {
        if (::IsWindow(m_window))
            ::RemoveWindowSubclass(m_window, &MessageWatch::Procedure, reinterpret_cast<UINT_PTR>(this));
    }
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    // The tray callbacks seen, by their mouse message.
    int Callbacks(LPARAM mouseMessage) const {
        return static_cast<int>(std::count(m_callbacks.begin(), m_callbacks.end(), mouseMessage));
    }
    WPARAM LastCallbackId() const { return m_lastCallbackId; }
    std::function<void(HMENU)> onMenuOpened;  // WM_INITMENUPOPUP
    std::function<void()> onMenuIdle;         // WM_ENTERIDLE from the menu's loop
    std::function<void()> onDestroy;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
        auto* self = reinterpret_cast<MessageWatch*>(data);
        if (message == kTrayCallbackMessage) {
            self->m_callbacks.push_back(lParam);
            self->m_lastCallbackId = wParam;
        }
        if (message == WM_INITMENUPOPUP && self->onMenuOpened)
            self->onMenuOpened(reinterpret_cast<HMENU>(wParam));
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && self->onMenuIdle) {
            // Once per menu: the loop goes idle many times.
            std::function<void()> act = std::exchange(self->onMenuIdle, nullptr);
            act();
        }
        if (message == WM_DESTROY && self->onDestroy) self->onDestroy();
        return ::DefSubclassProc(window, message, wParam, lParam);
    }

    HWND m_window;
    std::vector<LPARAM> m_callbacks;
    WPARAM m_lastCallbackId = ~WPARAM{0};
};

// --- Settings, server and browsers --------------------------------------------------------------

std::wstring ClientName() {
    return Wide(GetConfig().GetClientName().Str());
}

LoopbackHttpServer& Server() {
    static LoopbackHttpServer server;
    return server;
}

// The address the login page sends the player on to: holds the hand-off keyword.
std::u16string GameAddress(const std::string& path = "/game") {
    return Server().Url(path + "?server=1&" +
                        std::string(GetConfig().GetPlayGamekeyWord().Str().begin(),
                                    GetConfig().GetPlayGamekeyWord().Str().end()));
}

// A browser's state and its journal of calls and events, as the driver lists them.
std::string Describe(StandinMailbox& mailbox, HWND browser) {
    if (!mailbox.Send(browser, MailboxProtocol::kDescribe)) return "(no answer)";
    return PumpUntil([&] { return mailbox.Answered(); }) ? mailbox.Answer() : "(no answer)";
}

// A driver command to a browser, waited for; its JSON answer.
std::string Drive(StandinMailbox& mailbox, HWND browser, MailboxProtocol::Command command,
                  const std::vector<std::wstring>& arguments) {
    if (!mailbox.Send(browser, command, arguments)) return "(not sent)";
    return PumpUntil([&] { return mailbox.Answered(); }) ? mailbox.Answer() : "(no answer)";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The first entry of a browser's journal that begins with start, up to its closing brace.
std::optional<std::string> JournalEntry(const std::string& journal, const std::string& start) {
    const size_t begin = journal.find(start);
    if (begin == std::string::npos) return std::nullopt;
    const size_t end = journal.find('}', begin);
    return journal.substr(begin, end == std::string::npos ? std::string::npos : end - begin + 1);
}

// --- The screens --------------------------------------------------------------------------------

CWebBrowserUI* BrowserOf(WindowImplBase& window) {
    return dynamic_cast<CWebBrowserUI*>(window.GetPaintManager().FindControl(u"WebBrowser"));
}

BOOL CALLBACK CollectGameWindow(HWND window, LPARAM found) {
    wchar_t title[32] = {};
    ::GetWindowTextW(window, title, 32);
    if (std::wstring(title) == kGameTitle) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

std::vector<HWND> GameWindows() {
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectGameWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

POINT CentreOf(const RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The login screen as start-up makes it, and the game window that its page hands off to: the
// login page's browser is told to navigate to the game address, the way a link would. The
// login screen is destroyed with the scope, and the game window with it.
class GameScreen {
public:
    explicit GameScreen(CMicroClientLogin* login = new CMicroClientLogin()) : m_login(login) {
        m_loginWindow = m_login->Create(nullptr, kLoginTitle, kLoginStyle, 0, 0, 0, 0, 0, nullptr);
        if (!m_loginWindow) return;
        m_login->CenterWindow();
        ::ShowWindow(m_loginWindow, SW_SHOWNORMAL);
        CMircroClientWebFrame* frame = m_login->GetWebFrame();
        if (!frame) return;
        // The login browser is made at the frame's first layout; it is then this process's
        // newest stand-in, and the game's browser will be the next.
        if (!PumpUntil([&] { return BrowserOf(*frame) && BrowserOf(*frame)->GetWebBrowser2(); })) return;
        const std::vector<HWND> browsers = StandinMailboxes();
        if (browsers.empty()) return;
        m_handOff = Drive(m_mailbox, browsers.back(), MailboxProtocol::kNavigate, {Wide(GameAddress())});
        m_game = frame->GetPlayFrame();
        if (!m_game) return;
        m_gameWindow = m_game->GetHWND();
        if (!PumpUntil([&] { return Browser() && Browser()->GetWebBrowser2(); })) return;
        m_gameBrowser = StandinMailboxes().back();
        ::RedrawWindow(m_gameWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    ~GameScreen() {
        if (::IsWindow(m_loginWindow)) ::DestroyWindow(m_loginWindow);
        PumpPending();
    }
    GameScreen(const GameScreen&) = delete;
    GameScreen& operator=(const GameScreen&) = delete;

    // Everything came up: the hand-off happened and the game's browser exists.
    bool Ready() const { return m_gameBrowser != nullptr && Alive(); }
    const std::string& HandOffAnswer() const { return m_handOff; }

    bool Alive() const { return ::IsWindow(m_gameWindow) != FALSE; }
    HWND Window() const { return m_gameWindow; }
    HWND LoginWindow() const { return m_loginWindow; }
    bool LoginAlive() const { return ::IsWindow(m_loginWindow) != FALSE; }
    // Only while the window lives: the object goes with it.
    CMircroClientPlayFrame& Game() const { return *m_game; }
    CWebBrowserUI* Browser() const { return Alive() ? BrowserOf(*m_game) : nullptr; }
    CControlUI* Control(const char16_t* name) const {
        return Alive() ? m_game->GetPaintManager().FindControl(name) : nullptr;
    }
    std::wstring Title() const {
        CControlUI* label = Control(u"titelLabel");
        return label ? Wide(label->GetText().Str()) : L"(no label)";
    }

    // The game page's stand-in, for driver commands.
    HWND GameBrowser() const { return m_gameBrowser; }
    StandinMailbox& Mailbox() { return m_mailbox; }
    std::string DescribeBrowser() { return Describe(m_mailbox, m_gameBrowser); }

    // Lays the tree out for the window's present size, as the next paint would.
    void Repaint() const { ::RedrawWindow(m_gameWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

    // A click on a control as the mouse makes it; false when the control is not there.
    bool Click(const char16_t* name) const {
        Repaint();
        CControlUI* control = Control(name);
        if (!control || !control->IsVisible() || ::IsRectEmpty(&control->GetPos())) return false;
        const POINT at = CentreOf(control->GetPos());
        const LPARAM point = MAKELPARAM(at.x, at.y);
        ::SendMessageW(m_gameWindow, WM_MOUSEMOVE, 0, point);
        ::SendMessageW(m_gameWindow, WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::SendMessageW(m_gameWindow, WM_LBUTTONUP, 0, point);
        return true;
    }

private:
    CMicroClientLogin* m_login;
    HWND m_loginWindow = nullptr;
    StandinMailbox m_mailbox;
    std::string m_handOff;
    CMircroClientPlayFrame* m_game = nullptr;
    HWND m_gameWindow = nullptr;
    HWND m_gameBrowser = nullptr;
};

bool Visible(CControlUI* control) {
    return control && control->IsVisible();
}

// --- The notification area ----------------------------------------------------------------------

// The tray icons whose tip is this process's client name. Other test programs show game
// windows of their own meanwhile; each process gives itself a client name of its own, so that
// its icons are the ones with its name.
std::vector<WineTray::Icon> OurIcons() {
    std::vector<WineTray::Icon> ours;
    for (const WineTray::Icon& icon : WineTray::Icons()) {
        if (icon.tip == ClientName()) ours.push_back(icon);
    }
    return ours;
}

// Our one icon, once the shell shows it.
std::optional<WineTray::Icon> WaitForOurIcon() {
    std::vector<WineTray::Icon> ours;
    if (!PumpUntil([&] { return (ours = OurIcons()).size() == 1; })) {
        ADD_FAILURE() << ours.size() << " icons with our tip " << testing::PrintToString(ClientName()) << "; "
                      << testing::PrintToString(WineTray::Describe());
        return std::nullopt;
    }
    return ours[0];
}

// --- Child processes ----------------------------------------------------------------------------

bool IsChildProcess() {
    return child_test::IsChildProcess(kChildVariable);
}

std::optional<DWORD> RunChild(const std::wstring& program, const std::wstring& filter,
                              const child_test::Variables& variables) {
    return child_test::Run(kChildVariable, program, filter, variables, 3 * kWaitMs);
}

using child_test::EnvironmentValue;
using child_test::OwnFolder;
using child_test::OwnPath;

// A copy of this program beside it whose URL trailer holds text instead of the stamped
// addresses; deleted with the object.
class ProgramCopy {
public:
    explicit ProgramCopy(const std::string& trailerText) {
        const std::optional<uint32_t> offset = GetTrailerOffset();
        if (!offset) return;
        const std::wstring copy = OwnFolder() + L"game_window_test_copy_" +
                                  std::to_wstring(::GetCurrentProcessId()) + L"_" +
                                  std::to_wstring(++s_copies) + L".exe";
        if (!::CopyFileW(OwnPath().c_str(), copy.c_str(), FALSE)) return;
        m_path = copy;
        UniqueFileHandle file(::CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return;
        const std::string trailer = trailerText + '\0';
        DWORD written = 0;
        LARGE_INTEGER at = {};
        at.QuadPart = *offset;
        m_ready =
            ::SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN) &&
            ::WriteFile(file.Get(), trailer.data(), static_cast<DWORD>(trailer.size()), &written, nullptr) &&
            ::SetEndOfFile(file.Get());
    }
    ~ProgramCopy() {
        if (!m_path.empty()) ::DeleteFileW(m_path.c_str());
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool Ready() const { return m_ready; }
    const std::wstring& Path() const { return m_path; }

private:
    static inline int s_copies = 0;
    std::wstring m_path;
    bool m_ready = false;
};

// --- The handler for web addresses --------------------------------------------------------------

// Makes url_open_recorder.exe the prefix's open command for http and https addresses for the
// length of a scope; it appends each address it is given to a file. Wine reads protocol
// handlers from the machine's classes only (a per-user entry goes unseen), so that is where
// the entry goes, and what was there before is put back.
class RecordingWebHandler {
public:
    RecordingWebHandler() {
        m_output = OwnFolder() + L"opened_addresses_" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
        ::DeleteFileW(m_output.c_str());
        const std::wstring command =
            L"\"" + OwnFolder() + L"" MC_URL_RECORDER L"\" \"" + m_output + L"\" \"%1\"";
        for (const wchar_t* scheme : {L"http", L"https"}) {
            Entry entry;
            entry.key = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
            UniqueRegistryKey key;
            if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, entry.key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                  nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
                continue;
            wchar_t previous[1024] = {};
            DWORD size = sizeof(previous) - sizeof(wchar_t);
            DWORD type = 0;
            if (::RegQueryValueExW(key.Get(), nullptr, nullptr, &type, reinterpret_cast<BYTE*>(previous),
                                   &size) == ERROR_SUCCESS &&
                (type == REG_SZ || type == REG_EXPAND_SZ)) {
                entry.previous = previous;
                entry.previousType = type;
            }
            m_set = ::RegSetValueExW(
                        key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            m_entries.push_back(entry);
        }
    }
    ~RecordingWebHandler() {
        for (const Entry& entry : m_entries) {
            UniqueRegistryKey key;
            if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, entry.key.c_str(), 0, KEY_WRITE, key.Receive()) !=
                ERROR_SUCCESS)
                continue;
            if (entry.previousType) {
                ::RegSetValueExW(key.Get(), nullptr, 0, entry.previousType,
                                 reinterpret_cast<const BYTE*>(entry.previous.c_str()),
                                 static_cast<DWORD>((entry.previous.size() + 1) * sizeof(wchar_t)));
            } else {
                ::RegDeleteValueW(key.Get(), nullptr);
            }
        }
        ::DeleteFileW(m_output.c_str());
    }
    RecordingWebHandler(const RecordingWebHandler&) = delete;
    RecordingWebHandler& operator=(const RecordingWebHandler&) = delete;

    bool Installed() const { return m_set && m_entries.size() == 2; }

    // The addresses the handler has been given so far, in order.
    std::vector<std::wstring> Opened() const {
        std::vector<std::wstring> lines;
        UniqueFileHandle file(::CreateFileW(m_output.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return lines;
        std::wstring text;
        wchar_t buffer[512];
        DWORD read = 0;
        while (::ReadFile(file.Get(), buffer, sizeof(buffer), &read, nullptr) && read > 0)
            text.append(buffer, read / sizeof(wchar_t));
        size_t start = 0;
        for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

private:
    struct Entry {
        std::wstring key;
        std::wstring previous;
        DWORD previousType = 0;
    };
    std::wstring m_output;
    std::vector<Entry> m_entries;
    bool m_set = false;
};

// --- The fixture --------------------------------------------------------------------------------

void SetUpProcess() {
    SetUpLauncherTestProcess(L"\u6E38\u620F");
    ASSERT_TRUE(Server().IsListening());
}

InProcessStandin& Standin() {
    static InProcessStandin standin;
    return standin;
}

class GameWindowTest : public testing::Test {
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
        EXPECT_TRUE(GameWindows().empty()) << "a game window outlived its login screen";
    }

    ScriptedMessageBoxes m_boxes;
};

// What the boxes said, for failure messages.
std::wstring Describe(const ScriptedMessageBoxes& boxes) {
    std::wstring text;
    for (const ScriptedMessageBoxes::Box& box : boxes.Boxes())
        text += L"[" + box.caption + L"] " + box.text + L"\n";
    return text;
}

void ExpectExitQuestion(const ScriptedMessageBoxes::Box& box, HWND gameWindow) {
    EXPECT_EQ(box.text, kExitQuestion);
    EXPECT_EQ(box.caption, kMessageCaption);
    EXPECT_EQ(box.owner, gameWindow) << "owned by the game window";
    EXPECT_TRUE(box.hasYes);
    EXPECT_TRUE(box.hasNo);
    EXPECT_FALSE(box.hasOk);
    EXPECT_FALSE(box.hasCancel);
    EXPECT_EQ(box.icon, ::LoadIconW(nullptr, IDI_INFORMATION)) << "MB_ICONINFORMATION";
}

// --- After the hand-off -------------------------------------------------------------------------

TEST_F(GameWindowTest, AfterTheHandOffItIsTheMaximizedTembrelWindowOnItsPage) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    EXPECT_TRUE(Contains(screen.HandOffAnswer(), "\"outcome\":\"cancelled\"")) << screen.HandOffAnswer();
    const HWND window = screen.Window();

    // A top-level window of its own, so it has a taskbar button with its text.
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, kGameTitle);
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"tembrel");
    EXPECT_EQ(::GetWindow(window, GW_OWNER), nullptr);
    EXPECT_EQ(::GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(::IsZoomed(window));
    ExpectPlaced(window, true, false);
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongW(window, GWL_STYLE)) & ~static_cast<DWORD>(WS_MAXIMIZE),
              kGameStyle);

    // Its restored size: the skin draws the whole window, so the window is all client area.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    ASSERT_TRUE(::GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.rcNormalPosition.right - placement.rcNormalPosition.left, kRestoredClientSize.cx);
    EXPECT_EQ(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top, kRestoredClientSize.cy);

    // Maximized, the restore button shows.
    EXPECT_TRUE(Visible(screen.Control(u"restorebtn")));
    EXPECT_FALSE(Visible(screen.Control(u"maxbtn")));

    CWebBrowserUI* browser = screen.Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetHomePage().Str(), GameAddress());
    EXPECT_TRUE(browser->IsVisible());
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), static_cast<CWebBrowserEventHandler*>(&screen.Game()));

    // The page loads and its title goes into the title bar, not onto the taskbar.
    EXPECT_TRUE(PumpUntil([&] { return screen.Title() == kServedTitle; })) << "title: " << screen.Title();
    ::GetWindowTextW(window, text, 64);
    EXPECT_STREQ(text, kGameTitle);

    // One icon in the notification area, and it carries the client name.
    EXPECT_TRUE(WaitForOurIcon());
    // Its taskbar button shows the program's icon, at both sizes.
    EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(::SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
}

TEST_F(GameWindowTest, ItsLogoIsTheProgramIconBlendedOverTheTitleBar) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    CControlUI* logo = screen.Control(u"logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetBkImage().Str(), u"Logo.png");
    const TImageInfo* image = screen.Game().GetPaintManager().GetImage(u"Logo.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nX, ::GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(image->nY, ::GetSystemMetrics(SM_CYSMICON));
    EXPECT_TRUE(image->alphaChannel) << "the icon's transparent parts must not be painted";

    // Where the icon is transparent the title bar shows through, as it does beside the logo.
    ASSERT_EQ(image->bitmap.Bits()[0] >> 24, 0u) << "the emblem leaves its corner clear";
    screen.Repaint();
    const RECT at = logo->GetPos();
    COLORREF corner = 0;
    COLORREF besideLogo = 0;
    {
        const WindowDc dc(screen.Window());
        corner = ::GetPixel(dc.Get(), at.left, at.top);
        besideLogo = ::GetPixel(dc.Get(), at.left - 1, at.top);
    }
    EXPECT_NE(corner, RGB(0, 0, 0)) << "a transparent pixel drawn opaque is black";
    EXPECT_NEAR(GetBValue(corner), GetBValue(besideLogo), 16);
    EXPECT_NEAR(GetGValue(corner), GetGValue(besideLogo), 16);
    EXPECT_NEAR(GetRValue(corner), GetRValue(besideLogo), 16);
}

// --- The title bar buttons ----------------------------------------------------------------------

TEST_F(GameWindowTest, TheMaximizeRestoreAndMinimizeButtonsMoveTheWindow) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    struct Step {
        const char* what;
        std::function<bool(GameScreen&)> act;
        bool maxShown;
        bool restoreShown;
        bool maximized;
        bool minimized = false;
    };
    const auto click = [](const char16_t* name) { return [name](GameScreen& s) { return s.Click(name); }; };
    const auto system = [](WPARAM command) {
        return [command](GameScreen& s) {
            // As the taskbar button's window menu asks for it.
            ::SendMessageW(s.Window(), WM_SYSCOMMAND, command, 0);
            return true;
        };
    };
    const Step steps[] = {
        {"restorebtn while maximized", click(u"restorebtn"), true, false, false},
        {"maxbtn while restored", click(u"maxbtn"), false, true, true},
        {"the system restores", system(SC_RESTORE), false, true, false},
        {"restorebtn while already restored", click(u"restorebtn"), true, false, false},
        {"the system maximizes", system(SC_MAXIMIZE), true, false, true},
        {"maxbtn while already maximized", click(u"maxbtn"), false, true, true},
        // Minimized, not hidden; the pair stays as it was.
        {"minbtn", click(u"minbtn"), false, true, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act(screen)) << "the button to click is not there";
        PumpPending();
        EXPECT_EQ(Visible(screen.Control(u"maxbtn")), step.maxShown);
        EXPECT_EQ(Visible(screen.Control(u"restorebtn")), step.restoreShown);
        EXPECT_EQ(::IsIconic(screen.Window()) != FALSE, step.minimized);
        if (!step.minimized) {
            EXPECT_EQ(::IsZoomed(screen.Window()) != FALSE, step.maximized);
        }
        ExpectPlaced(screen.Window(), step.maximized, step.minimized);
        EXPECT_TRUE(::IsWindowVisible(screen.Window()));
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(GameWindowTest, RefreshbtnReloadsThePageCompletely) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    ASSERT_TRUE(PumpUntil([&] { return screen.Title() == kServedTitle; }));
    EXPECT_FALSE(Contains(screen.DescribeBrowser(), "\"call\":\"IWebBrowser2::Refresh2\""));
    ASSERT_TRUE(screen.Click(u"refreshbtn"));
    const std::string journal = screen.DescribeBrowser();
    const std::optional<std::string> refresh = JournalEntry(journal, "{\"call\":\"IWebBrowser2::Refresh2\",");
    ASSERT_TRUE(refresh) << journal;
    // REFRESH_COMPLETELY, as a 32-bit integer variant (VT_I4 is 3 as well).
    EXPECT_TRUE(Contains(*refresh, "\"levelType\":3,")) << *refresh;
    EXPECT_TRUE(Contains(*refresh, "\"level\":3}")) << *refresh;
    EXPECT_EQ(journal.find("{\"call\":\"IWebBrowser2::Refresh2\",", journal.find(*refresh) + 1),
              std::string::npos)
        << "one refresh for one click";
}

// --- The page title -----------------------------------------------------------------------------

// The top-level document's title, changed without telling anybody: what a page script does
// before a frame navigates.
void PutTitleQuietly(IWebBrowser2* browser, const std::u16string& title) {
    Microsoft::WRL::ComPtr<IDispatch> document;
    ASSERT_TRUE(SUCCEEDED(browser->get_Document(&document)) && document);
    Microsoft::WRL::ComPtr<IHTMLDocument2> html;
    ASSERT_TRUE(SUCCEEDED(document.As(&html)));
    const UniqueBstr text(title);
    ASSERT_TRUE(SUCCEEDED(html->put_title(text.Get())));
}

TEST_F(GameWindowTest, TheTitleLabelShowsTheTopLevelPagesTitle) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    ASSERT_TRUE(PumpUntil([&] { return screen.Title() == kServedTitle; })) << screen.Title();

    struct Step {
        const char* what;
        std::function<void(GameScreen&)> act;
        std::wstring shown;
    };
    const auto pageTitle = [](const wchar_t* title) {
        return [title](GameScreen& s) {
            const std::string answer =
                Drive(s.Mailbox(), s.GameBrowser(), MailboxProtocol::kSetTitle, {title});
            EXPECT_FALSE(Contains(answer, "no answer")) << answer;
        };
    };
    const Step steps[] = {
        {"the page names itself", pageTitle(L"Valdrenne \u2014 Realm of Embers"),
         L"Valdrenne \u2014 Realm of Embers"},
        {"a page without a title keeps the last one", pageTitle(L""), L"Valdrenne \u2014 Realm of Embers"},
        {"Chinese", pageTitle(L"\u6E38\u620F\u5927\u5385"), L"\u6E38\u620F\u5927\u5385"},
        // The frame's own page is titled "page"; what shows is the top-level title, read anew.
        {"a frame navigates",
         [](GameScreen& s) {
             PutTitleQuietly(s.Browser()->GetWebBrowser2(), u"Battle of the Ash Fields");
             const std::string answer = Drive(s.Mailbox(), s.GameBrowser(), MailboxProtocol::kNavigateFrame,
                                              {Wide(Server().Url("/frame")), L"chat"});
             EXPECT_TRUE(Contains(answer, "\"outcome\":\"complete\"")) << answer;
         },
         L"Battle of the Ash Fields"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(screen);
        PumpPending();
        EXPECT_EQ(screen.Title(), step.shown);
        wchar_t text[64] = {};
        ::GetWindowTextW(screen.Window(), text, 64);
        EXPECT_STREQ(text, kGameTitle) << "the taskbar text stays";
    }
}

// --- Leaving the game ---------------------------------------------------------------------------

// Every way the player can ask to close the game window.
struct CloseRoute {
    const char* name;
    std::function<void(GameScreen&)> ask;
};

const CloseRoute kCloseRoutes[] = {
    {"closebtn", [](GameScreen& s) { EXPECT_TRUE(s.Click(u"closebtn")); }},
    {"WM_CLOSE",
     [](GameScreen& s) { EXPECT_EQ(::SendMessageW(s.Window(), WM_CLOSE, 0, 0), 1) << "answered with 1"; }},
    // The system's close command, as Alt+F4 or the taskbar's window menu give it.
    {"SC_CLOSE", [](GameScreen& s) { ::SendMessageW(s.Window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    {"Alt+F4",
     [](GameScreen& s) {
         constexpr LPARAM kAltDown = 1 << 29;
         ::PostMessageW(s.Window(), WM_SYSKEYDOWN, VK_F4, kAltDown | 1);
         ::PostMessageW(s.Window(), WM_SYSKEYUP, VK_F4, kAltDown | 0xC0000001);
         PumpPosted();
     }},
    // The tray menu's "退出游戏".
    {"tray exit",
     [](GameScreen& s) {
         ::PostMessageW(s.Window(), WM_COMMAND, MAKEWPARAM(kExitGameCommand, 0), 0);
         PumpPosted();
     }},
};

std::wstring RouteName(const CloseRoute& route) {
    return std::wstring(route.name, route.name + std::char_traits<char>::length(route.name));
}

const CloseRoute* FindRoute(const std::wstring& name) {
    for (const CloseRoute& route : kCloseRoutes) {
        if (RouteName(route) == name) return &route;
    }
    return nullptr;
}

TEST_F(GameWindowTest, EveryCloseRequestAsksAndNoLeavesEverythingAsItWas) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    ASSERT_TRUE(PumpUntil([&] { return screen.Title() == kServedTitle; }));
    for (const CloseRoute& route : kCloseRoutes) {
        SCOPED_TRACE(route.name);
        const size_t boxesBefore = m_boxes.Boxes().size();
        m_boxes.ThenPress(IDNO);
        route.ask(screen);
        PumpPending();
        ASSERT_EQ(m_boxes.Boxes().size(), boxesBefore + 1) << "one question";
        ExpectExitQuestion(m_boxes.Boxes().back(), screen.Window());

        // A close the answer would have caused is posted; it would be handled by now.
        PumpPosted();
        EXPECT_TRUE(screen.Alive());
        EXPECT_TRUE(::IsWindowVisible(screen.Window()));
        EXPECT_TRUE(::IsZoomed(screen.Window()));
        EXPECT_TRUE(screen.LoginAlive());
        EXPECT_TRUE(launcher_loop::quitCodes.empty());
        EXPECT_EQ(screen.Title(), kServedTitle) << "the game goes on";
    }
}

TEST_F(GameWindowTest, ReturnAndEscapeDoNothing) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    // Typed into the title bar and into the game page.
    HWND page = screen.Window();
    while (HWND child = ::GetWindow(page, GW_CHILD)) page = child;
    for (HWND target : {screen.Window(), page}) {
        for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
            ::PostMessageW(target, WM_KEYDOWN, key, 1);
            ::PostMessageW(target, WM_KEYUP, key, 0xC0000001);
        }
        PumpPosted();
    }
    PumpPosted();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "not even a question";
    EXPECT_TRUE(screen.Alive());
    EXPECT_TRUE(::IsZoomed(screen.Window()));
    EXPECT_TRUE(screen.LoginAlive());
}

// --- The customer-service button ----------------------------------------------------------------

TEST_F(GameWindowTest, KefubtnOpensPieceOneInTheDefaultBrowser) {
    RecordingWebHandler handler;
    ASSERT_TRUE(handler.Installed());
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    ShellExecuteSpy shell;
    ASSERT_TRUE(shell.Installed());
    ASSERT_TRUE(screen.Click(u"kefubtn"));

    ASSERT_EQ(shell.Calls().size(), 1u);
    const ShellExecuteSpy::Call& call = shell.Calls()[0];
    EXPECT_EQ(call.owner, nullptr);
    EXPECT_EQ(call.verb, L"open");
    EXPECT_EQ(call.file, kStampedService);
    EXPECT_FALSE(call.hasParameters);
    EXPECT_FALSE(call.hasDirectory);
    EXPECT_EQ(call.show, SW_SHOW);
    // The system hands the address to the prefix's browser, outside the game window.
    EXPECT_TRUE(PumpUntil([&] { return !handler.Opened().empty(); }));
    EXPECT_EQ(handler.Opened(), std::vector<std::wstring>{kStampedService});
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_TRUE(::IsZoomed(screen.Window()));
}

// --- The notification area ----------------------------------------------------------------------

using TrayTest = GameWindowTest;

TEST_F(TrayTest, TheIconComesAndGoesWithTheGameWindow) {
    ASSERT_TRUE(OurIcons().empty());
    {
        GameScreen screen;
        ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
        const std::optional<WineTray::Icon> ours = WaitForOurIcon();
        ASSERT_TRUE(ours);
        // The icon answers to the game window: a mouse message over it comes back there, with
        // the icon's id 0 and the mouse message itself.
        MessageWatch watch(screen.Window());
        WineTray::Post(*ours, WM_MOUSEMOVE);
        EXPECT_TRUE(PumpUntil([&] { return watch.Callbacks(WM_MOUSEMOVE) == 1; }));
        EXPECT_EQ(watch.LastCallbackId(), 0u);
    }
    // Ending the login screen takes the game window, and the icon with it.
    EXPECT_TRUE(PumpUntil([&] { return OurIcons().empty(); }));
}

TEST_F(TrayTest, AfterAShellRestartTheIconComesBackOnce) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    ASSERT_TRUE(WaitForOurIcon());
    MessageWatch watch(screen.Window());
    const UINT taskbarCreated = ::RegisterWindowMessageW(L"TaskbarCreated");
    // A shell that dies takes every icon with it; the one that comes up says so to every
    // top-level window. The second time the shell still shows our icon.
    for (const bool shellLostIt : {true, false}) {
        SCOPED_TRACE(shellLostIt ? "the icon was lost" : "the icon is still shown");
        if (shellLostIt) {
            NOTIFYICONDATAW gone = {};
            gone.cbSize = sizeof(gone);
            gone.hWnd = screen.Window();
            gone.uID = 0;
            ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
            ASSERT_TRUE(PumpUntil([] { return OurIcons().empty(); }));
        }
        ::SendMessageW(screen.Window(), taskbarCreated, 0, 0);
        const std::vector<WineTray::Icon> ours = OurIcons();
        ASSERT_EQ(ours.size(), 1u) << "one icon with our client name, not none, not two";
        // It is the game window's icon again: its clicks come back there.
        const int seen = watch.Callbacks(WM_LBUTTONDOWN);
        WineTray::Post(ours[0], WM_LBUTTONDOWN);
        EXPECT_TRUE(PumpUntil([&] { return watch.Callbacks(WM_LBUTTONDOWN) == seen + 1; }));
        EXPECT_EQ(watch.LastCallbackId(), 0u);
    }
    EXPECT_TRUE(screen.Alive());
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(TrayTest, ALeftClickOrDoubleClickShowsTheWindowOnlyWhenItIsHidden) {
    struct Case {
        const char* state;
        int showCommand;  // how the window is left before the click
        bool visibleAfter;
        bool minimizedAfter;
        bool maximizedAfter;
    };
    const Case cases[] = {
        {"hidden from outside", SW_HIDE, true, false, true},
        {"minimized", SW_MINIMIZE, true, true, false},
        {"maximized", SW_SHOWMAXIMIZED, true, false, true},
        {"restored", SW_RESTORE, true, false, false},
    };
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    MessageWatch watch(screen.Window());
    const std::optional<WineTray::Icon> ours = WaitForOurIcon();
    ASSERT_TRUE(ours) << "no tray icon with our client name";
    for (UINT click : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << c.state << (click == WM_LBUTTONDOWN ? ", click" : ", double-click"));
            if (c.showCommand == SW_HIDE) {
                ::ShowWindow(screen.Window(), SW_SHOWMAXIMIZED);
            }
            ::ShowWindow(screen.Window(), c.showCommand);
            const int seen = watch.Callbacks(static_cast<LPARAM>(click));
            WineTray::Post(*ours, click);
            ASSERT_TRUE(PumpUntil([&] { return watch.Callbacks(static_cast<LPARAM>(click)) == seen + 1; }));
            EXPECT_EQ(::IsWindowVisible(screen.Window()) != FALSE, c.visibleAfter);
            EXPECT_EQ(::IsIconic(screen.Window()) != FALSE, c.minimizedAfter);
            EXPECT_EQ(::IsZoomed(screen.Window()) != FALSE, c.maximizedAfter);
            ExpectPlaced(screen.Window(), c.maximizedAfter, c.minimizedAfter);
        }
    }
    // Other mouse messages over the icon do nothing, even to a hidden window.
    ::ShowWindow(screen.Window(), SW_HIDE);
    for (UINT other : {WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}) {
        const int seen = watch.Callbacks(static_cast<LPARAM>(other));
        WineTray::Post(*ours, other);
        ASSERT_TRUE(PumpUntil([&] { return watch.Callbacks(static_cast<LPARAM>(other)) == seen + 1; }));
        EXPECT_FALSE(::IsWindowVisible(screen.Window())) << "mouse message " << other;
    }
    // The shell is answered 1 for every callback, and the base never sees one.
    EXPECT_EQ(::SendMessageW(screen.Window(), kTrayCallbackMessage, 0, WM_MOUSEMOVE), 1);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// The entries of a menu: command id and text.
std::vector<std::pair<UINT, std::wstring>> EntriesOf(HMENU menu) {
    std::vector<std::pair<UINT, std::wstring>> entries;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        entries.emplace_back(::GetMenuItemID(menu, i), text);
    }
    return entries;
}

TEST_F(TrayTest, ARightClickOpensTheTwoEntryMenuAtTheCursor) {
    GameScreen screen;
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    MessageWatch watch(screen.Window());
    const std::optional<WineTray::Icon> ours = WaitForOurIcon();
    ASSERT_TRUE(ours) << "no tray icon with our client name";

    // Each entry chosen the way the player would: down the menu with the arrow key, then Return.
    struct Case {
        const char* what;
        int downPresses;  // 0: the menu is closed without a choice
        bool hiddenBefore;
        bool asks;
        bool visibleAfter;
    };
    const Case cases[] = {
        {"closed without a choice", 0, true, false, false},
        {"显示游戏界面 on a hidden window", 1, true, false, true},
        {"显示游戏界面 on a visible window", 1, false, false, true},
        {"退出游戏", 2, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::ShowWindow(screen.Window(), c.hiddenBefore ? SW_HIDE : SW_SHOWMAXIMIZED);
        constexpr POINT kCursor = {400, 300};
        ASSERT_TRUE(real_pointer::MoveTo(kCursor, [](const auto& done) { return PumpUntil(done); }));
        std::vector<std::pair<UINT, std::wstring>> entries;
        RECT menuPlace = {};
        watch.onMenuOpened = [&](HMENU menu) { entries = EntriesOf(menu); };
        watch.onMenuIdle = [&, presses = c.downPresses] {
            HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
            ::GetWindowRect(menuWindow, &menuPlace);
            if (presses == 0) {
                ::EndMenu();
                return;
            }
            for (int i = 0; i < presses; ++i) ::PostMessageW(menuWindow, WM_KEYDOWN, VK_DOWN, 0);
            ::PostMessageW(menuWindow, WM_KEYDOWN, VK_RETURN, 0);
        };
        const size_t boxesBefore = m_boxes.Boxes().size();
        if (c.asks) m_boxes.ThenPress(IDNO);
        const int seen = watch.Callbacks(WM_RBUTTONDOWN);
        WineTray::Post(*ours, WM_RBUTTONDOWN);
        ASSERT_TRUE(PumpUntil([&] { return watch.Callbacks(WM_RBUTTONDOWN) == seen + 1; }));
        // The chosen entry arrives as a posted command after the menu has closed.
        PumpPosted();

        const std::vector<std::pair<UINT, std::wstring>> expected = {{kShowGameCommand, L"显示游戏界面"},
                                                                     {kExitGameCommand, L"退出游戏"}};
        EXPECT_EQ(entries, expected);
        EXPECT_EQ(menuPlace.left, kCursor.x) << "the menu's corner is at the cursor";
        EXPECT_EQ(menuPlace.top, kCursor.y);
        EXPECT_EQ(m_boxes.Boxes().size(), boxesBefore + (c.asks ? 1 : 0));
        if (c.asks && m_boxes.Boxes().size() > boxesBefore) {
            ExpectExitQuestion(m_boxes.Boxes().back(), screen.Window());
        }
        EXPECT_EQ(::IsWindowVisible(screen.Window()) != FALSE, c.visibleAfter);
        EXPECT_TRUE(screen.Alive());
        EXPECT_TRUE(screen.LoginAlive());
    }
}

// --- In a process of their own ------------------------------------------------------------------

// In a copy: the login screen through the accessor, as start-up makes it, handed off to the
// game; the player asks to leave by the route the parent names and answers Yes.
TEST(GameChild, YesEndsTheGame) {
    if (!IsChildProcess()) GTEST_SKIP() << "runs in a process of its own";
    SetUpProcess();
    InProcessStandin standin;
    ASSERT_TRUE(standin.Registered());
    const CloseRoute* route = FindRoute(EnvironmentValue(kChildRouteVariable));
    ASSERT_NE(route, nullptr);
    ScriptedMessageBoxes boxes;
    HWND gameWindow = nullptr;
    {
        GameScreen screen(GetLoginWindow());
        ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
        gameWindow = screen.Window();
        ASSERT_TRUE(WaitForOurIcon());

        boxes.ThenPress(IDYES);
        route->ask(screen);
        // The login window closes from the message loop; a request that comes before that
        // asks nothing more, so that no question is open when the windows go.
        if (::IsWindow(gameWindow)) {
            EXPECT_EQ(::SendMessageW(gameWindow, WM_CLOSE, 0, 0), 1);
        }
        EXPECT_TRUE(PumpUntil([&] { return !launcher_loop::quitCodes.empty(); }))
            << "the message loop would go on";
        ASSERT_EQ(boxes.Boxes().size(), 1u) << Describe(boxes);
        ExpectExitQuestion(boxes.Boxes()[0], gameWindow);
        EXPECT_FALSE(screen.LoginAlive());
    }
    EXPECT_FALSE(::IsWindow(gameWindow));
    EXPECT_EQ(launcher_loop::quitCodes, std::vector<WPARAM>{0});
    EXPECT_EQ(GetLoginWindow(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return OurIcons().empty(); })) << "no icon is left behind";

    // A game window still asking after the login window has gone has nothing to close: Yes
    // then does nothing at all.
    auto* late = new CMircroClientPlayFrame();
    late->SetGameUrl(GameAddress());
    ASSERT_NE(late->Create(nullptr, kGameTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0, nullptr),
              nullptr);
    const HWND lateWindow = late->GetHWND();
    boxes.ThenPress(IDYES);
    EXPECT_EQ(::SendMessageW(lateWindow, WM_CLOSE, 0, 0), 1);
    PumpPending();
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(::IsWindow(lateWindow));
    ::DestroyWindow(lateWindow);
    PumpPending();
}

TEST(GameProcess, YesEndsTheGameWhicheverWayThePlayerAsked) {
    SetUpProcess();
    for (const CloseRoute& route : kCloseRoutes) {
        SCOPED_TRACE(route.name);
        EXPECT_EQ(RunChild(OwnPath(), L"GameChild.YesEndsTheGame", {{kChildRouteVariable, RouteName(route)}}),
                  std::optional<DWORD>(0))
            << "the child's own results are above";
    }
}

// In a copy: while the exit question of the close button is open, the player asks again from
// the tray menu and answers that second question Yes. The first must neither end the program
// from under itself nor touch the windows the exit destroys: it is answered for the player and
// goes, and the login screen (with the game window) goes only after it.
TEST(GameChild, AQuestionLeftOpenWhenAnotherIsAnsweredYesDoesNothing) {
    if (!IsChildProcess()) GTEST_SKIP() << "runs in a process of its own";
    SetUpProcess();
    InProcessStandin standin;
    ASSERT_TRUE(standin.Registered());
    ScriptedMessageBoxes boxes;
    GameScreen screen(GetLoginWindow());
    ASSERT_TRUE(screen.Ready()) << screen.HandOffAnswer();
    const HWND gameWindow = screen.Window();
    const HWND loginWindow = screen.LoginWindow();

    // The first question stays open; inside its loop the tray menu's exit asks again.
    boxes.Then([&](const ScriptedMessageBoxes::Box&) {
        ::PostMessageW(gameWindow, WM_COMMAND, MAKEWPARAM(kExitGameCommand, 0), 0);
    });
    boxes.ThenPress(IDYES);
    ASSERT_TRUE(screen.Click(u"closebtn"));
    EXPECT_TRUE(PumpUntil([&] { return !launcher_loop::quitCodes.empty(); })) << "the program would not end";
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const ScriptedMessageBoxes::Box& box : boxes.Boxes()) {
        ExpectExitQuestion(box, gameWindow);
        EXPECT_NE(boxes.DestructionOrder(box.window), -1);
        EXPECT_LT(boxes.DestructionOrder(box.window), boxes.DestructionOrder(loginWindow))
            << "a question was still open when the exit destroyed its window";
    }
    EXPECT_FALSE(screen.LoginAlive());
    EXPECT_FALSE(::IsWindow(gameWindow));
    EXPECT_EQ(launcher_loop::quitCodes, std::vector<WPARAM>{0});
}

TEST(GameProcess, AQuestionLeftOpenWhenAnotherIsAnsweredYesDoesNothing) {
    SetUpProcess();
    EXPECT_EQ(RunChild(OwnPath(), L"GameChild.AQuestionLeftOpenWhenAnotherIsAnsweredYesDoesNothing", {}),
              std::optional<DWORD>(0))
        << "the child's own results are above";
}

// In a copy with the trailer the parent wrote: the service button opens nothing.
TEST(GameChild, KefubtnOpensNothing) {
    if (!IsChildProcess()) GTEST_SKIP() << "runs in a process of its own";
    SetUpProcess();
    InProcessStandin standin;
    ASSERT_TRUE(standin.Registered());
    ScriptedMessageBoxes boxes;
    auto* game = new CMircroClientPlayFrame();
    game->SetGameUrl(GameAddress());
    ASSERT_NE(game->Create(nullptr, kGameTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0, nullptr),
              nullptr);
    const HWND window = game->GetHWND();
    game->CenterWindow();
    ::SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CControlUI* button = game->GetPaintManager().FindControl(u"kefubtn");
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(::IsRectEmpty(&button->GetPos()));
    {
        // Nothing may start, whatever the code under test asks for.
        ShellExecuteSpy shell(/*passOn=*/false);
        ASSERT_TRUE(shell.Installed());
        const LPARAM at = MAKELPARAM(CentreOf(button->GetPos()).x, CentreOf(button->GetPos()).y);
        ::SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(window, WM_LBUTTONUP, 0, at);
        EXPECT_TRUE(shell.Calls().empty())
            << "opened " << (shell.Calls().empty() ? L"" : shell.Calls()[0].file);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(::IsWindow(window));
    ::DestroyWindow(window);
    PumpPending();
}

TEST(GameProcess, KefubtnOpensNothingWithoutAWebAddressInPieceOne) {
    SetUpProcess();
    const std::string login = "http://127.0.0.1:9/Client/login";
    const struct {
        const char* what;
        std::string trailer;
    } cases[] = {
        {"no piece 1", login + "|"},
        {"no separator at all", login},
        {"a program", login + "|C:\\windows\\system32\\notepad.exe"},
        {"a file: address", login + "|file:///C:/windows/system32/notepad.exe"},
        {"a network path", login + "|\\\\server\\share\\setup.exe"},
        {"another scheme", login + "|ftp://127.0.0.1/kefu"},
        {"arguments after a quote", login + "|http://127.0.0.1:9/kefu\" --new-window \"file:///C:/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramCopy copy(c.trailer);
        ASSERT_TRUE(copy.Ready());
        EXPECT_EQ(RunChild(copy.Path(), L"GameChild.KefubtnOpensNothing", {}), std::optional<DWORD>(0))
            << "the child's own results are above";
    }
}

}  // namespace
