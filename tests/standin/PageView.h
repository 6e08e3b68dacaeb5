#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

#include "toolkit/win32/handles/UniqueHandle.h"

// What the stand-in shows where a page would be: its instance, the address and title of the
// page and what the browser is doing, as text on a light background, so that a screenshot of
// the launcher tells where each browser is.
struct PageViewText {
    unsigned instance = 0;
    std::wstring url;
    std::wstring title;
    std::wstring status;
};

class PageView {
public:
    PageView() = default;
    PageView(const PageView&) = delete;
    PageView& operator=(const PageView&) = delete;

    // A child of parent at rect (parent's client coordinates).
    bool Create(HWND parent, const RECT& rect);
    void Destroy() { m_window.Reset(); }
    HWND Window() const { return m_window.Get(); }

    void Move(const RECT& rect);
    void Show(bool visible);
    void SetText(PageViewText text);
    // Told of every key message that reaches the page's window, before the window's default
    // handling (which makes Alt+F4 the close command of the window the page lies in).
    void SetKeyListener(std::function<void(UINT message, WPARAM key)> listener) {
        m_keyListener = std::move(listener);
    }

    // Also what IViewObject::Draw paints into a host's device context.
    void Paint(HDC dc, const RECT& bounds) const;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    PageViewText m_text;
    std::function<void(UINT message, WPARAM key)> m_keyListener;
    UniqueWindow m_window;
};
