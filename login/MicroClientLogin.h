#pragma once

#include "WindowWnd.h"

// The program's first window. Its destruction ends the message loop and so the program.
class CMicroClientLogin : public CWindowWnd {
public:
    CMicroClientLogin() = default;
    ~CMicroClientLogin() override;

protected:
    const wchar_t* GetWndClassName() const override { return L"tembrel"; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
};

// The one login window object of the process, created without a native window on first use.
// After the object has deleted itself the accessor answers null.
CMicroClientLogin* GetLoginWindow();
