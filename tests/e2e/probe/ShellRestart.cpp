#include "tests/e2e/probe/ShellRestart.h"

#include <shellapi.h>

namespace {

// A window that hangs must not hold the test up for ever.
constexpr UINT kAnswerTimeoutMs = 5000;

}  // namespace

bool LoseTrayIcon(HWND owner) {
    NOTIFYICONDATAW icon = {};
    icon.cbSize = sizeof(icon);
    icon.hWnd = owner;
    icon.uID = 0;
    return ::Shell_NotifyIconW(NIM_DELETE, &icon) != FALSE;
}

bool AnnounceTaskbarCreated() {
    const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    if (message == 0) return false;
    // Sent, not posted as the shell does, so that whoever asked can look at the tray as soon
    // as this returns.
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, kAnswerTimeoutMs,
                                 &ignored) != 0;
}
