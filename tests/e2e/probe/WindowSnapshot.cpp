/*
 * Copies what Win32 reports about the desktop's windows into plain structs. EnumWindows calls back
 * for each top-level window, and that callback runs a nested EnumChildWindows to fill the record's
 * children before storing it. Callbacks reach their containers through the LPARAM; both
 * enumerations finish before returning, so pointers to locals stay valid throughout.
 */
#include "tests/e2e/probe/WindowSnapshot.h"

namespace {

std::wstring ReadWindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One extra character for the terminator that GetWindowTextW writes: a length of 4 needs a
    // buffer of 5. The text may change between the two calls, so the final size comes from the
    // count copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

std::wstring ReadClassName(HWND window) {
    wchar_t name[256];
    const int length = ::GetClassNameW(window, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

WindowInfo Describe(HWND window) {
    WindowInfo info;
    info.handle = window;
    ::GetWindowThreadProcessId(window, &info.processId);
    info.className = ReadClassName(window);
    info.text = ReadWindowText(window);
    info.controlId = ::GetDlgCtrlID(window);
    info.visible = ::IsWindowVisible(window) != FALSE;
    info.minimized = ::IsIconic(window) != FALSE;
    info.maximized = ::IsZoomed(window) != FALSE;
    info.enabled = ::IsWindowEnabled(window) != FALSE;
    ::GetWindowRect(window, &info.rect);
    info.owner = ::GetWindow(window, GW_OWNER);
    return info;
}

// EnumChildWindows visits every descendant, not only direct children; keeping the tree
// flat under its top-level window is what the tests need (find the text of a box).
BOOL CALLBACK CollectChild(HWND child, LPARAM target) {
    reinterpret_cast<std::vector<WindowInfo>*>(target)->push_back(Describe(child));
    return TRUE;
}

struct TopLevelCollection {
    bool includeHidden = false;
    std::vector<WindowInfo>* windows = nullptr;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM target) {
    auto& collection = *reinterpret_cast<TopLevelCollection*>(target);
    // TRUE skips this window and goes on; FALSE would end the whole enumeration.
    if (!collection.includeHidden && !::IsWindowVisible(window)) return TRUE;
    WindowInfo info = Describe(window);
    // A window without this property gives null, stored as 0.
    info.x11Window = reinterpret_cast<UINT_PTR>(::GetPropW(window, L"__wine_x11_whole_window"));
    ::EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&info.children));
    // Moved only after the child enumeration, which writes into info.children.
    collection.windows->push_back(std::move(info));
    return TRUE;
}

}  // namespace

DesktopSnapshot TakeDesktopSnapshot(bool includeHidden) {
    DesktopSnapshot snapshot;
    snapshot.foreground = ::GetForegroundWindow();
    TopLevelCollection collection{includeHidden, &snapshot.windows};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&collection));
    return snapshot;
}
