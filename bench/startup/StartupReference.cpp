// startup-reference: the least any launcher of ours has to do before a player sees it, and
// so the yardstick of the launcher's start-up. It decodes the login picture that it carries
// as a resource, with the toolkit's own decoder, makes a layered window of the picture's size
// in the middle of the work area and pushes that one frame with UpdateLayeredWindow. Then it
// waits to be ended. No settings, no skin package, no layout, no browser: whatever the
// launcher spends beyond this is its own cost.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "bench/startup/PlainWindowClass.h"
#include "bench/startup/WorkAreaCentre.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr int kFrameResourceId = 1;  // startup_reference.rc
constexpr wchar_t kWindowClass[] = L"McStartupReference";
constexpr wchar_t kWindowTitle[] = L"startup reference";
// Nothing in the picture is keyed out: every pixel is drawn as its alpha says.
constexpr uint32_t kNoMask = 0;
constexpr int kExitNoFrame = 1;

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

// The picture's bytes as the loader mapped them: resources live as long as the module.
bool FindFrameResource(HINSTANCE instance, const uint8_t*& bytes, size_t& length) {
    HRSRC resource = ::FindResourceW(instance, MAKEINTRESOURCEW(kFrameResourceId), RT_RCDATA);
    if (!resource) return false;
    HGLOBAL loaded = ::LoadResource(instance, resource);
    if (!loaded) return false;
    bytes = static_cast<const uint8_t*>(::LockResource(loaded));
    length = ::SizeofResource(instance, resource);
    return bytes != nullptr && length != 0;
}

// Copies the picture into a top-down 32-bit DIB section and hands it to the window.
bool PushFrame(HWND window, const ImageBitmap& picture, POINT at) {
    UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
    if (!dc) return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.Width();
    info.bmiHeader.biHeight = -picture.Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(::CreateDIBSection(dc.Get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return false;
    std::memcpy(bits, picture.Bits(),
                static_cast<size_t>(picture.Width()) * picture.Height() * sizeof(uint32_t));
    // The bitmap must leave the DC before it is deleted: the selection goes first.
    const ScopedSelection selection(dc.Get(), bitmap.Get());
    SIZE size{picture.Width(), picture.Height()};
    POINT source{0, 0};
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    return ::UpdateLayeredWindow(window, nullptr, &at, &size, dc.Get(), &source, 0, &blend, ULW_ALPHA) !=
           FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    const uint8_t* bytes = nullptr;
    size_t length = 0;
    if (!FindFrameResource(instance, bytes, length)) return kExitNoFrame;
    ImageBitmap picture;
    bool hasAlpha = false;
    if (!DecodeImage(bytes, length, kNoMask, picture, hasAlpha)) return kExitNoFrame;

    if (!RegisterPlainWindowClass(kWindowClass, WindowProcedure, instance)) return kExitNoFrame;

    const SIZE size{picture.Width(), picture.Height()};
    const POINT at = CentreOfWorkArea(size);
    HWND window = ::CreateWindowExW(WS_EX_LAYERED, kWindowClass, kWindowTitle, WS_POPUP | WS_VISIBLE, at.x,
                                    at.y, size.cx, size.cy, nullptr, nullptr, instance, nullptr);
    if (!window) return kExitNoFrame;
    if (!PushFrame(window, picture, at)) return kExitNoFrame;

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}
