#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// What this process holds of the window system and of memory at one moment. Two counts taken
// around a long run show a leak: every handle the run forgot, every window it left behind,
// every block of memory it never gave back.
//
// GetGuiResources is what Windows itself counts, and it is exact there; Wine answers 0 for
// both kinds. So the census also counts for itself, in ways measured to work under Wine:
//
// - GDI: Wine's GDI handles are indices into the process's own handle table in the low word,
//   with a generation in the high word that a handle of generation 0 matches whatever it is;
//   GetObjectType on each low word therefore names every live object once.
// - USER: the windows of the process are enumerated (top-level ones with all their
//   descendants, and the message-only ones). Menus and cursors or icons are probed in Wine's
//   USER handle table, whose handles lie two apart ((index << 1) + 0x20; the odd value in
//   between names the same object); objects of other processes do not answer there.
// - Memory: Wine reports no PrivateUsage (it is 0), so the committed private pages of the
//   address space are added up instead, which is what "private bytes" means on Windows too.
struct GuiResourceCensus {
    DWORD systemGdiObjects = 0;
    DWORD systemUserObjects = 0;
    int gdiHandles = 0;
    int windows = 0;
    int menus = 0;
    int cursorsAndIcons = 0;
    uint64_t committedPrivateBytes = 0;

    static GuiResourceCensus Take();

    // The best count the platform offers: the system's own where it keeps one, ours otherwise.
    int GdiObjects() const { return systemGdiObjects ? static_cast<int>(systemGdiObjects) : gdiHandles; }
    int UserObjects() const {
        return systemUserObjects ? static_cast<int>(systemUserObjects) : windows + menus + cursorsAndIcons;
    }

    // The handle counts, side by side; memory is compared with a bound instead (heaps grow and
    // shrink in steps of their own).
    bool SameHandlesAs(const GuiResourceCensus& other) const {
        return systemGdiObjects == other.systemGdiObjects && systemUserObjects == other.systemUserObjects &&
               gdiHandles == other.gdiHandles && windows == other.windows && menus == other.menus &&
               cursorsAndIcons == other.cursorsAndIcons;
    }

    std::string Describe() const;
};

namespace gui_resource_census_detail {

constexpr unsigned kHandleSpace = 0x10000;
constexpr unsigned kFirstUserHandle = 0x20;
constexpr unsigned kUserHandleStep = 2;

inline int CountGdiHandles() {
    int live = 0;
    for (unsigned value = 0; value < kHandleSpace; ++value) {
        if (::GetObjectType(reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(value))) != 0) ++live;
    }
    return live;
}

template <typename IsLive>
int CountUserHandles(IsLive isLive) {
    int live = 0;
    for (unsigned value = kFirstUserHandle; value < kHandleSpace; value += kUserHandleStep) {
        if (isLive(static_cast<UINT_PTR>(value))) ++live;
    }
    return live;
}

// user32 exports it on Windows and in Wine alike, without a declaration in the headers. Unlike
// GetIconInfo it creates no bitmaps, so asking does not change the GDI count.
using GetCursorFrameInfoFunction = HCURSOR(WINAPI*)(HCURSOR cursor, DWORD reserved, DWORD step, DWORD* rate,
                                                    DWORD* steps);

inline GetCursorFrameInfoFunction CursorFrameInfo() {
    static const auto function = reinterpret_cast<GetCursorFrameInfoFunction>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetCursorFrameInfo")));
    return function;
}

inline int CountCursorsAndIcons() {
    const GetCursorFrameInfoFunction frameInfo = CursorFrameInfo();
    if (!frameInfo) return 0;
    return CountUserHandles([frameInfo](UINT_PTR value) {
        DWORD rate = 0;
        DWORD steps = 0;
        return frameInfo(reinterpret_cast<HCURSOR>(value), 0, 0, &rate, &steps) != nullptr;
    });
}

inline int CountMenus() {
    return CountUserHandles([](UINT_PTR value) { return ::IsMenu(reinterpret_cast<HMENU>(value)) != FALSE; });
}

inline bool IsOurs(HWND window) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId();
}

inline BOOL CALLBACK CountOne(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// A window of ours and everything inside it.
inline int WindowAndDescendants(HWND window) {
    int count = 1;
    ::EnumChildWindows(window, &CountOne, reinterpret_cast<LPARAM>(&count));
    return count;
}

inline BOOL CALLBACK CountIfOurs(HWND window, LPARAM count) {
    if (IsOurs(window)) *reinterpret_cast<int*>(count) += WindowAndDescendants(window);
    return TRUE;
}

inline int CountWindows() {
    int count = 0;
    ::EnumWindows(&CountIfOurs, reinterpret_cast<LPARAM>(&count));
    // Message-only windows are not top-level windows of the desktop; they are found by their
    // own parent.
    for (HWND window = ::FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
         window = ::FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr)) {
        if (IsOurs(window)) count += WindowAndDescendants(window);
    }
    return count;
}

inline uint64_t CountCommittedPrivateBytes() {
    uint64_t total = 0;
    MEMORY_BASIC_INFORMATION region = {};
    const BYTE* at = nullptr;
    while (::VirtualQuery(at, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
        const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
        if (next <= at) break;  // the top of the address space
        at = next;
    }
    return total;
}

}  // namespace gui_resource_census_detail

inline GuiResourceCensus GuiResourceCensus::Take() {
    namespace detail = gui_resource_census_detail;
    GuiResourceCensus census;
    census.systemGdiObjects = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    census.systemUserObjects = ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
    census.gdiHandles = detail::CountGdiHandles();
    census.windows = detail::CountWindows();
    census.menus = detail::CountMenus();
    census.cursorsAndIcons = detail::CountCursorsAndIcons();
    census.committedPrivateBytes = detail::CountCommittedPrivateBytes();
    return census;
}

inline std::string GuiResourceCensus::Describe() const {
    return "GDI " + std::to_string(GdiObjects()) + " (system " + std::to_string(systemGdiObjects) +
           ", table " + std::to_string(gdiHandles) + "), USER " + std::to_string(UserObjects()) +
           " (system " + std::to_string(systemUserObjects) + ", windows " + std::to_string(windows) +
           ", menus " + std::to_string(menus) + ", cursors and icons " + std::to_string(cursorsAndIcons) +
           "), committed private memory " + std::to_string(committedPrivateBytes / 1024) + " KiB";
}
