// win-probe: the end-to-end tests' eyes and hands inside the Wine desktop. X can tell a
// test little about a Win32 window (a message box's text, its class, which process owns
// it); Win32 itself can tell everything, so the tests ask this program.
//
//   win-probe windows [--all]     the desktop's top-level windows and their children
//   win-probe close HWND...       post WM_CLOSE to each window, as its close box would
//   win-probe minimize HWND...    minimise each window, as its minimise box would
//   win-probe restore HWND...     restore each window, as a click on its taskbar button would
//   win-probe tooltips HWND...    the tools of each tooltip control, with their tip texts
//   win-probe mutex -             whether a mutex exists under each exact name given on
//                                 standard input, one UTF-8 line each
//   win-probe lose-tray-icon HWND...  take each window's tray icon (id 0) out of the
//                                 notification area, as a shell that dies loses them
//   win-probe taskbar-created     tell every top-level window that the taskbar has been
//                                 created, as a shell that has come up again does; returns
//                                 once each has handled it
//
// Results go to standard output as one line of JSON. The exit code is 0 on success,
// 1 when a window to act on does not exist, 2 on a usage error.

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "tests/e2e/probe/JsonWriter.h"
#include "tests/e2e/probe/MutexLookup.h"
#include "tests/e2e/probe/ShellRestart.h"
#include "tests/e2e/probe/TooltipTools.h"
#include "tests/e2e/probe/WindowSnapshot.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoSuchWindow = 1;
constexpr int kExitUsage = 2;

long long HandleNumber(HWND window) {
    return static_cast<long long>(reinterpret_cast<UINT_PTR>(window));
}

void WriteWindow(JsonWriter& json, const WindowInfo& info) {
    json.BeginObject();
    json.NumberField("hwnd", HandleNumber(info.handle));
    json.NumberField("pid", info.processId);
    json.StringField("class", info.className);
    json.StringField("text", info.text);
    json.NumberField("id", info.controlId);
    json.BoolField("visible", info.visible);
    json.BoolField("minimized", info.minimized);
    json.BoolField("maximized", info.maximized);
    json.BoolField("enabled", info.enabled);
    json.Key("rect");
    json.BeginArray();
    for (LONG edge : {info.rect.left, info.rect.top, info.rect.right, info.rect.bottom}) json.Number(edge);
    json.EndArray();
    json.NumberField("owner", HandleNumber(info.owner));
    if (info.x11Window) json.NumberField("xwindow", static_cast<long long>(info.x11Window));
    if (!info.children.empty()) {
        json.Key("children");
        json.BeginArray();
        for (const WindowInfo& child : info.children) WriteWindow(json, child);
        json.EndArray();
    }
    json.EndObject();
}

int ListWindows(int argc, wchar_t** argv) {
    bool includeHidden = false;
    for (int i = 0; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--all") != 0) return kExitUsage;
        includeHidden = true;
    }
    const DesktopSnapshot snapshot = TakeDesktopSnapshot(includeHidden);
    JsonWriter json;
    json.BeginObject();
    json.NumberField("foreground", HandleNumber(snapshot.foreground));
    json.Key("windows");
    json.BeginArray();
    for (const WindowInfo& window : snapshot.windows) WriteWindow(json, window);
    json.EndArray();
    json.EndObject();
    json.Flush();
    return kExitOk;
}

// Window handles are given in decimal, as the listing prints them.
bool ParseHandle(const wchar_t* text, HWND* window) {
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0') return false;
    *window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
    return true;
}

// Applies one action to each window given, reporting per window whether it was done.
template <typename Action>
int ActOnWindows(int argc, wchar_t** argv, Action action) {
    if (argc == 0) return kExitUsage;
    int result = kExitOk;
    JsonWriter json;
    json.BeginArray();
    for (int i = 0; i < argc; ++i) {
        HWND window = nullptr;
        if (!ParseHandle(argv[i], &window)) return kExitUsage;
        const bool done = ::IsWindow(window) && action(window);
        if (!done) result = kExitNoSuchWindow;
        json.BeginObject();
        json.NumberField("hwnd", HandleNumber(window));
        json.BoolField("done", done);
        json.EndObject();
    }
    json.EndArray();
    json.Flush();
    return result;
}

// Posted, not sent: the probe must not wait on the window's thread, which may be inside a
// modal loop; the window handles the close when its own loop gets to it.
bool PostClose(HWND window) {
    return ::PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
}

// The asynchronous form is the one meant for another thread's window.
bool Minimize(HWND window) {
    ::ShowWindowAsync(window, SW_MINIMIZE);
    return true;
}

// What the taskbar sends to a minimized window's button click; posted for the same reason.
bool PostRestore(HWND window) {
    return ::PostMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0) != FALSE;
}

int ListTooltipTools(int argc, wchar_t** argv) {
    if (argc == 0) return kExitUsage;
    int result = kExitOk;
    JsonWriter json;
    json.BeginArray();
    for (int i = 0; i < argc; ++i) {
        HWND tooltip = nullptr;
        if (!ParseHandle(argv[i], &tooltip)) return kExitUsage;
        json.BeginObject();
        json.NumberField("hwnd", HandleNumber(tooltip));
        if (!::IsWindow(tooltip)) {
            result = kExitNoSuchWindow;
            json.BoolField("readable", false);
            json.EndObject();
            continue;
        }
        const TooltipTools tools = ReadTooltipTools(tooltip);
        json.BoolField("readable", tools.readable);
        json.NumberField("error", tools.error);
        json.Key("tools");
        json.BeginArray();
        for (const TooltipTool& tool : tools.tools) {
            json.BeginObject();
            json.NumberField("window", HandleNumber(tool.window));
            json.NumberField("id", static_cast<long long>(tool.id));
            json.Key("rect");
            json.BeginArray();
            for (LONG edge : {tool.rect.left, tool.rect.top, tool.rect.right, tool.rect.bottom}) json.Number(edge);
            json.EndArray();
            json.StringField("text", tool.text);
            json.EndObject();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
    json.Flush();
    return result;
}

// Standard input as UTF-8 lines. Wine turns a Unix command line into UTF-16 through the
// locale's character set, which on a bare CI machine is ASCII; a pipe carries any name.
std::vector<std::wstring> ReadInputLines() {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    while (::ReadFile(input, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);

    std::vector<std::wstring> lines;
    size_t begin = 0;
    while (begin < bytes.size()) {
        size_t end = bytes.find('\n', begin);
        if (end == std::string::npos) end = bytes.size();
        const int length = static_cast<int>(end - begin);
        std::wstring line(static_cast<size_t>(length), L'\0');
        const int converted =
            ::MultiByteToWideChar(CP_UTF8, 0, bytes.data() + begin, length, line.data(), length);
        line.resize(static_cast<size_t>(converted > 0 ? converted : 0));
        lines.push_back(std::move(line));
        begin = end + 1;
    }
    return lines;
}

int LookUpMutexes(int argc, wchar_t** argv) {
    if (argc != 1 || std::wcscmp(argv[0], L"-") != 0) return kExitUsage;
    JsonWriter json;
    json.BeginArray();
    for (const std::wstring& name : ReadInputLines()) {
        const MutexLookup lookup = LookUpMutex(name);
        json.BeginObject();
        json.StringField("name", lookup.name);
        json.BoolField("found", lookup.found);
        json.NumberField("error", lookup.error);
        json.EndObject();
    }
    json.EndArray();
    json.Flush();
    return kExitOk;
}

int TellTaskbarCreated(int argc) {
    if (argc != 0) return kExitUsage;
    const bool sent = AnnounceTaskbarCreated();
    JsonWriter json;
    json.BeginObject();
    json.BoolField("sent", sent);
    json.EndObject();
    json.Flush();
    return sent ? kExitOk : kExitNoSuchWindow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return kExitUsage;
    const std::wstring command = argv[1];
    if (command == L"windows") return ListWindows(argc - 2, argv + 2);
    if (command == L"close") return ActOnWindows(argc - 2, argv + 2, PostClose);
    if (command == L"minimize") return ActOnWindows(argc - 2, argv + 2, Minimize);
    if (command == L"restore") return ActOnWindows(argc - 2, argv + 2, PostRestore);
    if (command == L"tooltips") return ListTooltipTools(argc - 2, argv + 2);
    if (command == L"mutex") return LookUpMutexes(argc - 2, argv + 2);
    if (command == L"lose-tray-icon") return ActOnWindows(argc - 2, argv + 2, LoseTrayIcon);
    if (command == L"taskbar-created") return TellTaskbarCreated(argc - 2);
    return kExitUsage;
}
