// The census that the soak tests trust to see leaks, shown to see them: objects made on
// purpose raise its count by exactly as many, and giving them back brings it down to where it
// was. A census that missed them would let every soak pass.

#include "tests/win32/GuiResourceCensus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Each case is a factory that makes one object and returns a Release, the closure that gives it
// back, so one loop can handle bitmaps, windows and memory alike. The tests take a census before,
// with the objects alive, and after their release. Handle counts are compared exactly, committed
// bytes only within bounds. The fixture keeps a parent window alive throughout and makes and frees
// a few objects first, so that one-time system objects are already in the first census.
constexpr int kObjects = 25;
// 4 << 20 is 4,194,304 bytes. The memory test derives both its bounds from this size.
constexpr SIZE_T kBlockBytes = 4 << 20;

// One object made for the test and the way to give it back.
using Release = std::function<void()>;

// The closure holds only a copy of the handle. Destroying a Release uncalled leaves the object
// alive, and since copies share the handle, only one of them may be called.
Release Gdi(HGDIOBJ object) {
    return [object] { ::DeleteObject(object); };
}

// A DC made by CreateCompatibleDC has to go back through DeleteDC, so it has its own factory
// instead of using Gdi().
Release MemoryDc() {
    HDC dc = ::CreateCompatibleDC(nullptr);
    return [dc] { ::DeleteDC(dc); };
}

LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

const wchar_t* PlainWindowClass() {
    // The static's initialiser runs once, so the class is registered on first use and later calls
    // just return the name. The name is a string literal and stays valid for the whole run.
    static const wchar_t* name = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &PlainWindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"GuiResourceCensusTestWindow";
        ::RegisterClassExW(&windowClass);
        return windowClass.lpszClassName;
    }();
    return name;
}

// The parent selects the kind of window: null with WS_POPUP gives a top-level one, a real window
// with WS_CHILD a child, HWND_MESSAGE a message-only one. DestroyWindow works only on the creating
// thread, so the Release must be called there.
Release Window(HWND parent, DWORD style) {
    HWND window = ::CreateWindowExW(0, PlainWindowClass(), L"", style, 0, 0, 10, 10, parent, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    return [window] { ::DestroyWindow(window); };
}

// An icon of our own making: its two bitmaps go once the icon holds its copies of them.
Release Icon() {
    const uint32_t colour[16 * 16] = {};
    // One bit per pixel: 16 * 16 / 8 = 32 bytes, two for each of the 16 rows.
    const uint8_t mask[16 * 16 / 8] = {};
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = ::CreateBitmap(16, 16, 1, 32, colour);
    info.hbmMask = ::CreateBitmap(16, 16, 1, 1, mask);
    HICON icon = ::CreateIconIndirect(&info);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return [icon] { ::DestroyIcon(icon); };
}

// Touched, so that the pages are really there.
Release HeapBlock() {
    void* block = ::HeapAlloc(::GetProcessHeap(), 0, kBlockBytes);
    if (block) std::memset(block, 0x5A, kBlockBytes);
    return [block] { ::HeapFree(::GetProcessHeap(), 0, block); };
}

Release VirtualBlock() {
    void* block = ::VirtualAlloc(nullptr, kBlockBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    // MEM_RELEASE demands a size of 0 and the base address VirtualAlloc returned; passing
    // kBlockBytes here would make the call fail and keep the pages.
    return [block] { ::VirtualFree(block, 0, MEM_RELEASE); };
}

struct HandleCase {
    const char* what;
    std::function<Release()> make;
    // A pointer to member, so that each case names the count it must raise, GDI or USER, while the
    // loop stays the same.
    int (GuiResourceCensus::*count)() const;
};

class GuiResourceCensusTest : public testing::Test {
protected:
    void SetUp() override {
        m_parent = ::CreateWindowExW(0, PlainWindowClass(), L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                     nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_parent, nullptr);
        // The first window, icon and DC of a process bring objects of the system's own; they
        // must be there before the count that the cases start from.
        Window(m_parent, WS_CHILD)();
        // The first parentheses make the icon, the second call the returned Release at once.
        Icon()();
        MemoryDc()();
    }
    // Also runs when the assertion in SetUp fails; DestroyWindow then gets null and merely returns
    // FALSE.
    void TearDown() override { ::DestroyWindow(m_parent); }

    HWND ParentWindow() const { return m_parent; }

private:
    HWND m_parent = nullptr;
};

TEST_F(GuiResourceCensusTest, ObjectsMadeAndForgottenAreCountedAndGivingThemBackIsToo) {
    const HandleCase cases[] = {
        {"bitmaps", [] { return Gdi(::CreateBitmap(8, 8, 1, 32, nullptr)); }, &GuiResourceCensus::GdiObjects},
        {"DIB sections",
         [] {
             BITMAPINFO info = {};
             info.bmiHeader.biSize = sizeof(info.bmiHeader);
             info.bmiHeader.biWidth = 64;
             // A negative height makes the section top-down.
             info.bmiHeader.biHeight = -64;
             info.bmiHeader.biPlanes = 1;
             info.bmiHeader.biBitCount = 32;
             void* bits = nullptr;
             return Gdi(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
         },
         &GuiResourceCensus::GdiObjects},
        {"brushes", [] { return Gdi(::CreateSolidBrush(RGB(1, 2, 3))); }, &GuiResourceCensus::GdiObjects},
        {"regions", [] { return Gdi(::CreateRoundRectRgn(0, 0, 50, 40, 5, 5)); },
         &GuiResourceCensus::GdiObjects},
        {"fonts",
         [] {
             LOGFONTW font = {};
             font.lfHeight = -15;
             return Gdi(::CreateFontIndirectW(&font));
         },
         &GuiResourceCensus::GdiObjects},
        {"memory DCs", [] { return MemoryDc(); }, &GuiResourceCensus::GdiObjects},
        {"top-level windows", [] { return Window(nullptr, WS_POPUP); }, &GuiResourceCensus::UserObjects},
        {"child windows", [this] { return Window(ParentWindow(), WS_CHILD); },
         &GuiResourceCensus::UserObjects},
        {"message-only windows", [] { return Window(HWND_MESSAGE, 0); }, &GuiResourceCensus::UserObjects},
        {"menus", [] { return Release([menu = ::CreatePopupMenu()] { ::DestroyMenu(menu); }); },
         &GuiResourceCensus::UserObjects},
        {"icons", [] { return Icon(); }, &GuiResourceCensus::UserObjects},
    };
    for (const HandleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so a change left by one case does not shift the next one's
        // baseline.
        const GuiResourceCensus before = GuiResourceCensus::Take();
        std::vector<Release> made;
        for (int i = 0; i < kObjects; ++i) made.push_back(c.make());
        const GuiResourceCensus leaking = GuiResourceCensus::Take();
        // If the count was 40 before, it must now be 65: a kind that is missed or counted twice
        // fails here.
        EXPECT_EQ((leaking.*c.count)() - (before.*c.count)(), kObjects)
            << "before: " << before.Describe() << "\nwith them: " << leaking.Describe();
        // The soak tests judge by SameHandlesAs, so it too must notice the difference.
        EXPECT_FALSE(leaking.SameHandlesAs(before));
        for (const Release& release : made) release();
        const GuiResourceCensus after = GuiResourceCensus::Take();
        EXPECT_TRUE(after.SameHandlesAs(before))
            << "before: " << before.Describe() << "\nafter: " << after.Describe();
    }
}

TEST_F(GuiResourceCensusTest, CommittedMemoryThatIsKeptIsCountedAndGivingItBackIsToo) {
    const struct {
        const char* what;
        std::function<Release()> make;
    } cases[] = {
        {"a heap block", [] { return HeapBlock(); }},
        {"committed pages", [] { return VirtualBlock(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GuiResourceCensus before = GuiResourceCensus::Take();
        const Release release = c.make();
        const GuiResourceCensus leaking = GuiResourceCensus::Take();
        // A lower bound only, because other allocations in the process may add to the figure.
        EXPECT_GE(leaking.committedPrivateBytes, before.committedPrivateBytes + kBlockBytes)
            << "before: " << before.Describe() << "\nwith it: " << leaking.Describe();
        release();
        const GuiResourceCensus after = GuiResourceCensus::Take();
        // Allows up to 1 MiB of unrelated growth (4 MiB / 4); a block still held would add the
        // full 4 MiB and fail.
        EXPECT_LT(after.committedPrivateBytes, before.committedPrivateBytes + kBlockBytes / 4)
            << "before: " << before.Describe() << "\nafter: " << after.Describe();
    }
}

TEST_F(GuiResourceCensusTest, AskingDoesNotChangeTheCount) {
    // The probes must not make objects of their own (GetIconInfo would, for one).
    const GuiResourceCensus first = GuiResourceCensus::Take();
    const GuiResourceCensus second = GuiResourceCensus::Take();
    EXPECT_TRUE(second.SameHandlesAs(first)) << first.Describe() << "\n" << second.Describe();
    // Two censuses of nothing but zeros would also agree, so the counts must be above zero while
    // the fixture's window exists.
    EXPECT_GT(first.GdiObjects(), 0) << "a process with a window holds GDI objects";
    EXPECT_GT(first.UserObjects(), 0);
}

}  // namespace
