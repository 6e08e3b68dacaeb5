// The window effects a layout asks for, under Wine and on Windows, driven by real mouse input
// where input is what matters: a transparent background (layered, per-pixel alpha, clicks
// through fully transparent pixels), the rounded window region, the caption band and size
// box of the hit test with a real drag, and a button's states under the pointer.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/win32/RealPointer.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/window/WindowImplBase.h"

namespace {

constexpr unsigned kEffectsSkinId = 101;
constexpr DWORD kPopupStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// How long a test waits for the system to deliver what it injected.
constexpr DWORD kInputWaitMs = 5000;

// The effects skin (tests/fixtures/skins/effects): shaped.xml is 120 x 80 with a transparent
// background whose image has three bands of 40 columns; caption.xml is 637 x 523 with size
// box 4,4,6,6, caption band 0,0,0,32 and corners 5,5; square.xml has neither corners nor
// transparency.
constexpr uint32_t kClearPixel = 0x00000000;
// (200, 100, 50) at alpha 128, premultiplied and truncated: (100, 50, 25).
constexpr uint32_t kHalfPixel = 0x80643219;
constexpr uint32_t kOpaquePixel = 0xFF2080E0;
constexpr uint32_t kButtonNormalPixel = 0xFF00A000;
constexpr uint32_t kButtonHotPixel = 0xFFDC0000;
constexpr uint32_t kButtonPushedPixel = 0xFFF0C800;
constexpr COLORREF kBackdropColour = RGB(255, 255, 255);
// What FramePixel reads beyond the frame (or before the first paint): not premultiplied (a
// colour above its alpha), so no pixel drawn has it.
constexpr uint32_t kOutsideTheFrame = 0x01020304;

COLORREF ColourOf(uint32_t opaquePixel) {
    return RGB((opaquePixel >> 16) & 0xFF, (opaquePixel >> 8) & 0xFF, opaquePixel & 0xFF);
}

// --- Waiting and reading back ------------------------------------------------------------------

// Dispatches this thread's messages until done() holds; false when it still does not after
// kInputWaitMs.
bool PumpUntil(const std::function<bool()>& done) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG message = {};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        if (done()) return true;
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= kInputWaitMs) return false;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, kInputWaitMs - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

// What the screen shows at a point, all windows composed.
COLORREF ScreenPixel(POINT screen) {
    const WindowDc dc(nullptr);
    return ::GetPixel(dc.Get(), screen.x, screen.y);
}

using real_pointer::RunningUnderWine;
using real_pointer::StartUnixProgram;

// --- Mouse input ---------------------------------------------------------------------------------

INPUT MouseInput(DWORD flags, POINT screen = {}) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    if (flags & MOUSEEVENTF_ABSOLUTE) {
        // Rounded up, so that both ways of scaling back (times width over 65536 or over
        // 65535, truncated) land on the pixel itself.
        const LONG width = ::GetSystemMetrics(SM_CXSCREEN);
        const LONG height = ::GetSystemMetrics(SM_CYSCREEN);
        input.mi.dx = static_cast<LONG>((static_cast<int64_t>(screen.x) * 65536 + width - 1) / width);
        input.mi.dy = static_cast<LONG>((static_cast<int64_t>(screen.y) * 65536 + height - 1) / height);
    }
    return input;
}

INPUT MoveTo(POINT screen) {
    return MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, screen);
}
INPUT Press() {
    return MouseInput(MOUSEEVENTF_LEFTDOWN);
}
INPUT Release() {
    return MouseInput(MOUSEEVENTF_LEFTUP);
}

POINT ScreenPointOf(const INPUT& move) {
    const LONG width = ::GetSystemMetrics(SM_CXSCREEN);
    const LONG height = ::GetSystemMetrics(SM_CYSCREEN);
    return {static_cast<LONG>(static_cast<int64_t>(move.mi.dx) * width / 65536),
            static_cast<LONG>(static_cast<int64_t>(move.mi.dy) * height / 65536)};
}

// The user's own mouse, moved and pressed. On Windows that is SendInput. Under Wine in a
// virtual desktop, SendInput moves the X pointer too, and the desktop's process, which owns
// the X window under the pointer, reports that move once more, late: a move injected before
// an earlier one has come back this way is undone by it. There the gesture goes through the
// X server (xdotool), as a real pointer's would, and this waits until Wine has seen the
// pointer arrive.
void Inject(std::vector<INPUT> inputs) {
    if (!RunningUnderWine()) {
        ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        return;
    }
    std::wstring command = L"/usr/bin/xdotool";
    std::optional<POINT> lastMove;
    for (const INPUT& input : inputs) {
        if (input.mi.dwFlags & MOUSEEVENTF_MOVE) {
            lastMove = ScreenPointOf(input);
            command += L" mousemove " + std::to_wstring(lastMove->x) + L" " + std::to_wstring(lastMove->y);
        }
        if (input.mi.dwFlags & MOUSEEVENTF_LEFTDOWN) command += L" mousedown 1";
        if (input.mi.dwFlags & MOUSEEVENTF_LEFTUP) command += L" mouseup 1";
    }
    StartUnixProgram(command);
    if (lastMove) {
        PumpUntil([&] { return real_pointer::CursorAt(*lastMove); });
    }
}

// A left click at a screen point as the user's own mouse makes it. On Windows that is
// SendInput. Wine's server places injected input by window rectangles and regions only: it
// knows nothing of the alpha a layered window pushed, so SendInput (and WindowFromPoint) find
// the shaped window even over its invisible pixels. Wine does give such a window an X shape
// cut from its alpha, so the X server routes its own pointer events through the holes; there
// the click goes through the X server, with xdotool, as a real pointer's would. Wine hands
// back no handle of a Unix program it starts, so the caller waits for the click to arrive.
void ClickAsThePointer(POINT screen) {
    if (!RunningUnderWine()) {
        Inject({MoveTo(screen), Press(), Release()});
        return;
    }
    StartUnixProgram(L"/usr/bin/xdotool mousemove --sync " + std::to_wstring(screen.x) + L" " +
                     std::to_wstring(screen.y) + L" click 1");
}

// --- What UpdateLayeredWindow is handed ----------------------------------------------------------

// Wine under Xvfb shapes and shows a layered window by the alpha bytes of the bitmap it gets,
// whatever blend and flags come with it, so on its screen a push without per-pixel alpha
// looks the same as one with it. The call itself is caught instead, through this program's
// import of the function: its slot in the import table, which every call in the program goes
// through, points at the recorder while one exists.
using UpdateLayeredWindowFunction = decltype(&::UpdateLayeredWindow);
extern "C" UpdateLayeredWindowFunction importedUpdateLayeredWindow __asm__("__imp__UpdateLayeredWindow@36");

// Points one of this program's import slots at another function for as long as it lives.
template <typename Function>
class ImportSlotOverride {
public:
    ImportSlotOverride(Function& slot, Function replacement) : m_slot(slot), m_real(slot) { Set(replacement); }
    ~ImportSlotOverride() { Set(m_real); }
    ImportSlotOverride(const ImportSlotOverride&) = delete;
    ImportSlotOverride& operator=(const ImportSlotOverride&) = delete;

    // The function the slot pointed at before.
    Function Real() const { return m_real; }

private:
    void Set(Function function) {
        DWORD protection = 0;
        ::VirtualProtect(&m_slot, sizeof(function), PAGE_READWRITE, &protection);
        m_slot = function;
        ::VirtualProtect(&m_slot, sizeof(function), protection, &protection);
    }

    Function& m_slot;
    Function m_real;
};

class LayeredPushRecorder {
public:
    struct Push {
        HWND window = nullptr;
        bool hasDestination = false;
        POINT destination{};
        SIZE size{};
        POINT source{};
        DWORD flags = 0;
        bool hasBlend = false;
        BLENDFUNCTION blend{};
    };

    LayeredPushRecorder() { s_active = this; }
    ~LayeredPushRecorder() { s_active = nullptr; }
    LayeredPushRecorder(const LayeredPushRecorder&) = delete;
    LayeredPushRecorder& operator=(const LayeredPushRecorder&) = delete;

    std::vector<Push> pushes;

private:
    static BOOL WINAPI Record(HWND window, HDC screen, POINT* destination, SIZE* size, HDC source,
                              POINT* sourceAt, COLORREF key, BLENDFUNCTION* blend, DWORD flags) {
        Push push;
        push.window = window;
        push.hasDestination = destination != nullptr;
        if (destination) push.destination = *destination;
        if (size) push.size = *size;
        if (sourceAt) push.source = *sourceAt;
        push.flags = flags;
        push.hasBlend = blend != nullptr;
        if (blend) push.blend = *blend;
        s_active->pushes.push_back(push);
        return s_active->m_slot.Real()(window, screen, destination, size, source, sourceAt, key, blend, flags);
    }

    static inline LayeredPushRecorder* s_active = nullptr;
    ImportSlotOverride<UpdateLayeredWindowFunction> m_slot{importedUpdateLayeredWindow, &Record};
};

// --- The windows --------------------------------------------------------------------------------

class EffectsWindow : public WindowImplBase {
public:
    explicit EffectsWindow(const wchar_t* layout) : m_layout(layout) {}

    std::vector<std::u16string> clicks;
    int leftButtonDowns = 0;
    int leftButtonUps = 0;

    CControlUI* Control(const char16_t* name) { return m_pm.FindControl(name); }
    CButtonUI* Button(const char16_t* name) { return dynamic_cast<CButtonUI*>(Control(name)); }
    const Surface& Frame() const { return m_pm.GetPaintedFrame(); }
    uint32_t FramePixel(POINT client) const {
        const Surface& frame = Frame();
        if (client.x < 0 || client.y < 0 || client.x >= frame.width || client.y >= frame.height)
            return kOutsideTheFrame;
        return frame.Row(client.y)[client.x];
    }
    POINT ToScreen(POINT client) const {
        ::ClientToScreen(m_hWnd, &client);
        return client;
    }
    // The centre of a control, in screen coordinates.
    POINT ScreenCentreOf(const char16_t* name) {
        const RECT pos = Control(name)->GetPos();
        return ToScreen(POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2});
    }

protected:
    const wchar_t* GetWndClassName() const override { return L"tembrel"; }
    const wchar_t* GetLayoutFolder() const override { return L".\\"; }
    const wchar_t* GetLayoutFile() const override { return m_layout; }
    UILIB_RESOURCETYPE GetResourceType() const override { return UILIB_ZIPRESOURCE; }
    unsigned GetResourceID() const override { return kEffectsSkinId; }
    void OnFinalMessage(HWND) override { delete this; }
    // Recorded, then handled as every window of the launcher does ("minbtn" minimizes).
    void OnClick(TNotifyUI& msg) override {
        clicks.push_back(msg.pSender->GetName().Str());
        WindowImplBase::OnClick(msg);
    }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN) ++leftButtonDowns;
        if (message == WM_LBUTTONUP) ++leftButtonUps;
        return WindowImplBase::HandleMessage(message, wParam, lParam);
    }

private:
    const wchar_t* m_layout;
};

// A plain window that paints itself white and counts the presses it gets.
class Backdrop {
public:
    explicit Backdrop(RECT screen) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &Backdrop::Procedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"EffectsBackdrop";
        ::RegisterClassW(&windowClass);  // the second time the class is there already
        m_window.Reset(::CreateWindowExW(0, L"EffectsBackdrop", L"backdrop", WS_POPUP | WS_VISIBLE,
                                         screen.left, screen.top, screen.right - screen.left,
                                         screen.bottom - screen.top, nullptr, nullptr,
                                         ::GetModuleHandleW(nullptr), this));
        ::UpdateWindow(m_window.Get());
    }
    int leftButtonDowns = 0;
    int leftButtonUps = 0;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Backdrop*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self && message == WM_LBUTTONDOWN) ++self->leftButtonDowns;
        if (self && message == WM_LBUTTONUP) ++self->leftButtonUps;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    UniqueWindow m_window;
};

class WindowEffects : public testing::Test {
protected:
    void SetUp() override {
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        CPaintManagerUI::SetResourceDll(::GetModuleHandleW(nullptr));
        // Out of the way of every window the tests open.
        Inject({MoveTo(kRestingPoint)});
        PumpUntil([] { return true; });
    }
    void TearDown() override {
        // A test that failed half-way through a press leaves no button held for the next.
        if (::GetAsyncKeyState(VK_LBUTTON) < 0) Inject({Release()});
        for (HWND window : m_windows) {
            if (::IsWindow(window)) ::DestroyWindow(window);
        }
        PumpUntil([] { return true; });
    }

    // The window's layout resizes it at once; it is placed at `at`, then shown and painted
    // unless hidden is asked for.
    EffectsWindow* Open(const wchar_t* layout, POINT at, bool hidden = false) {
        auto* window = new EffectsWindow(layout);
        if (!window->Create(nullptr, L"effects", kPopupStyle, 0, at.x, at.y, 100, 80)) {
            delete window;
            return nullptr;
        }
        m_windows.push_back(window->GetHWND());
        // Creation leaves a skinned window at the screen origin; the launcher places its
        // windows afterwards too.
        ::SetWindowPos(window->GetHWND(), nullptr, at.x, at.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!hidden) {
            ::ShowWindow(window->GetHWND(), SW_SHOWNOACTIVATE);
            ::UpdateWindow(window->GetHWND());
            PumpUntil([] { return true; });
        }
        return window;
    }

    static constexpr POINT kRestingPoint{5, 5};
    static constexpr POINT kShapedAt{300, 200};
    static constexpr POINT kCaptionAt{200, 150};

private:
    std::vector<HWND> m_windows;
};

// --- Transparent background ----------------------------------------------------------------------

TEST_F(WindowEffects, ATransparentBackgroundMakesTheWindowLayeredAtItsFirstPaint) {
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt, true);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::GetWindowLongW(window->GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_TRUE(window->Frame().IsEmpty());

    ::ShowWindow(window->GetHWND(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(window->GetHWND());
    EXPECT_NE(::GetWindowLongW(window->GetHWND(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(window->Frame().width, 120);
    EXPECT_EQ(window->Frame().height, 80);
}

TEST_F(WindowEffects, EachPaintPushesTheWholeFrameWithPerPixelAlphaWhereTheWindowIs) {
    LayeredPushRecorder recorder;
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
    ASSERT_NE(window, nullptr);
    // Moved after its first push: the next one goes to the new place.
    constexpr POINT kMovedTo{kShapedAt.x + 30, kShapedAt.y + 20};
    ::SetWindowPos(window->GetHWND(), nullptr, kMovedTo.x, kMovedTo.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::InvalidateRect(window->GetHWND(), nullptr, FALSE);
    ::UpdateWindow(window->GetHWND());

    ASSERT_GE(recorder.pushes.size(), 2u);
    EXPECT_EQ(recorder.pushes.front().destination.x, kShapedAt.x);
    EXPECT_EQ(recorder.pushes.front().destination.y, kShapedAt.y);
    EXPECT_EQ(recorder.pushes.back().destination.x, kMovedTo.x);
    EXPECT_EQ(recorder.pushes.back().destination.y, kMovedTo.y);
    for (const LayeredPushRecorder::Push& push : recorder.pushes) {
        EXPECT_EQ(push.window, window->GetHWND());
        EXPECT_TRUE(push.hasDestination);
        EXPECT_EQ(push.size.cx, 120);
        EXPECT_EQ(push.size.cy, 80);
        EXPECT_EQ(push.source.x, 0);
        EXPECT_EQ(push.source.y, 0);
        EXPECT_EQ(push.flags, static_cast<DWORD>(ULW_ALPHA));
        ASSERT_TRUE(push.hasBlend);
        EXPECT_EQ(push.blend.BlendOp, AC_SRC_OVER);
        EXPECT_EQ(push.blend.SourceConstantAlpha, 255);
        EXPECT_EQ(push.blend.AlphaFormat, AC_SRC_ALPHA);
    }
}

TEST_F(WindowEffects, TheLayeredFrameKeepsEachPixelsOwnAlphaThroughRepaints) {
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
    ASSERT_NE(window, nullptr);
    struct Case {
        POINT client;
        uint32_t pixel;
    };
    const Case cases[] = {
        {{0, 0}, kClearPixel},           {{39, 79}, kClearPixel},  {{40, 0}, kHalfPixel},
        {{79, 79}, kHalfPixel},          {{80, 60}, kOpaquePixel}, {{119, 79}, kOpaquePixel},
        {{100, 20}, kButtonNormalPixel},
    };
    // Each repaint draws over the frame the last one left: unless the painted part starts
    // transparent again, a half-transparent pixel grows more opaque every time.
    for (int paint = 0; paint < 3; ++paint) {
        ::InvalidateRect(window->GetHWND(), nullptr, FALSE);
        ::UpdateWindow(window->GetHWND());
        for (const Case& c : cases) {
            EXPECT_EQ(window->FramePixel(c.client), c.pixel)
                << "paint " << paint << " at (" << c.client.x << ", " << c.client.y << ")";
        }
    }
}

TEST_F(WindowEffects, AResizedLayeredWindowPushesItsWholeNewFrameWhateverPartAskedFirst) {
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
    ASSERT_NE(window, nullptr);
    const HWND handle = window->GetHWND();
    ::SetWindowPos(handle, nullptr, 0, 0, 160, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Only a corner asks to be repainted: the new frame is still pushed whole, so every pixel
    // of it must be painted, not only the corner.
    ::ValidateRect(handle, nullptr);
    const RECT corner{0, 0, 10, 10};
    ::InvalidateRect(handle, &corner, FALSE);
    ::UpdateWindow(handle);
    ASSERT_EQ(window->Frame().width, 160);
    ASSERT_EQ(window->Frame().height, 100);
    const Surface& frame = window->Frame();
    std::vector<uint32_t> afterCorner;
    for (int y = 0; y < frame.height; ++y) afterCorner.insert(afterCorner.end(), frame.Row(y), frame.Row(y) + frame.width);

    ::InvalidateRect(handle, nullptr, FALSE);
    ::UpdateWindow(handle);
    size_t differing = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.Row(y)[x] != afterCorner[static_cast<size_t>(y) * frame.width + x]) ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << "pixels of the first push that a full repaint paints otherwise";
    EXPECT_EQ(window->FramePixel({150, 90}), kOpaquePixel);
}

TEST_F(WindowEffects, TheScreenShowsWhatLiesBehindThroughClearPixelsAndTheImageWhereOpaque) {
    Backdrop backdrop(RECT{kShapedAt.x - 50, kShapedAt.y - 50, kShapedAt.x + 200, kShapedAt.y + 150});
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
    ASSERT_NE(window, nullptr);
    struct Case {
        POINT client;
        COLORREF colour;
    };
    const Case cases[] = {
        {{10, 40}, kBackdropColour},
        {{100, 60}, ColourOf(kOpaquePixel)},
        {{100, 20}, ColourOf(kButtonNormalPixel)},
    };
    // What windows show reaches the screen a little later.
    for (const Case& c : cases) {
        const POINT screen = window->ToScreen(c.client);
        EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(screen) == c.colour; }))
            << "(" << c.client.x << ", " << c.client.y << ") shows " << std::hex << ScreenPixel(screen);
    }
}

TEST_F(WindowEffects, AButtonOfALayeredWindowShowsItsHotImageOnScreen) {
    EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
    ASSERT_NE(window, nullptr);
    const POINT button = window->ScreenCentreOf(u"shapebtn");
    Inject({MoveTo(button)});
    // A layered window shows only what it pushes: the hot image has to be painted and pushed.
    EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(button) == ColourOf(kButtonHotPixel); }))
        << "the screen still shows " << std::hex << ScreenPixel(button);
    EXPECT_EQ(window->FramePixel(POINT{100, 20}), kButtonHotPixel);
}

TEST_F(WindowEffects, ClicksOnClearPixelsReachTheWindowBehind) {
    struct Case {
        const char* where;
        POINT client;
        bool reachesBackdrop;
    };
    const Case cases[] = {
        {"clear", {20, 40}, true},
        {"half transparent", {60, 40}, false},
        {"opaque", {100, 60}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Backdrop backdrop(RECT{kShapedAt.x - 50, kShapedAt.y - 50, kShapedAt.x + 200, kShapedAt.y + 150});
        EffectsWindow* window = Open(L"shaped.xml", kShapedAt);
        ASSERT_NE(window, nullptr);
        // Both on the screen first, the shaped window with its holes.
        const POINT clear = window->ToScreen(POINT{20, 40});
        const POINT opaque = window->ToScreen(POINT{100, 60});
        ASSERT_TRUE(PumpUntil([&] {
            return ScreenPixel(clear) == kBackdropColour && ScreenPixel(opaque) == ColourOf(kOpaquePixel);
        }));
        ClickAsThePointer(window->ToScreen(c.client));
        ASSERT_TRUE(PumpUntil([&] { return backdrop.leftButtonUps + window->leftButtonUps > 0; }))
            << "the click reached neither window";
        EXPECT_EQ(backdrop.leftButtonDowns, c.reachesBackdrop ? 1 : 0);
        EXPECT_EQ(window->leftButtonDowns, c.reachesBackdrop ? 0 : 1);
        ::DestroyWindow(window->GetHWND());
    }
}

// --- Rounded window region -----------------------------------------------------------------------

// The window's region, as GetWindowRgn copies it; null when it has none.
UniqueRegion WindowRegion(HWND window) {
    UniqueRegion region(::CreateRectRgn(0, 0, 0, 0));
    if (::GetWindowRgn(window, region.Get()) == ERROR) return UniqueRegion();
    return region;
}

struct RegionCase {
    const char* name;
    int showCommand;  // applied after the client is resized to 400 x 300
    bool maximizedSize;
    int thenShowCommand = 0;  // applied after that, when not 0
};

void PrintTo(const RegionCase& c, std::ostream* out) {
    *out << c.name;
}

class RoundedRegion : public WindowEffects, public testing::WithParamInterface<RegionCase> {};

TEST_P(RoundedRegion, FollowsTheSizeUnlessMinimized) {
    // At the origin, so that maximizing only resizes: a window that Wine hands to a window
    // manager, where there is none, keeps its old size when a maximize also moves it (any
    // program's window that sets a region at WM_SIZE). CTest makes this program's windows
    // Wine's own; run by hand, they are handed over.
    EffectsWindow* window = Open(L"caption.xml", POINT{0, 0});
    ASSERT_NE(window, nullptr);
    window->ResizeClient(400, 300);
    ::ShowWindow(window->GetHWND(), GetParam().showCommand);
    PumpUntil([] { return true; });
    if (GetParam().thenShowCommand != 0) {
        ::ShowWindow(window->GetHWND(), GetParam().thenShowCommand);
        PumpUntil([] { return true; });
    }

    // A minimized window keeps the region of the size it had.
    SIZE size{400, 300};
    if (GetParam().maximizedSize) {
        RECT rect = {};
        ::GetWindowRect(window->GetHWND(), &rect);
        size = SIZE{rect.right - rect.left, rect.bottom - rect.top};
        ASSERT_GT(size.cx, 400);
    }
    UniqueRegion region = WindowRegion(window->GetHWND());
    ASSERT_TRUE(region);
    struct Probe {
        POINT point;
        bool inside;
    };
    const Probe probes[] = {
        {{0, 0}, false},
        {{size.cx / 2, size.cy / 2}, true},
        {{size.cx - 1, size.cy / 2}, true},  // the region is one pixel wider than the window
        {{size.cx / 2, size.cy - 1}, true},
        {{size.cx - 1, size.cy - 1}, false},
        {{size.cx, size.cy / 2}, false},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(::PtInRegion(region.Get(), probe.point.x, probe.point.y) != FALSE, probe.inside)
            << "(" << probe.point.x << ", " << probe.point.y << ") of " << size.cx << " x " << size.cy;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShowStates, RoundedRegion,
    testing::Values(RegionCase{"Normal", SW_SHOWNORMAL, false}, RegionCase{"Maximized", SW_MAXIMIZE, true},
                    RegionCase{"Minimized", SW_MINIMIZE, false},
                    // Back at a size it had before: its region again.
                    RegionCase{"RestoredAfterMaximized", SW_MAXIMIZE, false, SW_RESTORE},
                    RegionCase{"RestoredAfterMinimized", SW_MINIMIZE, false, SW_RESTORE}),
    [](const testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

// Counts the regions this program hands to its windows, through its import of SetWindowRgn.
using SetWindowRgnFunction = decltype(&::SetWindowRgn);
extern "C" SetWindowRgnFunction importedSetWindowRgn __asm__("__imp__SetWindowRgn@12");

class RegionSetCounter {
public:
    RegionSetCounter() { s_active = this; }
    ~RegionSetCounter() { s_active = nullptr; }
    RegionSetCounter(const RegionSetCounter&) = delete;
    RegionSetCounter& operator=(const RegionSetCounter&) = delete;

    int calls = 0;

private:
    static int WINAPI Count(HWND window, HRGN region, BOOL redraw) {
        ++s_active->calls;
        return s_active->m_slot.Real()(window, region, redraw);
    }

    static inline RegionSetCounter* s_active = nullptr;
    ImportSlotOverride<SetWindowRgnFunction> m_slot{importedSetWindowRgn, &Count};
};

TEST_F(WindowEffects, ASizeMessageThatChangesNoSizeKeepsTheRegion) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    window->ResizeClient(400, 300);
    PumpUntil([] { return true; });
    RECT rect = {};
    ::GetWindowRect(window->GetHWND(), &rect);
    const LPARAM sameSize = MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top);

    RegionSetCounter counter;
    // As creation sends one after the layout has sized the window, and a restore does.
    window->SendMessage(WM_SIZE, SIZE_RESTORED, sameSize);
    EXPECT_EQ(counter.calls, 0);
    ASSERT_TRUE(WindowRegion(window->GetHWND()));
    // A real change still gets its region.
    window->ResizeClient(420, 300);
    PumpUntil([] { return true; });
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(WindowEffects, AWindowWithoutRoundCornersHasNoRegion) {
    EffectsWindow* window = Open(L"square.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    window->ResizeClient(250, 150);
    PumpUntil([] { return true; });
    EXPECT_FALSE(WindowRegion(window->GetHWND()));
}

// --- Caption band and size box -------------------------------------------------------------------

LRESULT HitTestAt(EffectsWindow& window, POINT client) {
    const POINT screen = window.ToScreen(client);
    return window.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
}

POINT CentreOf(CControlUI* control) {
    const RECT pos = control->GetPos();
    return POINT{(pos.left + pos.right) / 2, (pos.top + pos.bottom) / 2};
}

struct HitCase {
    POINT client;
    LRESULT expected;
};

void ExpectHits(EffectsWindow& window, const std::vector<HitCase>& cases) {
    for (const HitCase& c : cases) {
        EXPECT_EQ(HitTestAt(window, c.client), c.expected) << "(" << c.client.x << ", " << c.client.y << ")";
    }
}

TEST_F(WindowEffects, TheHitTestAnswersCaptionOverALabelClientOverAButtonAndTheSizeBoxBands) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    const POINT label = CentreOf(window->Control(u"title"));
    const POINT button = CentreOf(window->Control(u"pushbtn"));
    // 637 x 523 with size box 4,4,6,6: the right and bottom bands are one pixel narrower.
    ExpectHits(*window, {
                            {label, HTCAPTION},
                            {button, HTCLIENT},
                            {{3, 100}, HTLEFT},
                            {{4, 100}, HTCLIENT},
                            {{631, 100}, HTCLIENT},
                            {{632, 100}, HTRIGHT},
                            {{100, 3}, HTTOP},
                            {{100, 4}, HTCAPTION},
                            {{100, 517}, HTCLIENT},
                            {{100, 518}, HTBOTTOM},
                            {{632, 518}, HTBOTTOMRIGHT},
                            {{100, 32}, HTCLIENT},
                        });
}

TEST_F(WindowEffects, AMaximizedWindowHasNoSizeBox) {
    // At the origin, for the reason RoundedRegion gives.
    EffectsWindow* window = Open(L"caption.xml", POINT{0, 0});
    ASSERT_NE(window, nullptr);
    ::ShowWindow(window->GetHWND(), SW_MAXIMIZE);
    PumpUntil([] { return true; });
    ASSERT_TRUE(::IsZoomed(window->GetHWND()));
    RECT client = {};
    ::GetClientRect(window->GetHWND(), &client);
    ExpectHits(*window, {
                            {{3, 16}, HTCAPTION},
                            {{100, 2}, HTCAPTION},
                            {{3, 100}, HTCLIENT},
                            {{client.right - 2, 100}, HTCLIENT},
                            {{100, client.bottom - 2}, HTCLIENT},
                        });
}

struct DragCase {
    const char16_t* control;
    bool moves;
};

void PrintTo(const DragCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::u16string(c.control));
}

class CaptionDrag : public WindowEffects, public testing::WithParamInterface<DragCase> {};

TEST_P(CaptionDrag, PressMoveReleaseDragsOverALabelAndClicksAButton) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    RECT before = {};
    ::GetWindowRect(window->GetHWND(), &before);
    // Small enough to stay on the button, so that there the release is still inside it.
    constexpr POINT kDelta{8, 6};
    const POINT start = window->ScreenCentreOf(GetParam().control);
    const POINT halfWay{start.x + kDelta.x / 2, start.y + kDelta.y / 2};
    const POINT end{start.x + kDelta.x, start.y + kDelta.y};
    // All in one go: a press on the caption enters the system's move loop, which takes the
    // rest of the gesture from the queue before the test would get to inject it.
    Inject({MoveTo(start), Press(), MoveTo(halfWay), MoveTo(end), Release()});

    RECT after = {};
    auto windowAt = [&](LONG left, LONG top) {
        ::GetWindowRect(window->GetHWND(), &after);
        return after.left == left && after.top == top;
    };
    if (GetParam().moves) {
        EXPECT_TRUE(PumpUntil([&] { return windowAt(before.left + kDelta.x, before.top + kDelta.y); }))
            << "the window is at (" << after.left << ", " << after.top << ")";
        EXPECT_TRUE(window->clicks.empty());
    } else {
        EXPECT_TRUE(PumpUntil([&] { return !window->clicks.empty(); })) << "no click";
        EXPECT_EQ(window->clicks, std::vector<std::u16string>{GetParam().control});
        EXPECT_TRUE(windowAt(before.left, before.top))
            << "the window moved to (" << after.left << ", " << after.top << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, CaptionDrag,
                         testing::Values(DragCase{u"title", true}, DragCase{u"pushbtn", false}),
                         [](const testing::TestParamInfo<DragCase>& info) {
                             return info.param.moves ? std::string("OverTheLabel")
                                                     : std::string("OverTheButton");
                         });

// --- Button states under the pointer -------------------------------------------------------------

TEST_F(WindowEffects, AButtonIsHotUnderThePointerPushedWhilePressedAndClicksOnReleaseInside) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    CButtonUI* button = window->Button(u"pushbtn");
    ASSERT_NE(button, nullptr);
    const POINT centre = CentreOf(button);

    Inject({MoveTo(window->ToScreen(centre))});
    ASSERT_TRUE(PumpUntil([&] { return button->IsHot() && window->FramePixel(centre) == kButtonHotPixel; }));
    EXPECT_FALSE(button->IsPushed());

    Inject({Press()});
    ASSERT_TRUE(
        PumpUntil([&] { return button->IsPushed() && window->FramePixel(centre) == kButtonPushedPixel; }));
    EXPECT_TRUE(button->IsCaptured());
    EXPECT_TRUE(window->clicks.empty()) << "the click comes with the release";

    Inject({Release()});
    ASSERT_TRUE(PumpUntil([&] { return !window->clicks.empty(); })) << "no click";
    EXPECT_EQ(window->clicks, std::vector<std::u16string>{u"pushbtn"});
    EXPECT_FALSE(button->IsPushed());
    EXPECT_FALSE(button->IsCaptured());
    EXPECT_TRUE(PumpUntil([&] { return window->FramePixel(centre) == kButtonHotPixel; }));
}

TEST_F(WindowEffects, EachClickOfADoubleClickClicksTheButton) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    // The second press comes as WM_LBUTTONDBLCLK: the window class asks for double clicks.
    Inject({MoveTo(window->ScreenCentreOf(u"pushbtn")), Press(), Release(), Press(), Release()});
    EXPECT_TRUE(PumpUntil([&] { return window->clicks.size() == 2; })) << window->clicks.size() << " clicks";
}

TEST_F(WindowEffects, AButtonReleasedOutsideDoesNotClick) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    CButtonUI* button = window->Button(u"pushbtn");
    ASSERT_NE(button, nullptr);
    RECT frame = {};
    ::GetWindowRect(window->GetHWND(), &frame);

    Inject({MoveTo(window->ScreenCentreOf(u"pushbtn")), Press()});
    ASSERT_TRUE(PumpUntil([&] { return button->IsPushed(); }));
    // Below the window: the button holds the capture and still sees the pointer.
    Inject({MoveTo(POINT{frame.right - 20, frame.bottom + 40})});
    ASSERT_TRUE(PumpUntil([&] { return !button->IsPushed(); })) << "still pushed with the pointer outside";
    EXPECT_TRUE(button->IsCaptured());
    EXPECT_FALSE(button->IsHot());

    Inject({Release()});
    ASSERT_TRUE(PumpUntil([&] { return !button->IsCaptured(); }));
    EXPECT_TRUE(window->clicks.empty());
}

TEST_F(WindowEffects, AButtonIsNoLongerHotOnceThePointerMovesOntoTheCaption) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    CButtonUI* button = window->Button(u"pushbtn");
    ASSERT_NE(button, nullptr);
    Inject({MoveTo(window->ScreenCentreOf(u"pushbtn"))});
    ASSERT_TRUE(PumpUntil([&] { return button->IsHot(); }));
    // The label answers HTCAPTION: the window sees no client move there, only the leave.
    Inject({MoveTo(window->ScreenCentreOf(u"title"))});
    EXPECT_TRUE(PumpUntil([&] { return !button->IsHot(); }));
}

TEST_F(WindowEffects, AButtonThatMinimizesItsWindowIsNoLongerHotWhenTheWindowComesBack) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    CButtonUI* button = window->Button(u"minbtn");
    ASSERT_NE(button, nullptr);
    const POINT centre = CentreOf(button);
    Inject({MoveTo(window->ToScreen(centre))});
    ASSERT_TRUE(PumpUntil([&] { return button->IsHot(); }));
    Inject({Press(), Release()});
    ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(window->GetHWND()) != FALSE; }));
    Inject({MoveTo(kRestingPoint)});
    PumpUntil([] { return true; });

    ::ShowWindow(window->GetHWND(), SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] {
        return !button->IsHot() && window->FramePixel(centre) == kButtonNormalPixel;
    })) << (button->IsHot() ? "still hot" : "hot no more, but not drawn so");
}

TEST_F(WindowEffects, TheCursorIsTheHandOverAButtonOnly) {
    EffectsWindow* window = Open(L"caption.xml", kCaptionAt);
    ASSERT_NE(window, nullptr);
    const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    struct Case {
        const char16_t* control;
        HCURSOR cursor;
    };
    // Each case changes the cursor from the one before, so reaching it shows it was set.
    const Case cases[] = {
        {u"pushbtn", hand},
        {u"title", arrow},
        {u"pushbtn", hand},
        {u"page", arrow},
    };
    for (const Case& c : cases) {
        Inject({MoveTo(window->ScreenCentreOf(c.control))});
        EXPECT_TRUE(PumpUntil([&] { return ::GetCursor() == c.cursor; }))
            << "over " << testing::PrintToString(std::u16string(c.control));
    }
}

}  // namespace
