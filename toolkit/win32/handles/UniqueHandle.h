/*
 * Gives Win32 handles a single owner through one template and small traits classes. Moves and the
 * destructor are built on Release, which gives the handle up without closing it, and Reset, which
 * closes the one held before. The empty value depends on the traits: INVALID_HANDLE_VALUE for
 * files, null for the others.
 */
#pragma once

#include <windows.h>

#include <utility>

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

    // From here on the caller has to close the returned handle.
    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
    // The new handle is stored before the old one is closed. Do not pass the handle already held:
    // it would be kept and closed.
    void Reset(Handle handle = Traits::Invalid()) {
        Handle old = std::exchange(m_handle, handle);
        if (old != Traits::Invalid()) Traits::Close(old);
    }

private:
    Handle m_handle = Traits::Invalid();
};

// For objects whose creating function reports failure with null, such as CreateEventW.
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

// Shared icons from LoadIcon do not belong here, as DestroyIcon is not meant for them.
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

// Deselect the object from its device context first; DeleteObject fails otherwise.
struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};

// After a successful SetWindowRgn the system owns the region, so Release it.
struct RegionHandleTraits {
    using Handle = HRGN;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteObject(h); }
};

// A memory device context made with CreateCompatibleDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle h) { ::DeleteDC(h); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueIcon = UniqueHandle<IconHandleTraits>;
using UniqueMenu = UniqueHandle<MenuHandleTraits>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits>;
using UniqueRegion = UniqueHandle<RegionHandleTraits>;
using UniqueMemoryDc = UniqueHandle<MemoryDcTraits>;
