#pragma once

#include <windows.h>

#include <string>

#include "tests/standin/ScopedHandle.h"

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

    // Also what IViewObject::Draw paints into a host's device context.
    void Paint(HDC dc, const RECT& bounds) const;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    PageViewText m_text;
    ScopedWindow m_window;
};
