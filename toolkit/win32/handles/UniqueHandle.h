#pragma once

#include <windows.h>

#include <utility>

// The owners of the Win32 handles that the launcher, its tests and its stand-in browser hold,
// so that no file frees a handle by hand and no path can forget to. A kind of handle that
// one file alone uses (WinINet's, say) brings its own traits for UniqueHandle there.

// Owns one Win32 handle and closes it exactly once. The traits say what "no handle" is and
// how the handle is released, so the same wrapper serves kernel handles, icons and menus.
template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : m_handle(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& other) noexcept : m_handle(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Traits::Invalid(); }

    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
    void Reset(Handle handle = Traits::Invalid()) {
        Handle old = std::exchange(m_handle, handle);
        if (old != Traits::Invalid()) Traits::Close(old);
    }
    // For out parameters (CreatePipe, RegOpenKeyExW): whatever was held goes first.
    Handle* Receive() {
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle = Traits::Invalid();
};

// --- Kernel objects ------------------------------------------------------------------------------

struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::CloseHandle(h); }
};

// CreateFileW reports failure with INVALID_HANDLE_VALUE rather than null.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::CloseHandle(h); }
};

// CreateActCtxW, too, fails with INVALID_HANDLE_VALUE.
struct ActivationContextTraits {
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::ReleaseActCtx(h); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::FreeLibrary(h); }
};

struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::RegCloseKey(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueActivationContext = UniqueHandle<ActivationContextTraits>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;

// --- Window objects --------------------------------------------------------------------------------

struct IconHandleTraits {
    using Handle = HICON;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DestroyIcon(h); }
};

// A menu attached to a window is destroyed with it, so Release it then.
struct MenuHandleTraits {
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DestroyMenu(h); }
};

struct WindowHandleTraits {
    using Handle = HWND;
    static Handle Invalid() { return nullptr; }
    // A child window may have gone with its parent already, and its handle may name nothing.
    static void Close(Handle h) {
        if (::IsWindow(h)) ::DestroyWindow(h);
    }
};

using UniqueIcon = UniqueHandle<IconHandleTraits>;
using UniqueMenu = UniqueHandle<MenuHandleTraits>;
using UniqueWindow = UniqueHandle<WindowHandleTraits>;

// --- GDI objects -----------------------------------------------------------------------------------

// Bitmaps, fonts, brushes, pens and regions all go with DeleteObject; the typed owners hand
// back the type that the calls taking them want, without a cast at every use. None may still
// be selected into a device context when it goes: Windows' DeleteObject refuses such an
// object, and it leaks.
template <typename Object>
struct GdiObjectTraits {
    using Handle = Object;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};

using UniqueGdiObject = UniqueHandle<GdiObjectTraits<HGDIOBJ>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;

// --- Device contexts -------------------------------------------------------------------------------

// A memory device context made with CreateCompatibleDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};

using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;

// A window's device context (or the screen's, for no window) from GetDC. It goes back with
// ReleaseDC, which wants the window it came from, so the owner keeps both. A DC kept makes
// the next GetDC take a new one from the system.
class WindowDc {
public:
    WindowDc() = default;
    explicit WindowDc(HWND window) : m_window(window), m_dc(::GetDC(window)) {}
    ~WindowDc() { Reset(); }

    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    WindowDc(WindowDc&& other) noexcept
        : m_window(std::exchange(other.m_window, nullptr)), m_dc(std::exchange(other.m_dc, nullptr)) {}
    WindowDc& operator=(WindowDc&& other) noexcept {
        if (this != &other) {
            Reset();
            m_window = std::exchange(other.m_window, nullptr);
            m_dc = std::exchange(other.m_dc, nullptr);
        }
        return *this;
    }

    HDC Get() const { return m_dc; }
    HWND Window() const { return m_window; }
    explicit operator bool() const { return m_dc != nullptr; }

    void Reset() {
        if (HDC dc = std::exchange(m_dc, nullptr)) ::ReleaseDC(m_window, dc);
        m_window = nullptr;
    }

private:
    HWND m_window = nullptr;
    HDC m_dc = nullptr;
};

// Selects an object into a DC for the guard's life and puts the one it replaced back after,
// so that the object leaves the DC before its owner deletes it: declare the guard after the
// object's owner. Not for regions: SelectObject answers a region with its complexity rather
// than the region it replaced (SelectClipRgn is the call for those).
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(::SelectObject(dc, object)) {}
    ~ScopedSelection() {
        if (Selected()) ::SelectObject(m_dc, m_previous);
    }

    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

    // False when the DC refused the object (a null one, one of the wrong kind for the DC);
    // the guard then has nothing to put back.
    bool Selected() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};
