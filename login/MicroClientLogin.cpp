#include "MicroClientLogin.h"

namespace {
CMicroClientLogin* g_loginWindow = nullptr;
bool g_loginWindowEnded = false;
}  // namespace

CMicroClientLogin* GetLoginWindow() {
    if (!g_loginWindow && !g_loginWindowEnded) g_loginWindow = new CMicroClientLogin();
    return g_loginWindow;
}

CMicroClientLogin::~CMicroClientLogin() {
    if (g_loginWindow == this) {
        g_loginWindow = nullptr;
        g_loginWindowEnded = true;
    }
}

LRESULT CMicroClientLogin::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) ::PostQuitMessage(0);
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

void CMicroClientLogin::OnFinalMessage(HWND) {
    delete this;
}
