#pragma once

#include <windows.h>

#include "toolkit/win32/handles/UniqueHandle.h"

// The native-window wrapper every window of the program is built on. One shared window
// procedure finds the object through the window itself, which is why windows of different
// classes can share one registered class name.
class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    HWND Create(HWND parent, const wchar_t* title, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                HMENU menu = nullptr);

    // show false hides whatever takeFocus says; show with focus is SW_SHOWNORMAL, without it
    // SW_SHOWNOACTIVATE. Nothing happens while there is no window.
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Posts WM_CLOSE and returns at once; the window closes from the message loop.
    void Close(UINT code = IDOK);
    void CenterWindow();
    void ResizeClient(int cx = -1, int cy = -1);
    // Loads icon resource id at the large and small system sizes and makes them the window's.
    void SetIcon(UINT id);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual const wchar_t* GetWndClassName() const = 0;
    virtual const wchar_t* GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return CS_DBLCLKS; }

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The last call the object receives from its window; the window handle is already null.
    virtual void OnFinalMessage(HWND window) { (void)window; }

    HWND m_hWnd = nullptr;

private:
    bool RegisterWindowClass();
    bool RegisterSuperclass();
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_defaultProcedure = ::DefWindowProcW;
    UniqueIcon m_bigIcon;
    UniqueIcon m_smallIcon;
};
