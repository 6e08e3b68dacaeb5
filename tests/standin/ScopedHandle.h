#pragma once

#include <windows.h>

#include <utility>

// Owns one Win32 handle and releases it exactly once; the traits say what "none" is and how
// the handle goes away, so windows, fonts, registry keys and internet handles share it.
template <typename Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : m_handle(handle) {}
    ~ScopedHandle() { Reset(); }

    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : m_handle(other.Release()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Handle Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != Handle{}; }
    Handle Release() { return std::exchange(m_handle, Handle{}); }
    void Reset(Handle handle = Handle{}) {
        const Handle old = std::exchange(m_handle, handle);
        if (old != Handle{}) Traits::Close(old);
    }
    // For out parameters: whatever was held goes first.
    Handle* Receive() {
        Reset();
        return &m_handle;
    }

private:
    Handle m_handle{};
};

struct WindowTraits {
    using Handle = HWND;
    // The parent may have taken a child window with it already.
    static void Close(HWND window) {
        if (::IsWindow(window)) ::DestroyWindow(window);
    }
};
using ScopedWindow = ScopedHandle<WindowTraits>;

struct GdiObjectTraits {
    using Handle = HGDIOBJ;
    static void Close(HGDIOBJ object) { ::DeleteObject(object); }
};
using ScopedGdiObject = ScopedHandle<GdiObjectTraits>;

struct RegistryKeyTraits {
    using Handle = HKEY;
    static void Close(HKEY key) { ::RegCloseKey(key); }
};
using ScopedRegistryKey = ScopedHandle<RegistryKeyTraits>;

struct LibraryTraits {
    using Handle = HMODULE;
    static void Close(HMODULE module) { ::FreeLibrary(module); }
};
using ScopedLibrary = ScopedHandle<LibraryTraits>;
