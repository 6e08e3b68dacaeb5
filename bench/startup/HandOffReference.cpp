// handoff-reference: the least any launcher of ours has to do between the login page's
// hand-off and the game window's first frame, and so the yardstick of the launcher's
// hand-off. At its start it decodes the game window's picture (the path on its command
// line) with the toolkit's own decoder and opens a mailbox of the kind the stand-in browser
// has (tests/standin/MailboxProtocol.h), so that the timer tells it to hand off as it tells
// the launcher's login page. On that navigation it does what the launcher's login frame does
// in the same place, and nothing more: a window of the game window's restored size, 1286 x
// 768, in the middle of the work area, maximized to the work area, then the answer to the
// page's caller; the window's first paint puts the picture on the screen in one call. No
// layout, no skin package, no browser: whatever the launcher spends beyond this is its own
// cost.
#include <windows.h>

#include <deque>
#include <optional>
#include <string>

#include "bench/startup/PictureFile.h"
#include "bench/startup/PlainWindowClass.h"
#include "bench/startup/WorkAreaCentre.h"
#include "launcher/LauncherNames.h"
#include "tests/standin/MailboxProtocol.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr wchar_t kWindowClass[] = L"McHandOffReference";
// The launcher's game window's title, by which the timer finds the window.
constexpr wchar_t kWindowTitle[] = L"tembrel";
constexpr unsigned kLoginPageInstance = 1;
constexpr UINT kRunCommandMessage = WM_APP + 1;
// As the stand-in browser answers: the page has loaded, and the navigation was taken from it.
constexpr char kLoadedPage[] = "{\"busy\":false,\"document\":{}}";
constexpr char kTakenOver[] = "{\"outcome\":\"cancelled\"}";
constexpr UINT kAnswerTimeoutMs = 5000;
constexpr int kExitNoPicture = 1;
constexpr int kExitNoWindow = 2;

struct QueuedCommand {
    MailboxProtocol::Command command;
    HWND answerTo;
};

struct Reference {
    ImageBitmap picture;
    BITMAPINFO pictureInfo = {};
    HWND mailbox = nullptr;
    UniqueWindow window;
    std::deque<QueuedCommand> queue;
};

Reference* g_reference = nullptr;

// The picture's path, which the timer quotes.
std::wstring PicturePath(const wchar_t* commandLine) {
    std::wstring path = commandLine ? commandLine : L"";
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return path;
}

void Answer(const Reference& reference, HWND answerTo, const char* json) {
    if (!answerTo || !::IsWindow(answerTo)) return;
    COPYDATASTRUCT data = {};
    data.dwData = MailboxProtocol::kAnswer;
    data.cbData = static_cast<DWORD>(std::char_traits<char>::length(json));
    data.lpData = const_cast<char*>(json);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(answerTo, WM_COPYDATA, reinterpret_cast<WPARAM>(reference.mailbox),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &ignored);
}

// The login frame's part of the hand-off: the game window, made once, and maximized.
void HandOff(Reference& reference) {
    if (!reference.window) {
        const SIZE size = kGameWindowRestoredClient;
        const POINT at = CentreOfWorkArea(size);
        reference.window.Reset(::CreateWindowExW(0, kWindowClass, kWindowTitle, WS_POPUP | WS_VISIBLE, at.x,
                                                 at.y, size.cx, size.cy, nullptr, nullptr,
                                                 ::GetModuleHandleW(nullptr), nullptr));
    }
    if (reference.window) ::ShowWindow(reference.window.Get(), SW_MAXIMIZE);
}

void RunQueuedCommand(Reference& reference) {
    if (reference.queue.empty()) return;
    const QueuedCommand queued = reference.queue.front();
    reference.queue.pop_front();
    if (queued.command == MailboxProtocol::kNavigate) {
        HandOff(reference);
        Answer(reference, queued.answerTo, kTakenOver);
    } else {
        Answer(reference, queued.answerTo, kLoadedPage);
    }
}

LRESULT CALLBACK MailboxProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA && g_reference) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (data->dwData != MailboxProtocol::kDescribe && data->dwData != MailboxProtocol::kNavigate)
            return FALSE;
        // Run later from the queue, as the stand-in browser runs a click in the page, never
        // inside the caller's SendMessage.
        g_reference->queue.push_back(QueuedCommand{static_cast<MailboxProtocol::Command>(data->dwData),
                                                   reinterpret_cast<HWND>(wParam)});
        ::PostMessageW(window, kRunCommandMessage, 0, 0);
        return TRUE;
    }
    if (message == kRunCommandMessage && g_reference) {
        RunQueuedCommand(*g_reference);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void PaintPicture(HWND window, const Reference& reference) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    if (dc) {
        const ImageBitmap& picture = reference.picture;
        ::SetDIBitsToDevice(dc, 0, 0, picture.Width(), picture.Height(), 0, 0, 0, picture.Height(),
                            picture.Bits(), &reference.pictureInfo, DIB_RGB_COLORS);
    }
    ::EndPaint(window, &paint);
}

// A window without a system frame would maximize over the whole monitor, taskbar included;
// the launcher's windows maximize to the work area, and so does this one.
void LimitMaximizedToWorkArea(HWND window, MINMAXINFO& info) {
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return;
    const RECT work = monitor.rcWork;
    const RECT whole = monitor.rcMonitor;
    info.ptMaxPosition.x = work.left - whole.left;
    info.ptMaxPosition.y = work.top - whole.top;
    info.ptMaxSize.x = work.right - work.left;
    info.ptMaxSize.y = work.bottom - work.top;
}

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_GETMINMAXINFO:
            LimitMaximizedToWorkArea(window, *reinterpret_cast<MINMAXINFO*>(lParam));
            return 0;
        case WM_ERASEBKGND:
            // The picture covers the window: nothing is drawn under it first.
            return 1;
        case WM_PAINT:
            if (g_reference) {
                PaintPicture(window, *g_reference);
                return 0;
            }
            break;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    Reference reference;
    std::wstring whyNot;
    std::optional<ImageBitmap> picture = DecodePictureFile(PicturePath(commandLine), whyNot);
    if (!picture) return kExitNoPicture;
    reference.picture = std::move(*picture);
    BITMAPINFOHEADER& header = reference.pictureInfo.bmiHeader;
    header.biSize = sizeof(header);
    header.biWidth = reference.picture.Width();
    header.biHeight = -reference.picture.Height();  // top-down, as decoded
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    g_reference = &reference;

    if (!RegisterPlainWindowClass(kWindowClass, WindowProcedure, instance) ||
        !RegisterPlainWindowClass(MailboxProtocol::kWindowClass, MailboxProcedure, instance))
        return kExitNoWindow;
    // Named as the stand-in browser names the mailbox of a process's first page.
    const std::wstring name = MailboxProtocol::WindowName(::GetCurrentProcessId(), kLoginPageInstance);
    UniqueWindow mailbox(::CreateWindowExW(0, MailboxProtocol::kWindowClass, name.c_str(), 0, 0, 0, 0, 0,
                                           HWND_MESSAGE, nullptr, instance, nullptr));
    if (!mailbox) return kExitNoWindow;
    reference.mailbox = mailbox.Get();

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    g_reference = nullptr;
    return 0;
}
