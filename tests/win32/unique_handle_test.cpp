// The owners of Win32 handles, shown to give back exactly what they own, exactly once, and in
// the order that GDI needs: an object selected into a DC goes back out before it is deleted.
#include "toolkit/win32/handles/UniqueHandle.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/win32/GuiResourceCensus.h"

namespace {

// Creates real GDI objects, icons, menus, windows, kernel handles and window DCs, hands each to an
// owning type and then asks the system whether it is gone. Two kinds of evidence are used:
// GuiResourceCensus snapshots compared around a batch of 25 objects, and direct questions about
// one handle, such as GetObjectType or IsWindow. The helpers return raw handles, so what they give
// must go straight into an owner. The fixture creates a window, an icon and a DC before each case,
// and a snapshot that serves as a starting point has to come after that.
constexpr int kObjects = 25;

using CensusCount = int (GuiResourceCensus::*)() const;

// kObjects owners of what make() gives raise the count by exactly as many, and letting them
// go brings it back to where it was.
template <typename Owner, typename Make>
testing::AssertionResult GoesWithItsOwner(Make make, CensusCount count) {
    const GuiResourceCensus before = GuiResourceCensus::Take();
    {
        // The vector lives in a scope of its own, so that its owners are gone before the last
        // snapshot. Nothing is reserved, so growth also moves owners about; a move that freed its
        // object would show in the middle count.
        std::vector<Owner> owners;
        for (int i = 0; i < kObjects; ++i) {
            owners.emplace_back(make());
            // An owner that is still empty means make() failed. Stopping here keeps that apart
            // from a wrong count.
            if (!owners.back()) return testing::AssertionFailure() << "nothing was made";
        }
        const GuiResourceCensus held = GuiResourceCensus::Take();
        // The difference must be exact: from 40 objects before, 65 must be held now, and 64 or 66
        // fails. The pointer to member picks which counter is read, as GDI and USER objects are
        // counted apart.
        if ((held.*count)() - (before.*count)() != kObjects)
            return testing::AssertionFailure()
                   << "before: " << before.Describe() << "\nheld: " << held.Describe();
    }
    const GuiResourceCensus after = GuiResourceCensus::Take();
    if (!after.SameHandlesAs(before))
        return testing::AssertionFailure()
               << "before: " << before.Describe() << "\nafter: " << after.Describe();
    return testing::AssertionSuccess();
}

LOGFONTW SomeFont() {
    LOGFONTW font = {};
    // A negative height asks for a character height of 15 units, where a positive one would mean
    // the cell with its internal leading.
    font.lfHeight = -15;
    return font;
}

// A DIB section: a memory DC takes one whatever the screen's format.
HBITMAP MakeDib() {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 8;
    // A negative height makes the rows run from the top down.
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // Receives the address of the pixels. That memory belongs to the bitmap and goes with it, so
    // there is nothing more to free.
    void* bits = nullptr;
    return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

HICON MakeIcon() {
    const uint32_t colour[16 * 16] = {};
    // One bit a pixel: 16 pixels take 2 bytes a row, which is the word alignment CreateBitmap
    // expects, and 16 rows take 32 bytes.
    const uint8_t mask[16 * 16 / 8] = {};
    // CreateIconIndirect copies both bitmaps, so these owners may free theirs on return and the
    // caller gets the icon alone to destroy.
    const UniqueBitmap colourBitmap(::CreateBitmap(16, 16, 1, 32, colour));
    const UniqueBitmap maskBitmap(::CreateBitmap(16, 16, 1, 1, mask));
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmColor = colourBitmap.Get();
    info.hbmMask = maskBitmap.Get();
    return ::CreateIconIndirect(&info);
}

LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    // The initialiser of a static local runs once, so the class is registered for the first window
    // only; a second registration of the name would fail. The pointer kept is to a string literal
    // and outlives windowClass.
    static const wchar_t* className = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &PlainWindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"UniqueHandleTestWindow";
        ::RegisterClassExW(&windowClass);
        return windowClass.lpszClassName;
    }();
    // Without WS_VISIBLE the window is never shown. It belongs to the calling thread, and only
    // that thread can destroy it.
    return ::CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 40, 30, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

class UniqueHandleTest : public testing::Test {
protected:
    void SetUp() override {
        // The first DC, icon and window of a process bring objects of the system's own, and
        // the thread keeps some of them while it has a window; they must be there before the
        // counts that the cases start from.
        m_window.Reset(MakeWindow());
        ASSERT_TRUE(m_window);
        const UniqueIcon icon(MakeIcon());
        const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    }

private:
    // Held until the fixture goes, after the case's own locals, so the thread has a window
    // throughout the case.
    UniqueWindow m_window;
};

// Bitmaps, fonts, brushes, pens, regions and DCs are counted as GDI objects; icons, menus and
// windows as USER objects. With the wrong counter the middle check would fail even for a correct
// owner.
TEST_F(UniqueHandleTest, EachKindIsFreedWithItsOwner) {
    const LOGFONTW font = SomeFont();
    EXPECT_TRUE(GoesWithItsOwner<UniqueBitmap>([] { return ::CreateBitmap(8, 8, 1, 32, nullptr); },
                                               &GuiResourceCensus::GdiObjects))
        << "bitmaps";
    EXPECT_TRUE(GoesWithItsOwner<UniqueBitmap>(&MakeDib, &GuiResourceCensus::GdiObjects)) << "DIB sections";
    EXPECT_TRUE(GoesWithItsOwner<UniqueFont>([&] { return ::CreateFontIndirectW(&font); },
                                             &GuiResourceCensus::GdiObjects))
        << "fonts";
    EXPECT_TRUE(GoesWithItsOwner<UniqueBrush>([] { return ::CreateSolidBrush(RGB(1, 2, 3)); },
                                              &GuiResourceCensus::GdiObjects))
        << "brushes";
    EXPECT_TRUE(GoesWithItsOwner<UniquePen>([] { return ::CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); },
                                            &GuiResourceCensus::GdiObjects))
        << "pens";
    EXPECT_TRUE(GoesWithItsOwner<UniqueRegion>([] { return ::CreateRectRgn(0, 0, 10, 10); },
                                               &GuiResourceCensus::GdiObjects))
        << "regions";
    EXPECT_TRUE(GoesWithItsOwner<UniqueGdiObject>([] { return ::CreateSolidBrush(RGB(4, 5, 6)); },
                                                  &GuiResourceCensus::GdiObjects))
        << "GDI objects of any kind";
    EXPECT_TRUE(GoesWithItsOwner<UniqueMemoryDc>([] { return ::CreateCompatibleDC(nullptr); },
                                                 &GuiResourceCensus::GdiObjects))
        << "memory DCs";
    EXPECT_TRUE(GoesWithItsOwner<UniqueIcon>(&MakeIcon, &GuiResourceCensus::UserObjects)) << "icons";
    EXPECT_TRUE(GoesWithItsOwner<UniqueMenu>(&::CreatePopupMenu, &GuiResourceCensus::UserObjects)) << "menus";
    EXPECT_TRUE(GoesWithItsOwner<UniqueWindow>(&MakeWindow, &GuiResourceCensus::UserObjects)) << "windows";
}

TEST_F(UniqueHandleTest, AnObjectHandedOnIsFreedOnceByItsLastOwner) {
    UniqueBrush first(::CreateSolidBrush(RGB(1, 2, 3)));
    // A plain copy of the handle, kept to question the system once the owners have let go.
    const HBRUSH brush = first.Get();
    UniqueBrush second(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(second.Get(), brush);
    // GetObjectType gives 0 for a handle that is no longer valid, so a type in the answer means
    // the brush is alive.
    EXPECT_EQ(::GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH)) << "a move frees nothing";

    // Taking another's object frees the one held before.
    UniqueBrush third(::CreateSolidBrush(RGB(4, 5, 6)));
    const HBRUSH replaced = third.Get();
    third = std::move(second);
    // Ask before creating another GDI object: a freed handle's value can be given out again.
    EXPECT_EQ(::GetObjectType(replaced), 0u);
    EXPECT_EQ(::GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));
    third.Reset();
    EXPECT_EQ(::GetObjectType(brush), 0u);

    // What was released is the caller's to free.
    UniqueBrush released(::CreateSolidBrush(RGB(7, 8, 9)));
    // Release empties the first owner, so only taker frees the brush at the end of the case.
    const UniqueBrush taker(released.Release());
    EXPECT_FALSE(released);
    EXPECT_EQ(::GetObjectType(taker.Get()), static_cast<DWORD>(OBJ_BRUSH));
}

TEST_F(UniqueHandleTest, AnOutParameterFreesWhatWasHeldFirst) {
    UniqueKernelHandle readEnd(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const HANDLE event = readEnd.Get();
    ASSERT_NE(event, nullptr);
    // Receive closes the event and empties the slot before giving out its address. The pointer
    // leads into readEnd itself, so it stays usable for CreatePipe below.
    HANDLE* const out = readEnd.Receive();
    DWORD flags = 0;
    EXPECT_FALSE(::GetHandleInformation(event, &flags)) << "the event is still open";
    EXPECT_EQ(*out, nullptr);
    EXPECT_FALSE(readEnd);

    UniqueKernelHandle writeEnd;
    // The read end is written through the pointer taken earlier, so readEnd owns it without
    // another call.
    ASSERT_TRUE(::CreatePipe(out, writeEnd.Receive(), nullptr, 0));
    EXPECT_TRUE(readEnd);
    EXPECT_TRUE(::GetHandleInformation(readEnd.Get(), &flags));
    EXPECT_TRUE(::GetHandleInformation(writeEnd.Get(), &flags));
}

TEST_F(UniqueHandleTest, AFileThatDidNotOpenIsNoFile) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring missing = std::wstring(folder) + L"no-such-folder-of-unique-handle-test\\file";
    const UniqueFileHandle failed(
        ::CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // CreateFileW reports failure with INVALID_HANDLE_VALUE and not with null, so an owner testing
    // for null alone would take this for an open file.
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Get(), INVALID_HANDLE_VALUE);
}

TEST_F(UniqueHandleTest, ASelectionPutsBackWhatItReplaced) {
    const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ originalBitmap = ::GetCurrentObject(dc.Get(), OBJ_BITMAP);
    const HGDIOBJ originalFont = ::GetCurrentObject(dc.Get(), OBJ_FONT);
    UniqueBitmap bitmap(MakeDib());
    const LOGFONTW logFont = SomeFont();
    const UniqueFont font(::CreateFontIndirectW(&logFont));
    const HBITMAP handle = bitmap.Get();
    {
        // The selections end in reverse order, font first and then bitmap, while the DC and both
        // objects, declared outside this scope, are still alive.
        const ScopedSelection selectedBitmap(dc.Get(), bitmap.Get());
        const ScopedSelection selectedFont(dc.Get(), font.Get());
        EXPECT_TRUE(selectedBitmap.Selected());
        EXPECT_TRUE(selectedFont.Selected());
        EXPECT_EQ(::GetCurrentObject(dc.Get(), OBJ_BITMAP), handle);
        EXPECT_EQ(::GetCurrentObject(dc.Get(), OBJ_FONT), font.Get());
    }
    EXPECT_EQ(::GetCurrentObject(dc.Get(), OBJ_BITMAP), originalBitmap);
    EXPECT_EQ(::GetCurrentObject(dc.Get(), OBJ_FONT), originalFont);
    // Out of the DC again, the bitmap can go.
    bitmap.Reset();
    EXPECT_EQ(::GetObjectType(handle), 0u);
}

TEST_F(UniqueHandleTest, ASelectionTheDcRefusedPutsNothingBack) {
    const UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    const HGDIOBJ originalBitmap = ::GetCurrentObject(dc.Get(), OBJ_BITMAP);
    {
        // SelectObject returns null for a null object, so there is no earlier object to restore
        // and the destructor must leave the DC alone.
        const ScopedSelection refused(dc.Get(), nullptr);
        EXPECT_FALSE(refused.Selected());
    }
    EXPECT_EQ(::GetCurrentObject(dc.Get(), OBJ_BITMAP), originalBitmap);
}

TEST_F(UniqueHandleTest, AWindowDcIsTheWindowsAndGoesBackToIt) {
    const UniqueWindow window(MakeWindow());
    ASSERT_TRUE(window);
    {
        const WindowDc dc(window.Get());
        ASSERT_TRUE(dc);
        EXPECT_EQ(dc.Window(), window.Get());
        // The system's own answer, beside the window that the owner remembers.
        EXPECT_EQ(::WindowFromDC(dc.Get()), window.Get());
    }
    // A window's DCs come from a cache that grows when every one is taken; the first round
    // fills it, and then DCs that go back leave the count where it was. A DC kept would take
    // one more from the system in every round.
    const auto holdAll = [&] {
        std::vector<WindowDc> held;
        for (int i = 0; i < kObjects; ++i) held.emplace_back(window.Get());
        for (const WindowDc& dc : held) EXPECT_TRUE(dc);
    };
    holdAll();
    const GuiResourceCensus before = GuiResourceCensus::Take();
    // If no DC went back, these three rounds would hold on to 75 of them.
    for (int round = 0; round < 3; ++round) holdAll();
    const GuiResourceCensus after = GuiResourceCensus::Take();
    EXPECT_TRUE(after.SameHandlesAs(before))
        << "before: " << before.Describe() << "\nafter: " << after.Describe();
}

TEST_F(UniqueHandleTest, AWindowDcHandedOnGoesBackOnce) {
    const UniqueWindow window(MakeWindow());
    ASSERT_TRUE(window);
    WindowDc first(window.Get());
    ASSERT_TRUE(first);
    const HDC dc = first.Get();
    WindowDc second(std::move(first));
    EXPECT_FALSE(first);
    // The window is cleared along with the DC, so the emptied owner has nothing left to release.
    EXPECT_EQ(first.Window(), nullptr);
    EXPECT_EQ(second.Get(), dc);
    EXPECT_EQ(second.Window(), window.Get());
    WindowDc third;
    third = std::move(second);
    EXPECT_FALSE(second);
    EXPECT_EQ(third.Get(), dc);
    third.Reset();
    EXPECT_FALSE(third);
}

TEST_F(UniqueHandleTest, TheScreensDcHasNoWindow) {
    const WindowDc screen(nullptr);
    ASSERT_TRUE(screen);
    // A null window is normal for the screen's DC, so whether an owner is empty must be judged by
    // its DC.
    EXPECT_EQ(screen.Window(), nullptr);
    EXPECT_EQ(::GetObjectType(screen.Get()), static_cast<DWORD>(OBJ_DC));
}

TEST_F(UniqueHandleTest, AWindowIsDestroyedWithItsOwner) {
    UniqueWindow owner(MakeWindow());
    const HWND window = owner.Get();
    ASSERT_TRUE(::IsWindow(window));
    owner.Reset();
    EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
