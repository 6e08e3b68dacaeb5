// The skinned-window base under Wine: the layout from the skin package, the package copied
// once per process, the shared class, the end of a window, a layout that cannot be built, and
// the order in which queued messages are offered to the windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/window/WindowImplBase.h"

namespace {

// GetResourceID hands this number to the base, and GetResourceType names a zip resource, so the
// skin is looked up among the test program's own resources, which SetUp selects.
constexpr unsigned kTestSkinId = 101;
// The variable does two jobs: being set marks a process as the child run, and its value is the
// path of the report file.
constexpr wchar_t kBrokenLayoutChildVariable[] = L"MC_BROKEN_LAYOUT_REPORT";

// Must be created with new, because OnFinalMessage deletes the object. A pointer to it is no
// longer valid once its window has been destroyed.
class TestWindow : public WindowImplBase {
public:
    TestWindow(const wchar_t* layout, bool* deleted = nullptr) : m_layout(layout), m_deleted(deleted) {}
    ~TestWindow() override {
        // Set in the destructor, so the flag records the end of the object itself and not just of
        // its window. The flag has to outlive the window.
        if (m_deleted) *m_deleted = true;
    }

    int initCalls = 0;

protected:
    const wchar_t* GetWndClassName() const override { return L"tembrel"; }
    const wchar_t* GetLayoutFolder() const override { return L".\\"; }
    const wchar_t* GetLayoutFile() const override { return m_layout; }
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    unsigned GetResourceID() const override { return kTestSkinId; }
    void InitWindow() override { ++initCalls; }
    void OnFinalMessage(HWND) override { delete this; }

private:
    // Only the pointer is kept, so the text must live as long as the window. The tests pass string
    // literals.
    const wchar_t* m_layout;
    bool* m_deleted;
};

constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// WS_CAPTION is added on purpose, so that a test can see the base take it away again. The result
// is nullptr when Create fails; otherwise the window owns its object.
TestWindow* CreateTestWindow(const wchar_t* layout, HWND owner = nullptr, bool* deleted = nullptr) {
    auto* window = new TestWindow(layout, deleted);
    if (!window->Create(owner, L"test", kPopupStyle | WS_CAPTION, 0, 10, 10, 100, 80)) {
        delete window;
        return nullptr;
    }
    return window;
}

class SkinnedWindow : public testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        CPaintManagerUI::SetResourceDll(::GetModuleHandleW(nullptr));
    }
    void TearDown() override {
        for (TestWindow* window : m_windows) {
            if (::IsWindow(window->GetHWND())) ::DestroyWindow(window->GetHWND());
        }
    }
    // Records the window so that TearDown can close it. A failed creation is not recorded, and the
    // nullptr goes back to the test to assert on.
    TestWindow* Make(const wchar_t* layout, HWND owner = nullptr, bool* deleted = nullptr) {
        TestWindow* window = CreateTestWindow(layout, owner, deleted);
        if (window) m_windows.push_back(window);
        return window;
    }

private:
    std::vector<TestWindow*> m_windows;
};

TEST_F(SkinnedWindow, BuildsItsLayoutThenRunsItsInitialisation) {
    TestWindow* window = Make(L"basic.xml");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->initCalls, 1);
    EXPECT_NE(window->GetPaintManager().FindControl(u"okbtn"), nullptr);
    // Control names are matched with regard to case: the same name in capitals finds nothing.
    EXPECT_EQ(window->GetPaintManager().FindControl(u"OKBTN"), nullptr);

    const LONG style = ::GetWindowLongW(window->GetHWND(), GWL_STYLE);
    // WS_CAPTION is made of two style bits, and comparing with zero demands that both are gone
    // although CreateTestWindow asked for them.
    EXPECT_EQ(style & WS_CAPTION, 0) << "the skin draws its own frame";
    EXPECT_EQ(style & (WS_CLIPSIBLINGS | WS_CLIPCHILDREN), WS_CLIPSIBLINGS | WS_CLIPCHILDREN);

    // The layout's size applies at once; the whole window is client area.
    RECT client = {};
    ::GetClientRect(window->GetHWND(), &client);
    // The window was created 100 by 80, so 300 by 200 can only come from the layout. A client
    // rectangle starts at 0,0, which makes right and bottom its width and height.
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);
}

TEST_F(SkinnedWindow, LaterWindowsReuseThePackageCopyAndTheOpenArchive) {
    ASSERT_NE(Make(L"basic.xml"), nullptr);
    // Both addresses are noted while the first window is still open. The second window must leave
    // them unchanged, since a fresh copy or a reopened archive would normally show up as a
    // different pointer.
    const uint8_t* copy = WindowImplBase::GetResourceZipBuffer();
    const CZipArchive* archive = CResourceArchive::GetResourceZipHandle();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(CPaintManagerUI::GetResourceZip(), u"membuffer");

    ASSERT_NE(Make(L"basic.xml"), nullptr);
    EXPECT_EQ(WindowImplBase::GetResourceZipBuffer(), copy);
    EXPECT_EQ(CResourceArchive::GetResourceZipHandle(), archive);
}

TEST_F(SkinnedWindow, EveryWindowSharesTheOneRegisteredClass) {
    TestWindow* first = Make(L"basic.xml");
    TestWindow* second = Make(L"basic.xml");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The atom identifies a class registration, so equal atoms mean that both windows were made
    // from the same one.
    const ATOM atom = static_cast<ATOM>(::GetClassLongPtrW(first->GetHWND(), GCW_ATOM));
    EXPECT_NE(atom, 0);
    EXPECT_EQ(static_cast<ATOM>(::GetClassLongPtrW(second->GetHWND(), GCW_ATOM)), atom);
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), L"tembrel", &info));
    // Compared for equality and not as a mask, so any extra class style, such as a redraw or
    // shadow flag, fails the test.
    EXPECT_EQ(info.style, static_cast<UINT>(CS_DBLCLKS));
}

TEST_F(SkinnedWindow, TheObjectGoesWithItsWindow) {
    bool deleted = false;
    // Calls CreateTestWindow and not Make, because the object is gone before TearDown, which would
    // otherwise still use the recorded pointer.
    TestWindow* window = CreateTestWindow(L"basic.xml", nullptr, &deleted);
    ASSERT_NE(window, nullptr);
    ::DestroyWindow(window->GetHWND());
    // DestroyWindow sends its messages before it returns, so the flag can be checked without
    // running a message loop.
    EXPECT_TRUE(deleted);
}

// --- A layout that cannot be built --------------------------------------------------------------

// In the child process: once the box is up (its texts are set after it activates), notes
// what it says in the report file, then answers it.
std::wstring g_reportPath;
HWND g_box = nullptr;

void CALLBACK ReportBoxAndAnswer(HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    wchar_t text[256] = {};
    wchar_t caption[64] = {};
    ::GetWindowTextW(::GetDlgItem(g_box, 0xFFFF), text, 256);
    ::GetWindowTextW(g_box, caption, 64);
    {
        const UniqueFileHandle file(
            ::CreateFileW(g_reportPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (file) {
            const std::wstring report = std::wstring(text) + L"|" + caption;
            DWORD written = 0;
            ::WriteFile(file.Get(), report.data(), static_cast<DWORD>(report.size() * sizeof(wchar_t)),
                        &written, nullptr);
        }
    }
    ::PostMessageW(g_box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

LRESULT CALLBACK WatchForTheBox(int code, WPARAM wParam, LPARAM lParam) {
    wchar_t className[16] = {};
    // #32770 is the system's class for dialogs, message boxes included. Checking g_box keeps the
    // first such window and starts only one timer, even if the box is activated again.
    if (code == HCBT_ACTIVATE && !g_box && ::GetClassNameW(reinterpret_cast<HWND>(wParam), className, 16) &&
        std::wstring(className) == L"#32770") {
        g_box = reinterpret_cast<HWND>(wParam);
        ::SetTimer(nullptr, 0, 100, &ReportBoxAndAnswer);
    }
    // The result is passed on because a nonzero value from this hook would stop the activation.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Does its work only when started by the test below. In an ordinary run the variable is not set
// and the test is skipped.
TEST(SkinnedWindowChild, BuildsABrokenLayout) {
    wchar_t report[MAX_PATH] = {};
    if (!::GetEnvironmentVariableW(kBrokenLayoutChildVariable, report, MAX_PATH))
        GTEST_SKIP() << "child only";
    // Set before the hook is installed, since the timer callback reads it while the box is open,
    // inside the CreateTestWindow call.
    g_reportPath = report;
    ::SetWindowsHookExW(WH_CBT, &WatchForTheBox, nullptr, ::GetCurrentThreadId());
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    CreateTestWindow(L"broken.xml");
    ADD_FAILURE() << "the process should have ended";
}

TEST(SkinnedWindowEnd, ALayoutThatCannotBeBuiltShowsTheBoxAndEndsWithExitCodeOne) {
    wchar_t self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring reportPath = std::wstring(folder) + L"mc-broken-layout-report.txt";
    ::DeleteFileW(reportPath.c_str());
    ::SetEnvironmentVariableW(kBrokenLayoutChildVariable, reportPath.c_str());
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=SkinnedWindowChild.*";

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(::CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &started));
    ::SetEnvironmentVariableW(kBrokenLayoutChildVariable, nullptr);
    DWORD exitCode = 0;
    {
        const UniqueKernelHandle process(started.hProcess);
        const UniqueKernelHandle thread(started.hThread);
        ASSERT_EQ(::WaitForSingleObject(process.Get(), 60000), WAIT_OBJECT_0);
        ::GetExitCodeProcess(process.Get(), &exitCode);
    }
    EXPECT_EQ(exitCode, 1u);

    wchar_t buffer[256] = {};
    {
        const UniqueFileHandle file(::CreateFileW(reportPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                  OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(file.Get(), INVALID_HANDLE_VALUE) << "no message box was shown";
        DWORD read = 0;
        ::ReadFile(file.Get(), buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
    }
    ::DeleteFileW(reportPath.c_str());
    EXPECT_EQ(std::wstring(buffer), L"加载资源文件失败|Duilib");
}

// --- Pre-translation ------------------------------------------------------------------------------

struct Journal {
    // Names in the order of the calls. All recorders of a test share one journal, so the order
    // between windows shows as well.
    std::vector<std::string> entries;
};

class RecordingTranslator : public ITranslateAccelerator {
public:
    RecordingTranslator(Journal& journal, std::string name, bool takes = false)
        : m_journal(journal), m_name(std::move(name)), m_takes(takes) {}
    LRESULT TranslateAccelerator(MSG*) override {
        m_journal.entries.push_back(m_name);
        // S_OK claims the message and ends the search; S_FALSE lets it go on to the next
        // candidate.
        return m_takes ? S_OK : S_FALSE;
    }

private:
    // Held by reference, so the journal has to be declared before the recorders that use it.
    Journal& m_journal;
    std::string m_name;
    bool m_takes;
};

class RecordingFilter : public IMessageFilterUI {
public:
    RecordingFilter(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    LRESULT MessageHandler(UINT, WPARAM, LPARAM, bool& handled) override {
        m_journal.entries.push_back(m_name);
        // Leaves the message unclaimed, so the filter only records that it was asked.
        handled = false;
        return 0;
    }

private:
    Journal& m_journal;
    std::string m_name;
};

class PreTranslation : public SkinnedWindow {};

// The message is passed straight to the static TranslateMessage and never queued, so only the
// target, the kind and the key are filled in.
MSG KeyFor(HWND window) {
    MSG message = {};
    message.hwnd = window;
    message.message = WM_KEYDOWN;
    message.wParam = VK_F5;
    return message;
}

TEST_F(PreTranslation, KeysForAChildGoToEveryAncestorWindowNewestFirstTranslatorsBeforeFilters) {
    TestWindow* login = Make(L"basic.xml");
    ASSERT_NE(login, nullptr);
    TestWindow* frame = Make(L"basic.xml", login->GetHWND());  // a popup the first one owns
    ASSERT_NE(frame, nullptr);
    // A plain system control with no paint manager of its own, so whatever is recorded for its
    // keys comes from the windows above it.
    HWND page = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->GetHWND(),
                                  nullptr, nullptr, nullptr);
    HWND loginChild = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                        login->GetHWND(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(page && loginChild);

    Journal journal;
    RecordingTranslator loginKeys(journal, "login translator"), frameKeys(journal, "frame translator");
    RecordingFilter loginFilter(journal, "login filter"), frameFilter(journal, "frame filter");
    login->GetPaintManager().AddTranslateAccelerator(&loginKeys);
    login->GetPaintManager().AddPreMessageFilter(&loginFilter);
    frame->GetPaintManager().AddTranslateAccelerator(&frameKeys);
    frame->GetPaintManager().AddPreMessageFilter(&frameFilter);

    MSG toPage = KeyFor(page);
    // False because none of the four recorders claimed the key.
    EXPECT_FALSE(CPaintManagerUI::TranslateMessage(&toPage));
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"frame translator", "frame filter",
                                                         "login translator", "login filter"}));

    journal.entries.clear();
    MSG toLoginChild = KeyFor(loginChild);
    CPaintManagerUI::TranslateMessage(&toLoginChild);
    // The frame is missing here: it is owned by the login window but does not lie above the login
    // window's child.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"login translator", "login filter"}));

    journal.entries.clear();
    MSG toFrame = KeyFor(frame->GetHWND());
    CPaintManagerUI::TranslateMessage(&toFrame);
    // Ownership alone does not pass the key on. The login window owns the frame, yet it is not
    // asked, unlike for the key sent to the page.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"frame translator", "frame filter"}))
        << "a window that is not a child is offered the message alone";

    // The recorders end with the test body while the windows stay open until TearDown, so they are
    // taken out of the managers first.
    login->GetPaintManager().RemoveTranslateAccelerator(&loginKeys);
    login->GetPaintManager().RemovePreMessageFilter(&loginFilter);
    frame->GetPaintManager().RemoveTranslateAccelerator(&frameKeys);
    frame->GetPaintManager().RemovePreMessageFilter(&frameFilter);
}

TEST_F(PreTranslation, AKeyATranslatorTakesGoesNoFurther) {
    TestWindow* login = Make(L"basic.xml");
    TestWindow* frame = Make(L"basic.xml", login->GetHWND());
    ASSERT_TRUE(login && frame);
    HWND page = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame->GetHWND(),
                                  nullptr, nullptr, nullptr);
    Journal journal;
    // The only recorder that claims its message, through the third argument.
    RecordingTranslator browser(journal, "browser", true);
    RecordingFilter frameFilter(journal, "frame filter"), loginFilter(journal, "login filter");
    frame->GetPaintManager().AddTranslateAccelerator(&browser);
    frame->GetPaintManager().AddPreMessageFilter(&frameFilter);
    login->GetPaintManager().AddPreMessageFilter(&loginFilter);

    MSG toPage = KeyFor(page);
    EXPECT_TRUE(CPaintManagerUI::TranslateMessage(&toPage));
    // One entry means that the claim also skipped the filter of the same window, not just the
    // login window behind it.
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"browser"}));

    frame->GetPaintManager().RemoveTranslateAccelerator(&browser);
    frame->GetPaintManager().RemovePreMessageFilter(&frameFilter);
    login->GetPaintManager().RemovePreMessageFilter(&loginFilter);
}

}  // namespace
