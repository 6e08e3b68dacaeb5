#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "toolkit/win32/handles/UniqueHandle.h"

// Work that must not run inside the browser's own event: posted to a message-only window of
// its own, it runs from the message loop once the event (and whatever else is queued before
// it) is over. Work still waiting when the object goes is dropped with it.
class CPostedWork {
public:
    CPostedWork() = default;
    CPostedWork(const CPostedWork&) = delete;
    CPostedWork& operator=(const CPostedWork&) = delete;

    void Post(std::function<void()> work);

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool EnsureWindow();
    void RunNext();

    std::deque<std::function<void()>> m_work;
    UniqueWindow m_window;
};
