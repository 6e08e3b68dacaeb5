// The launcher's windows kept busy for a long while, bounded in count: the login window moved a
// thousand times and resized two hundred times with its web frame following, its page handing
// off to the game a hundred times, the game window repainted five hundred times as the mouse
// goes over its title bar buttons and presses them, and its page opening a popup window and
// closing it again a hundred times. After a warm-up round (the first paint of each window
// loads images, fonts, the tooltip and the system's own objects), the process must hold
// exactly as many GDI and USER objects at the end as before the run, and hardly more memory;
// and nothing may crash on the way.
//
// The windows are the launcher's own with its shipped skin, settings and icon; the browsers
// are stand-ins (tests/standin) registered for this process only, since Wine's browser never
// completes a page. This program is stamped after each link with a login page the stand-in
// makes at once (about:blank).

#include "tests/win32/GuiResourceCensus.h"
#include "tests/win32/InProcessStandin.h"
#include "tests/win32/LauncherMessageLoop.h"
#include "tests/win32/LauncherTestProcess.h"
#include "tests/win32/LoopbackHttpServer.h"
#include "tests/win32/ScriptedMessageBoxes.h"
#include "tests/win32/WideStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/ClientConfig.h"
#include "game/MircroClientPlayFrame.h"
#include "login/MicroClientLogin.h"
#include "login/MircroClientWebFrame.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

// The run, in counts; no step waits for time to pass.
constexpr int kMoves = 1000;
constexpr int kSizeChanges = 200;
constexpr int kMovesPerSizeChange = kMoves / kSizeChanges;
constexpr int kMatchingNavigations = 100;
constexpr int kRepaints = 500;
constexpr int kPopupCycles = 100;

// The warm-up: enough of each to bring every lazily made object into being.
constexpr int kWarmUpMoves = 50;
constexpr int kWarmUpSizeChanges = 10;
constexpr int kWarmUpNavigations = 5;
constexpr int kWarmUpPopupCycles = 5;

// Heaps grow and shrink in steps of their own and the stand-in browser keeps a journal of
// what it was asked; a leak worth the name (a bitmap's pixels, an image, a page) is larger.
constexpr uint64_t kMemoryGrowthBound = 1 << 20;

constexpr DWORD kWaitMs = 20000;

// As start-up creates the login window.
constexpr wchar_t kLoginTitle[] = L"Valdrenne";
constexpr DWORD kLoginStyle = 0x96C80000;
constexpr wchar_t kGameTitle[] = L"tembrel";
// The loopback server titles every page it serves so.
constexpr wchar_t kServedTitle[] = L"page";

// --- Messages ---------------------------------------------------------------------------------

using launcher_loop::PumpPending;
using launcher_loop::PumpUntil;

// --- Counting what goes wrong in a long run -------------------------------------------------------

// A thousand failed checks would bury the log: a run counts its failures and keeps the first.
class Tally {
public:
    void Check(bool ok, const std::function<std::string()>& describe) {
        ++m_checks;
        if (ok) return;
        if (m_failures++ == 0) m_first = describe();
    }
    int Checks() const { return m_checks; }
    testing::AssertionResult AllPassed() const {
        if (m_failures == 0) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << m_failures << " of " << m_checks << " checks failed; the first: " << m_first;
    }

private:
    int m_checks = 0;
    int m_failures = 0;
    std::string m_first;
};

// The counts after the run against those before it, both written to the log.
testing::AssertionResult StayedFlat(const char* run, const GuiResourceCensus& before,
                                    const GuiResourceCensus& after) {
    std::cout << "[ census   ] " << run << "\n             before: " << before.Describe()
              << "\n             after:  " << after.Describe() << std::endl;
    if (!after.SameHandlesAs(before))
        return testing::AssertionFailure() << "GDI or USER objects changed over " << run;
    if (after.committedPrivateBytes > before.committedPrivateBytes + kMemoryGrowthBound)
        return testing::AssertionFailure()
               << "committed private memory grew by "
               << (after.committedPrivateBytes - before.committedPrivateBytes) / 1024 << " KiB over " << run;
    return testing::AssertionSuccess();
}

// --- The process ------------------------------------------------------------------------------

LoopbackHttpServer& Server() {
    static LoopbackHttpServer server;
    return server;
}

InProcessStandin& Standin() {
    static InProcessStandin standin;
    return standin;
}

// The address the login page sends the player on to: it holds the hand-off keyword.
std::u16string GameAddress(int number) {
    const std::u16string& keyword = GetConfig().GetPlayGamekeyWord().Str();
    return Server().Url("/game?run=" + std::to_string(number) + "&" +
                        std::string(keyword.begin(), keyword.end()));
}

void SetUpProcess() {
    SetUpLauncherTestProcess(L"soak");
    ASSERT_TRUE(Server().IsListening());
    ASSERT_TRUE(Standin().Registered()) << "standin_browser.dll must lie beside this program";
}

// --- The screens --------------------------------------------------------------------------------

CWebBrowserUI* BrowserOf(WindowImplBase& window) {
    return dynamic_cast<CWebBrowserUI*>(window.GetPaintManager().FindControl(u"WebBrowser"));
}

bool BrowserCreated(WindowImplBase& window) {
    CWebBrowserUI* browser = BrowserOf(window);
    return browser && browser->GetWebBrowser2();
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

RECT WindowRect(HWND window) {
    RECT rect = {};
    ::GetWindowRect(window, &rect);
    return rect;
}

std::string Describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") " +
           std::to_string(rect.right - rect.left) + " x " + std::to_string(rect.bottom - rect.top);
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The login screen as start-up makes it (created, centred, shown) with its page's browser
// made; destroyed with the scope, and a game window with it.
class LoginScreen {
public:
    explicit LoginScreen(CMicroClientLogin* login) : m_login(login) {
        m_window = m_login->Create(nullptr, kLoginTitle, kLoginStyle, 0, 0, 0, 0, 0, nullptr);
        if (!m_window) return;
        m_login->CenterWindow();
        ::ShowWindow(m_window, SW_SHOWNORMAL);
        m_frame = m_login->GetWebFrame();
        // The page's browser is made at the frame's first layout: this process's newest stand-in.
        if (!m_frame || !PumpUntil([&] { return BrowserCreated(*m_frame); })) return;
        const std::vector<HWND> browsers = StandinMailboxes();
        if (!browsers.empty()) m_pageBrowser = browsers.back();
    }
    ~LoginScreen() {
        if (::IsWindow(m_window)) ::DestroyWindow(m_window);
        PumpPending();
    }
    LoginScreen(const LoginScreen&) = delete;
    LoginScreen& operator=(const LoginScreen&) = delete;

    bool Ready() const { return m_pageBrowser != nullptr; }
    HWND Window() const { return m_window; }
    CMicroClientLogin& Login() const { return *m_login; }
    CMircroClientWebFrame& Frame() const { return *m_frame; }
    HWND FrameWindow() const { return m_frame->GetHWND(); }

    // The login page goes to an address, as a link in it would; the stand-in's answer.
    std::string Navigate(const std::u16string& address) {
        return Drive(m_pageBrowser, MailboxProtocol::kNavigate, {Wide(address)});
    }
    // Any command to a page's browser (the login page's, or another), waited for; its answer.
    std::string Drive(HWND browser, MailboxProtocol::Command command,
                      const std::vector<std::wstring>& arguments) {
        if (!m_mailbox.Send(browser, command, arguments)) return "(not sent)";
        return PumpUntil([&] { return m_mailbox.Answered(); }) ? m_mailbox.Answer() : "(no answer)";
    }
    HWND PageBrowser() const { return m_pageBrowser; }

    // The first hand-off, waited for until the game page has loaded and named itself.
    CMircroClientPlayFrame* HandOff() {
        m_handOffAnswer = Navigate(GameAddress(0));
        CMircroClientPlayFrame* game = m_frame->GetPlayFrame();
        if (!game || !PumpUntil([&] { return BrowserCreated(*game) && TitleOf(*game) == kServedTitle; }))
            return nullptr;
        return game;
    }
    const std::string& HandOffAnswer() const { return m_handOffAnswer; }

    static std::wstring TitleOf(CMircroClientPlayFrame& game) {
        CControlUI* label = game.GetPaintManager().FindControl(u"titelLabel");
        return label ? Wide(label->GetText().Str()) : L"(no label)";
    }

private:
    CMicroClientLogin* m_login;
    HWND m_window = nullptr;
    CMircroClientWebFrame* m_frame = nullptr;
    HWND m_pageBrowser = nullptr;
    StandinMailbox m_mailbox;
    std::string m_handOffAnswer;
};

class SoakTest : public testing::Test {
protected:
    static void SetUpTestSuite() { SetUpProcess(); }
    void SetUp() override {
        launcher_loop::quitCodes.clear();
        ASSERT_TRUE(m_boxes.Installed());
    }
    void TearDown() override {
        PumpPending();
        EXPECT_TRUE(GameWindows().empty()) << "a game window outlived its login screen";
    }

    // While the login screen lives, nothing may have ended the program.
    static void ExpectStillRunning() {
        EXPECT_TRUE(launcher_loop::quitCodes.empty()) << "the message loop would have ended";
    }

    // Any box would be unexpected: it is answered No and counted.
    ScriptedMessageBoxes m_boxes;
};

// --- The login window moved and resized ---------------------------------------------------------

// Where the login window goes at a step: a walk over the screen and a little beyond its edges,
// and sizes from small to larger than the picture. Both repeat, so the warm-up has seen them.
POINT MovePosition(int step) {
    return {-200 + (step * 97) % 1400, -80 + (step * 61) % 700};
}
SIZE ChangedSize(int change) {
    return {600 + (change * 83) % 900, 350 + (change * 47) % 500};
}

// Moves and resizes the login window, checking after each that the frame lies at the login
// window's corner plus the offset of loginWebRect, with that rectangle's size, and that a new
// size was painted at that size.
class LoginWalk {
public:
    explicit LoginWalk(LoginScreen& screen) : m_screen(screen) {
        const RECT& web = GetConfig().GetLoginWebRect();
        m_offset = {web.left, web.top};
        m_frameSize = {web.right - web.left, web.bottom - web.top};
        m_home = WindowRect(screen.Window());
    }

    void Run(int moves, int sizeChanges) {
        for (int move = 0; move < moves; ++move) {
            const POINT to = MovePosition(move);
            // Both ways a program moves a window: the login window keeps its size either way.
            const RECT now = WindowRect(m_screen.Window());
            if (move % 2 == 0) {
                ::SetWindowPos(m_screen.Window(), nullptr, to.x, to.y, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                ::MoveWindow(m_screen.Window(), to.x, to.y, now.right - now.left, now.bottom - now.top, TRUE);
            }
            CheckPlaced({to.x, to.y, to.x + now.right - now.left, to.y + now.bottom - now.top});
            if (move % kMovesPerSizeChange == kMovesPerSizeChange - 1 &&
                move / kMovesPerSizeChange < sizeChanges)
                ChangeSize(move / kMovesPerSizeChange);
            // The browser's and the system's own messages are handled as the loop would.
            if (move % 10 == 0) PumpPending();
        }
        // The run ends where it began, so that the layered bitmap before and after has the same size.
        ::SetWindowPos(m_screen.Window(), nullptr, m_home.left, m_home.top, m_home.right - m_home.left,
                       m_home.bottom - m_home.top, SWP_NOZORDER | SWP_NOACTIVATE);
        CheckPlaced(m_home);
        ::UpdateWindow(m_screen.Window());
        PumpPending();
    }

    const Tally& Results() const { return m_tally; }
    int SizeChanges() const { return m_sizeChanges; }

private:
    void ChangeSize(int change) {
        const SIZE size = ChangedSize(change);
        const RECT now = WindowRect(m_screen.Window());
        ::SetWindowPos(m_screen.Window(), nullptr, 0, 0, size.cx, size.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        CheckPlaced({now.left, now.top, now.left + size.cx, now.top + size.cy});
        // The picture is laid out and pushed anew at the new size, into a new layered bitmap.
        ::UpdateWindow(m_screen.Window());
        const Surface& painted = m_screen.Login().GetPaintManager().GetPaintedFrame();
        m_tally.Check(painted.width == size.cx && painted.height == size.cy, [&] {
            return "size change " + std::to_string(change) + " to " + std::to_string(size.cx) + " x " +
                   std::to_string(size.cy) + " was painted at " + std::to_string(painted.width) + " x " +
                   std::to_string(painted.height);
        });
        ++m_sizeChanges;
    }

    void CheckPlaced(const RECT& expectedLogin) {
        const RECT login = WindowRect(m_screen.Window());
        const RECT frame = WindowRect(m_screen.FrameWindow());
        const RECT expectedFrame = {login.left + m_offset.x, login.top + m_offset.y,
                                    login.left + m_offset.x + m_frameSize.cx,
                                    login.top + m_offset.y + m_frameSize.cy};
        m_tally.Check(SameRect(login, expectedLogin) && SameRect(frame, expectedFrame) &&
                          ::IsWindowVisible(m_screen.FrameWindow()),
                      [&] {
                          return "after step " + std::to_string(m_tally.Checks()) +
                                 " the login window is at " + Describe(login) + " (asked for " +
                                 Describe(expectedLogin) + "), the frame at " + Describe(frame) +
                                 " (expected " + Describe(expectedFrame) + ")";
                      });
    }

    LoginScreen& m_screen;
    POINT m_offset = {};
    SIZE m_frameSize = {};
    RECT m_home = {};
    Tally m_tally;
    int m_sizeChanges = 0;
};

TEST_F(SoakTest, TheFrameFollowsAThousandMovesAndTwoHundredSizeChangesOfTheLoginWindow) {
    LoginScreen screen(new CMicroClientLogin());
    ASSERT_TRUE(screen.Ready());

    LoginWalk warmUp(screen);
    warmUp.Run(kWarmUpMoves, kWarmUpSizeChanges);
    ASSERT_TRUE(warmUp.Results().AllPassed());

    const GuiResourceCensus before = GuiResourceCensus::Take();
    LoginWalk walk(screen);
    walk.Run(kMoves, kSizeChanges);
    const GuiResourceCensus after = GuiResourceCensus::Take();

    EXPECT_TRUE(walk.Results().AllPassed());
    EXPECT_EQ(walk.SizeChanges(), kSizeChanges);
    EXPECT_GE(walk.Results().Checks(), kMoves + 2 * kSizeChanges);
    EXPECT_TRUE(StayedFlat("1000 moves and 200 size changes of the login window", before, after));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ExpectStillRunning();
}

// --- The login page handing off again and again ---------------------------------------------------

TEST_F(SoakTest, AHundredMatchingNavigationsOpenOneGameWindow) {
    // The accessor's window, as start-up makes it, so that each hand-off also hides it.
    LoginScreen screen(GetLoginWindow());
    ASSERT_TRUE(screen.Ready());
    CMircroClientPlayFrame* game = screen.HandOff();
    ASSERT_NE(game, nullptr) << screen.HandOffAnswer();
    const HWND gameWindow = game->GetHWND();
    const std::u16string firstAddress = GameAddress(0);

    // The player brings the game window back to its restored size and the frame shows again
    // (a move of the hidden login window would show it); then the page hands off once more.
    Tally tally;
    const auto handOff = [&](int number) {
        ::ShowWindow(gameWindow, SW_RESTORE);
        ::UpdateWindow(gameWindow);
        screen.Frame().ShowWindow(true, false);
        const std::string answer = screen.Navigate(GameAddress(number));
        ::UpdateWindow(gameWindow);
        const std::vector<HWND> games = GameWindows();
        tally.Check(answer.find("\"outcome\":\"cancelled\"") != std::string::npos && games.size() == 1 &&
                        games[0] == gameWindow && ::IsZoomed(gameWindow) &&
                        !::IsWindowVisible(screen.FrameWindow()) && !::IsWindowVisible(screen.Window()),
                    [&] {
                        return "navigation " + std::to_string(number) + ": " + std::to_string(games.size()) +
                               " game windows, maximized " + std::to_string(::IsZoomed(gameWindow)) +
                               ", frame visible " + std::to_string(::IsWindowVisible(screen.FrameWindow())) +
                               ", login visible " + std::to_string(::IsWindowVisible(screen.Window())) +
                               ", the stand-in said " + answer;
                    });
        PumpPending();
    };
    for (int number = 1; number <= kWarmUpNavigations; ++number) handOff(number);
    ASSERT_TRUE(tally.AllPassed());

    const GuiResourceCensus before = GuiResourceCensus::Take();
    for (int number = 1; number <= kMatchingNavigations; ++number) handOff(kWarmUpNavigations + number);
    const GuiResourceCensus after = GuiResourceCensus::Take();

    EXPECT_TRUE(tally.AllPassed());
    EXPECT_EQ(tally.Checks(), kWarmUpNavigations + kMatchingNavigations);
    EXPECT_EQ(GameWindows(), std::vector<HWND>{gameWindow}) << "one game window only";
    ASSERT_NE(BrowserOf(*game), nullptr);
    EXPECT_EQ(BrowserOf(*game)->GetHomePage().Str(), firstAddress) << "the game stays on its first address";
    EXPECT_TRUE(StayedFlat("100 matching navigations", before, after));
    EXPECT_TRUE(m_boxes.Boxes().empty());
    ExpectStillRunning();
}

// --- The game window's buttons under the mouse ----------------------------------------------------

// A button's look as last painted: its rectangle of the frame the window last put on the screen.
uint64_t LookOf(CMircroClientPlayFrame& game, const RECT& rect) {
    const Surface& painted = game.GetPaintManager().GetPaintedFrame();
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (LONG y = std::max(rect.top, 0L); y < std::min<LONG>(rect.bottom, painted.height); ++y) {
        const uint32_t* row = painted.Row(y);
        for (LONG x = std::max(rect.left, 0L); x < std::min<LONG>(rect.right, painted.width); ++x) {
            hash = (hash ^ row[x]) * 1099511628211ull;
        }
    }
    return hash;
}

enum class Look { Normal, Hot, Pushed };

const char* NameOf(Look look) {
    switch (look) {
        case Look::Normal:
            return "normal";
        case Look::Hot:
            return "hot";
        case Look::Pushed:
            return "pushed";
    }
    return "?";
}

// One round over one button, as a player's mouse makes it: each step changes what the button
// shows, and the window is repainted after it. The press ends away from the button, so no
// click is ever made.
struct MouseStep {
    const char* what;
    UINT message;
    WPARAM keys;
    bool overTheButton;
    bool hot;
    bool pushed;
    Look look;
};

constexpr MouseStep kRound[] = {
    {"the pointer comes over it", WM_MOUSEMOVE, 0, true, true, false, Look::Hot},
    {"the left button goes down on it", WM_LBUTTONDOWN, MK_LBUTTON, true, true, true, Look::Pushed},
    {"the pointer leaves it pressed", WM_MOUSEMOVE, MK_LBUTTON, false, false, false, Look::Normal},
    {"the pointer comes back pressed", WM_MOUSEMOVE, MK_LBUTTON, true, true, true, Look::Pushed},
    {"the pointer leaves it again", WM_MOUSEMOVE, MK_LBUTTON, false, false, false, Look::Normal},
};
constexpr int kRepaintsPerRound = static_cast<int>(std::size(kRound));

class ButtonRounds {
public:
    ButtonRounds(CMircroClientPlayFrame& game, std::vector<CButtonUI*> buttons, POINT away)
        : m_game(game), m_buttons(std::move(buttons)), m_away(away) {}

    // The looks each button shows in each state, as the warm-up painted them.
    void LearnLooks() {
        for (CButtonUI* button : m_buttons) {
            for (const MouseStep& step : kRound) {
                Apply(*button, step);
                m_looks[Key(*button, step.look)] = LookOf(m_game, button->GetPos());
            }
            Release();
        }
    }
    bool LooksDiffer(CButtonUI& button) const {
        const uint64_t normal = m_looks.at(Key(button, Look::Normal));
        const uint64_t hot = m_looks.at(Key(button, Look::Hot));
        const uint64_t pushed = m_looks.at(Key(button, Look::Pushed));
        return normal != hot && hot != pushed && pushed != normal;
    }

    void Run(int rounds) {
        for (int round = 0; round < rounds; ++round) {
            CButtonUI& button = *m_buttons[static_cast<size_t>(round) % m_buttons.size()];
            for (const MouseStep& step : kRound) {
                Apply(button, step);
                ++m_repaints;
                const uint64_t look = LookOf(m_game, button.GetPos());
                m_tally.Check(button.IsHot() == step.hot && button.IsPushed() == step.pushed &&
                                  look == m_looks.at(Key(button, step.look)),
                              [&] {
                                  return "round " + std::to_string(round) + " on " +
                                         std::string(button.GetName().Str().begin(),
                                                     button.GetName().Str().end()) +
                                         ", " + step.what + ": hot " + std::to_string(button.IsHot()) +
                                         ", pushed " + std::to_string(button.IsPushed()) + ", painted " +
                                         (look == m_looks.at(Key(button, step.look)) ? "as " : "not as ") +
                                         NameOf(step.look);
                              });
            }
            Release();
            // Posted messages (the system's mouse tracking, the page) are handled between rounds.
            PumpPending();
        }
    }

    int Repaints() const { return m_repaints; }
    const Tally& Results() const { return m_tally; }

private:
    static std::string Key(CButtonUI& button, Look look) {
        return std::string(button.GetName().Str().begin(), button.GetName().Str().end()) + "/" + NameOf(look);
    }

    static POINT CentreOf(const RECT& rect) {
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    void Apply(CButtonUI& button, const MouseStep& step) {
        const POINT at = step.overTheButton ? CentreOf(button.GetPos()) : m_away;
        ::SendMessageW(m_game.GetHWND(), step.message, step.keys, MAKELPARAM(at.x, at.y));
        ::UpdateWindow(m_game.GetHWND());
    }

    // The press ends away from every button: no click.
    void Release() {
        ::SendMessageW(m_game.GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(m_away.x, m_away.y));
        ::UpdateWindow(m_game.GetHWND());
    }

    CMircroClientPlayFrame& m_game;
    std::vector<CButtonUI*> m_buttons;
    POINT m_away;
    std::map<std::string, uint64_t> m_looks;
    Tally m_tally;
    int m_repaints = 0;
};

TEST_F(SoakTest, FiveHundredRepaintsOfTheGameWindowAsTheMouseGoesOverAndPressesItsButtons) {
    LoginScreen screen(new CMicroClientLogin());
    ASSERT_TRUE(screen.Ready());
    CMircroClientPlayFrame* game = screen.HandOff();
    ASSERT_NE(game, nullptr) << screen.HandOffAnswer();
    ::RedrawWindow(game->GetHWND(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(::IsZoomed(game->GetHWND()));

    // The title bar's buttons as the maximized window shows them (restorebtn in place of maxbtn).
    std::vector<CButtonUI*> buttons;
    for (const char16_t* name : {u"kefubtn", u"refreshbtn", u"minbtn", u"restorebtn", u"closebtn"}) {
        auto* button = dynamic_cast<CButtonUI*>(game->GetPaintManager().FindControl(name));
        ASSERT_NE(button, nullptr) << AsWide(name);
        ASSERT_TRUE(button->IsVisible() && !::IsRectEmpty(&button->GetPos())) << AsWide(name);
        buttons.push_back(button);
    }
    // Over the title bar between the title and the buttons: no control there takes the mouse.
    const POINT away = {buttons.front()->GetPos().left - 40, 16};

    ButtonRounds rounds(*game, buttons, away);
    rounds.LearnLooks();
    for (CButtonUI* button : buttons) {
        ASSERT_TRUE(rounds.LooksDiffer(*button))
            << AsWide(button->GetName().Str().c_str())
            << ": its states must look different for the check to see them";
    }
    rounds.Run(static_cast<int>(buttons.size()));
    ASSERT_TRUE(rounds.Results().AllPassed());
    const int warmUpRepaints = rounds.Repaints();

    const GuiResourceCensus before = GuiResourceCensus::Take();
    rounds.Run(kRepaints / kRepaintsPerRound);
    const GuiResourceCensus after = GuiResourceCensus::Take();

    EXPECT_TRUE(rounds.Results().AllPassed());
    EXPECT_EQ(rounds.Repaints() - warmUpRepaints, kRepaints);
    EXPECT_TRUE(StayedFlat("500 repaints of the game window", before, after));
    EXPECT_TRUE(::IsWindow(game->GetHWND()));
    EXPECT_TRUE(::IsZoomed(game->GetHWND()));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "a press that ends away from a button clicks nothing";
    ExpectStillRunning();
}

// --- Popups opened and closed ------------------------------------------------------------------

std::wstring CaptionOf(HWND window) {
    wchar_t text[64] = {};
    ::GetWindowTextW(window, text, 64);
    return text;
}

// The login page opens a popup on a page of the loopback server; once that page has loaded,
// the popup's page closes it (window.close()) or, every other time, the player does.
class PopupCycles {
public:
    explicit PopupCycles(LoginScreen& screen) : m_screen(screen) {}

    void Run(int first, int cycles) {
        for (int number = first; number < first + cycles; ++number) {
            const std::string answer =
                m_screen.Drive(m_screen.PageBrowser(), MailboxProtocol::kOpenWindow,
                               {Wide(Server().Url("/popup?cycle=" + std::to_string(number))), L"NewWindow3"});
            const std::vector<HWND> popups = PagePopupsOfThisThread();
            const HWND popup = popups.size() == 1 ? popups[0] : nullptr;
            const bool loaded = popup && PumpUntil([&] { return CaptionOf(popup) == kServedTitle; });
            bool closed = false;
            if (loaded && number % 2 == 0) {
                const std::vector<HWND> browsers = StandinMailboxes();
                m_screen.Drive(browsers.back(), MailboxProtocol::kCloseWindow, {});
                closed = PumpUntil([&] { return !::IsWindow(popup); });
            } else if (loaded) {
                ::SendMessageW(popup, WM_SYSCOMMAND, SC_CLOSE, 0);
                closed = !::IsWindow(popup);
            }
            PumpPending();
            m_tally.Check(answer.find("\"outcome\":\"opened\"") != std::string::npos && loaded && closed &&
                              PagePopupsOfThisThread().empty(),
                          [&] {
                              return "cycle " + std::to_string(number) + ": " +
                                     std::to_string(popups.size()) + " popups, loaded " +
                                     std::to_string(loaded) + ", closed " + std::to_string(closed) +
                                     ", the stand-in said " + answer;
                          });
        }
    }
    const Tally& Results() const { return m_tally; }

private:
    LoginScreen& m_screen;
    Tally m_tally;
};

TEST_F(SoakTest, AHundredPopupsOpenOnTheirPagesAndClose) {
    LoginScreen screen(new CMicroClientLogin());
    ASSERT_TRUE(screen.Ready());
    PopupCycles cycles(screen);
    cycles.Run(0, kWarmUpPopupCycles);
    ASSERT_TRUE(cycles.Results().AllPassed());

    const GuiResourceCensus before = GuiResourceCensus::Take();
    cycles.Run(kWarmUpPopupCycles, kPopupCycles);
    const GuiResourceCensus after = GuiResourceCensus::Take();

    EXPECT_TRUE(cycles.Results().AllPassed());
    EXPECT_EQ(cycles.Results().Checks(), kWarmUpPopupCycles + kPopupCycles);
    EXPECT_TRUE(StayedFlat("100 popups opened and closed", before, after));
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "a popup closes without a question";
    ExpectStillRunning();
}

}  // namespace
