#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "toolkit/core/markup/DialogBuilderCallback.h"
#include "toolkit/core/window/NotifyPump.h"
#include "toolkit/core/window/NotifyUI.h"
#include "toolkit/win32/window/MessageFilter.h"
#include "toolkit/win32/window/PaintManager.h"
#include "toolkit/win32/window/WindowWnd.h"

// Where a window's layout comes from.
enum UILIB_RESOURCETYPE {
    UILIB_FILE = 1,        // a folder of files
    UILIB_ZIP = 2,         // a ZIP file on disk
    UILIB_RESOURCE = 3,    // separate resources
    UILIB_ZIPRESOURCE = 4  // a ZIP archive held in a resource of the executable
};

// The skinned window every window of the program is built on: a native window whose look
// and controls come from a layout of the skin package, with a caption band, resize borders,
// rounded corners and per-pixel transparency as the layout asks.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override = default;

    void Notify(TNotifyUI& msg) override;
    LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    std::unique_ptr<CControlUI> CreateControl(const char16_t* elementName) override;

    CPaintManagerUI& GetPaintManager() { return m_pm; }

    // The one in-memory copy of the skin package, made by the first skinned window and kept
    // for the whole process (the archive reads it in place).
    static const uint8_t* GetResourceZipBuffer() { return m_lpResourceZIPBuffer.get(); }
    static uint32_t GetResourceZipSize() { return m_dwResourceZIPSize; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;

    virtual void InitWindow() {}
    void OnClick(TNotifyUI& msg) override;
    virtual const wchar_t* GetLayoutFolder() const = 0;
    virtual const wchar_t* GetLayoutFile() const = 0;
    virtual LRESULT ResponseDefaultKeyEvent(WPARAM key);
    virtual UILIB_RESOURCETYPE GetResourceType() const { return UILIB_FILE; }
    virtual const wchar_t* GetZIPFileName() const { return L""; }
    virtual unsigned GetResourceID() const { return 0; }
    virtual LONG GetStyle();

    virtual LRESULT OnClose(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcActivate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnGetMinMaxInfo(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseWheel(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseHover(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSize(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnChar(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKeyDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnKillFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnSetFocus(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonDown(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnLButtonUp(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnErasebkgnd(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT HandleCustomMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    CPaintManagerUI m_pm;

    static inline std::unique_ptr<uint8_t[]> m_lpResourceZIPBuffer;
    static inline uint32_t m_dwResourceZIPSize = 0;

private:
    // Copies the skin package resource once per process; false when it is missing or empty.
    bool LoadSkinPackage();

    // The window size and corners the rounded region was last made for: a WM_SIZE that
    // changes neither (the one creation sends after the layout has sized the window, a
    // restore from minimized) keeps the region it has.
    SIZE m_regionSize{-1, -1};
    SIZE m_regionCorner{0, 0};
};
