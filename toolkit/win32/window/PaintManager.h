#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "toolkit/core/text/DuiString.h"
#include "toolkit/core/window/PaintManagerCore.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/window/MessageFilter.h"

// The manager of one skinned window: the portable tree, layout, images and input routing of
// CPaintManagerCore on a native window, plus the process-wide facts every window shares
// (the module the toolkit registers its classes with, the module resources come from, the
// skin package) and the message loop with its pre-translation.
class CPaintManagerUI : public CPaintManagerCore {
public:
    CPaintManagerUI();
    ~CPaintManagerUI() override;

    // Binds the manager to its window and enters it in the pre-translation list.
    void Init(HWND window);
    HWND GetPaintWindow() const { return m_window; }

    // Window messages the tree cares about: painting, size, mouse, keys, cursor. True when
    // the message was taken; result then holds its answer.
    bool MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The frame as last painted: what went to the screen, and for a transparent background
    // exactly the pixels handed to UpdateLayeredWindow, which the system keeps no readable
    // copy of. Empty before the first paint. Tests read it back.
    const Surface& GetPaintedFrame() const { return m_offscreen; }

    std::unique_ptr<CControlUI> CreatePlatformControl(std::u16string_view elementName) override;

    // --- Process-wide --------------------------------------------------------------------
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    // The executable's folder with its trailing backslash; empty before SetInstance.
    static CDuiString GetInstancePath();
    static void SetResourceDll(HINSTANCE instance);
    static HINSTANCE GetResourceDll();
    static void SetResourcePath(const CDuiString& path);
    static const CDuiString& GetResourcePath();
    // Opens the skin package over bytes that must live as long as the process; does nothing
    // once a package is open.
    static void SetResourceZip(const void* bytes, uint32_t size);
    static const CDuiString& GetResourceZip();
    static bool IsCachedResourceZip();

    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

    // Runs the thread's message loop until WM_QUIT.
    static void MessageLoop();
    // Offers a queued message to the windows it concerns; true when one of them took it.
    static bool TranslateMessage(const MSG* message);

protected:
    void OnInitSizeChanged(SIZE size) override;
    void OnInvalidate(const RECT& rect) override;
    void OnMouseCaptureChanged(bool captured) override;

private:
    bool OfferToTranslators(MSG* message);
    bool OfferToFilters(const MSG* message);

    void Paint();
    bool EnsureOffscreen(SIZE size);
    void TrackMouse();
    void UpdateToolTip();

    HWND m_window = nullptr;
    std::vector<IMessageFilterUI*> m_preMessageFilters;
    std::vector<ITranslateAccelerator*> m_translators;

    // The frame is painted into this bitmap first; a window with a transparent background
    // hands it to the system as its whole picture, any other copies the painted part over.
    // Members go in reverse order: the DC first, so it lets go of the bitmap before that is
    // deleted.
    UniqueGdiObject m_offscreenBitmap;
    UniqueMemoryDc m_offscreenDC;
    Surface m_offscreen;
    bool m_layeredPushed = false;
    // A bitmap just made holds nothing of the frame yet: its first paint covers all of it,
    // whatever part of the window asked, so no pixel of it is ever shown unpainted.
    bool m_offscreenUnpainted = false;
    // Until the window has been painted once, and while it is not yet on the screen, nothing
    // it shows can be out of date: showing it marks the whole of it for its first paint.
    bool m_paintedOnce = false;

    bool m_trackingMouse = false;
    HWND m_toolTip = nullptr;
    CControlUI* m_toolTipControl = nullptr;
};
