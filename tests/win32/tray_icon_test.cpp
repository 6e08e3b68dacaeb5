// CTrayIcon under Wine: the record it fills for the shell, what the notification area then
// shows (the taskbar of Wine's virtual desktop, WineTray.h), and its removal.
#include "tests/standin/MessagePump.h"
#include "tests/win32/WineTray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/TrayIcon.h"
#include "launcher/TrayTip.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// Adds, re-adds and removes tray icons and checks both the record that CTrayIcon keeps and what
// the tray really shows. ShownWithTip finds icons by their tip and pumps messages while it waits.
// A click posted to a shown icon travels back through the shell to the fixture's window, whose
// Procedure notes it in s_callbacks. That list is shared by all tests, so it must be emptied
// before a test relies on its first entry. Each test makes its own CTrayIcon objects, which are
// gone before the owner window is destroyed.
constexpr UINT kTrayCallbackMessage = WM_USER + 1;
constexpr DWORD kWaitMs = 20000;

// Every tip here carries this, so that the icons of other test programs never count.
std::wstring Marked(const std::wstring& tip) {
    return tip + L" " + std::to_wstring(::GetCurrentProcessId());
}

// Waiting has to pump, because messages for the owner window reach Procedure only while this
// thread dispatches them.
bool PumpUntil(const std::function<bool()>& done) {
    return PumpMessagesUntil(done, kWaitMs);
}

// Looks once, without waiting, and takes only tips that match in full.
std::vector<WineTray::Icon> IconsWithTip(const std::wstring& tip) {
    std::vector<WineTray::Icon> found;
    for (const WineTray::Icon& icon : WineTray::Icons()) {
        if (icon.tip == tip) found.push_back(icon);
    }
    return found;
}

// The shell takes its time to show or drop an icon: true once count icons have that tip, with
// those icons in shown.
bool ShownWithTip(const std::wstring& tip, size_t count, std::vector<WineTray::Icon>* shown = nullptr) {
    std::vector<WineTray::Icon> found;
    // Each try replaces found, so after a timeout it still holds the icons last seen. A count of 0
    // is already met before an icon appears, so wait for 1 first when testing a removal.
    const bool reached = PumpUntil([&] { return (found = IconsWithTip(tip)).size() == count; });
    if (shown) *shown = found;
    return reached;
}

class TrayIconTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &TrayIconTest::Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TrayIconTestOwner";
        ::RegisterClassExW(&windowClass);
        // The class stays registered after the first test, and later registrations fail without
        // harm. What counts is whether the window can be created.
        m_owner = ::CreateWindowExW(0, L"TrayIconTestOwner", L"owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_owner, nullptr);
        // The list is static and would otherwise still hold the clicks of an earlier test.
        s_callbacks.clear();
    }
    void TearDown() override { ::DestroyWindow(m_owner); }

    // A window procedure is called without an object, so it is static and so is the list it writes
    // to.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == kTrayCallbackMessage) s_callbacks.emplace_back(wParam, lParam);
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_owner = nullptr;
    // An icon of our own, so that whether the record destroys it can be seen.
    const UniqueIcon m_icon{::CopyIcon(::LoadIconW(nullptr, IDI_APPLICATION))};
    static inline std::vector<std::pair<WPARAM, LPARAM>> s_callbacks;
};

TEST_F(TrayIconTest, StartsWithEverythingZeroed) {
    const CTrayIcon tray;
    EXPECT_EQ(tray.GetOwner(), nullptr);
    EXPECT_EQ(tray.GetIcon(), nullptr);
    const NOTIFYICONDATAW zero = {};
    // Compares every byte, so members that no getter returns are covered too.
    EXPECT_EQ(std::memcmp(&tray.GetNotifyIconData(), &zero, sizeof(zero)), 0);
}

TEST_F(TrayIconTest, AddFillsTheShellsRecordAndShowsTheIconWithItsTip) {
    const std::wstring tip = Marked(L"Valdrenne");
    CTrayIcon tray;
    tray.Add(m_owner, m_icon.Get(), tip.c_str());
    const NOTIFYICONDATAW& data = tray.GetNotifyIconData();
    // 956 bytes is the full wide record of a 32-bit build, up to and including hBalloonIcon.
    EXPECT_EQ(data.cbSize, 956u);
    EXPECT_EQ(data.hWnd, m_owner);
    // The shell tells icons apart by window and id together, so 0 is enough for one icon per
    // window.
    EXPECT_EQ(data.uID, 0u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, kTrayCallbackMessage);
    EXPECT_EQ(data.hIcon, m_icon.Get());
    EXPECT_EQ(std::wstring(data.szTip), tip);
    EXPECT_EQ(data.dwState, 0u);
    // An empty info text means that no balloon is asked for.
    EXPECT_EQ(data.szInfo[0], L'\0');
    EXPECT_EQ(tray.GetOwner(), m_owner);
    EXPECT_EQ(tray.GetIcon(), m_icon.Get());

    std::vector<WineTray::Icon> shown;
    ASSERT_TRUE(ShownWithTip(tip, 1, &shown));
    // The shell's default behaviour: the icon's id in wParam, the mouse message in lParam.
    WineTray::Post(shown[0], WM_LBUTTONDOWN);
    // The click goes to the shell first and comes back as a message, so it has to be waited for.
    ASSERT_TRUE(PumpUntil([] { return !s_callbacks.empty(); }));
    EXPECT_EQ(s_callbacks[0], (std::pair<WPARAM, LPARAM>{0, WM_LBUTTONDOWN}));
}

TEST_F(TrayIconTest, WithoutATipItAddsNone) {
    CTrayIcon tray;
    tray.Add(m_owner, m_icon.Get(), nullptr);
    // NIF_TIP must be missing, not just the text empty. With no tip to search for, this test looks
    // at the record alone.
    EXPECT_EQ(tray.GetNotifyIconData().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
    EXPECT_EQ(tray.GetNotifyIconData().szTip[0], L'\0');
    tray.Remove();
}

TEST_F(TrayIconTest, ANullIconIsAddedAsItIs) {
    const std::wstring tip = Marked(L"no icon");
    CTrayIcon tray;
    tray.Add(m_owner, nullptr, tip.c_str());
    // NIF_ICON stays set although the handle is null.
    EXPECT_EQ(tray.GetNotifyIconData().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(tray.GetNotifyIconData().hIcon, nullptr);
    EXPECT_EQ(tray.GetOwner(), m_owner);
}

TEST_F(TrayIconTest, ALongTipIsCutWithoutSplittingACharacter) {
    // U+1F3AE, two units, placed so that the 127-unit cut would fall between its halves.
    const std::wstring mark = Marked(L"");
    // The filler ends at kTrayTipCapacity - 2 units and the pair takes the next two. One unit is
    // needed for the closing null, so only the first half of the pair would fit, and both halves
    // must go. The mark stands in front so that it survives the cut.
    const std::wstring name = mark + std::wstring(kTrayTipCapacity - 2 - mark.size(), L'\u5FAE') +
                              L"\U0001F3AE" + L" and more after the field ends";
    const std::wstring expected = name.substr(0, kTrayTipCapacity - 2);
    CTrayIcon tray;
    tray.Add(m_owner, m_icon.Get(), name.c_str());
    EXPECT_EQ(std::wstring(tray.GetNotifyIconData().szTip), expected);
    EXPECT_TRUE(ShownWithTip(expected, 1)) << "the shell shows the cut tip";
}

TEST_F(TrayIconTest, RemoveTakesTheIconAwayOnceAndClearsTheRecord) {
    const std::wstring tip = Marked(L"removed");
    {
        // The inner block runs the destructor before the last checks.
        CTrayIcon tray;
        tray.Add(m_owner, m_icon.Get(), tip.c_str());
        // Without this wait the check for 0 after Remove could pass before the icon had ever
        // appeared.
        ASSERT_TRUE(ShownWithTip(tip, 1));
        tray.Remove();
        EXPECT_TRUE(ShownWithTip(tip, 0));
        const NOTIFYICONDATAW zero = {};
        EXPECT_EQ(std::memcmp(&tray.GetNotifyIconData(), &zero, sizeof(zero)), 0);
        EXPECT_EQ(tray.GetOwner(), nullptr);
        // Remove clears the record, yet GetIcon still returns the handle, so the two are not the
        // same value.
        EXPECT_EQ(tray.GetIcon(), m_icon.Get()) << "the icon handle stays; it was never ours";

        // Added again, a second Remove and the destructor after it find nothing more to do.
        tray.Add(m_owner, m_icon.Get(), tip.c_str());
        ASSERT_TRUE(ShownWithTip(tip, 1));
        tray.Remove();
        tray.Remove();
    }
    EXPECT_TRUE(ShownWithTip(tip, 0));
    ICONINFO info = {};
    // GetIconInfo fails for a destroyed icon, so its success shows that the handle is still good.
    ASSERT_TRUE(::GetIconInfo(m_icon.Get(), &info)) << "the record never destroys the icon";
    // The call made two new bitmaps, and these owners delete them.
    const UniqueGdiObject colour(info.hbmColor);
    const UniqueGdiObject mask(info.hbmMask);
}

TEST_F(TrayIconTest, AddAgainPutsTheIconBackAfterAShellRestartAndNeverAddsASecond) {
    // A shell that died took its icons with it; one that still runs keeps ours.
    const struct {
        const char* what;
        bool shellLostIt;
    } cases[] = {{"the shell lost the icon", true}, {"the shell still shows it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own tip, so an icon left over from one cannot be counted in the other.
        const std::wstring tip = Marked(c.shellLostIt ? L"lost" : L"kept");
        CTrayIcon tray;
        tray.Add(m_owner, m_icon.Get(), tip.c_str());
        ASSERT_TRUE(ShownWithTip(tip, 1));
        // A copy, because the getter's result is compared again after AddAgain has run.
        NOTIFYICONDATAW before = tray.GetNotifyIconData();
        if (c.shellLostIt) {
            // Deletes the icon behind the tray object's back: window and id are enough to name it,
            // and the object still holds its record as if the icon were shown.
            NOTIFYICONDATAW gone = {};
            gone.cbSize = sizeof(gone);
            gone.hWnd = m_owner;
            gone.uID = 0;
            ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &gone));
            ASSERT_TRUE(ShownWithTip(tip, 0));
        }

        tray.AddAgain();
        // The shell takes the icon while we wait on it: what it shows now is final.
        std::vector<WineTray::Icon> shown = IconsWithTip(tip);
        ASSERT_EQ(shown.size(), 1u) << "one icon, not two";
        EXPECT_EQ(std::memcmp(&tray.GetNotifyIconData(), &before, sizeof(before)), 0) << "added as it was";
        // Drops clicks noted in the previous case, so that the entry checked below comes from this
        // click.
        s_callbacks.clear();
        WineTray::Post(shown[0], WM_LBUTTONDOWN);
        ASSERT_TRUE(PumpUntil([] { return !s_callbacks.empty(); })) << "its clicks still reach the owner";
        // The same message as after the first Add shows that the callback was registered again
        // along with the icon.
        EXPECT_EQ(s_callbacks[0], (std::pair<WPARAM, LPARAM>{0, WM_LBUTTONDOWN}));

        tray.Remove();
        EXPECT_TRUE(ShownWithTip(tip, 0)) << "and it goes as it came";
    }
}

TEST_F(TrayIconTest, AddAgainDoesNothingWhileNoIconIsAdded) {
    const std::wstring tip = Marked(L"not again");
    // The two ways of having no icon, never added and already removed, must behave alike.
    CTrayIcon never;
    never.AddAgain();
    CTrayIcon removed;
    removed.Add(m_owner, m_icon.Get(), tip.c_str());
    ASSERT_TRUE(ShownWithTip(tip, 1));
    removed.Remove();
    // The icon must be gone before AddAgain, or the old one could be mistaken for one newly added.
    ASSERT_TRUE(ShownWithTip(tip, 0));
    removed.AddAgain();
    EXPECT_TRUE(IconsWithTip(tip).empty());
    const NOTIFYICONDATAW zero = {};
    for (const CTrayIcon* tray : {&never, &removed}) {
        EXPECT_EQ(std::memcmp(&tray->GetNotifyIconData(), &zero, sizeof(zero)), 0);
        EXPECT_EQ(tray->GetOwner(), nullptr);
    }
}

TEST_F(TrayIconTest, TheShellsRestartMessageIsRegisteredByItsName) {
    const UINT message = TaskbarCreatedMessage();
    // Registered messages lie between 0xC000 and 0xFFFF. A failed registration returns 0 and would
    // be caught here.
    EXPECT_GE(message, 0xC000u) << "a registered message";
    // Registering the same name again returns the same number, so this call gives the value to
    // compare with.
    EXPECT_EQ(message, ::RegisterWindowMessageW(L"TaskbarCreated"));
}

TEST_F(TrayIconTest, TheDestructorRemovesAnIconStillShown) {
    const std::wstring tip = Marked(L"destroyed");
    {
        // Leaving the block without calling Remove puts the whole clean-up on the destructor.
        CTrayIcon tray;
        tray.Add(m_owner, m_icon.Get(), tip.c_str());
        ASSERT_TRUE(ShownWithTip(tip, 1));
    }
    EXPECT_TRUE(ShownWithTip(tip, 0));
}

}  // namespace
