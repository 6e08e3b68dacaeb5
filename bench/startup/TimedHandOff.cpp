#include "bench/startup/TimedHandOff.h"

#include <vector>

#include "bench/startup/RunningProgram.h"
#include "bench/startup/Stopwatch.h"
#include "tests/standin/MailboxClient.h"

namespace {

// The login page's browser is the first one the program makes.
constexpr unsigned kLoginPageInstance = 1;
// How often the login page is asked whether it has loaded; its answer carries its journal,
// so not every millisecond.
constexpr DWORD kPageReadyPollMs = 50;
constexpr DWORD kDescribeTimeoutMs = 5000;
// A mailbox takes a command at once (it only queues it); longer means the page's thread hangs.
constexpr DWORD kSendTimeoutMs = 5000;
// As startup-timer: a millisecond between looks at the screen, woken early by anything sent
// to this thread (the page's answer, which the page waits for).
constexpr DWORD kPollIntervalMs = 1;
// The page answers once the hand-off has run; the frame may come before it or after.
constexpr DWORD kAnswerTimeoutMs = 10000;

// A description of the page (the stand-in browser's JSON) that says it has a document and
// nothing is loading.
bool SaysPageLoaded(const std::string& description) {
    return description.find("\"busy\":false") != std::string::npos &&
           description.find("\"document\":null") == std::string::npos;
}

bool SaysNavigationTakenOver(const std::string& answer) {
    return answer.find("\"outcome\":\"cancelled\"") != std::string::npos;
}

std::wstring Widened(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

struct TitledWindowSearch {
    DWORD processId;
    const std::wstring* title;
    HWND found;
};

BOOL CALLBACK CheckTitledWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<TitledWindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window)) return TRUE;
    wchar_t title[64] = {};
    ::GetWindowTextW(window, title, 64);
    if (*search->title != title) return TRUE;
    search->found = window;
    return FALSE;
}

// The program's visible top-level window of that title, if it has one yet.
HWND FindTitledWindow(DWORD processId, const std::wstring& title) {
    TitledWindowSearch search{processId, &title, nullptr};
    ::EnumWindows(CheckTitledWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Until the program's login page has a mailbox and says it has loaded; its mailbox, or null
// and the reason.
HWND WaitForLoadedPage(const RunningProgram& running, MailboxClient& mailbox, const Stopwatch& clock,
                       DWORD timeoutMs, std::wstring& whyNot) {
    for (;;) {
        if (running.HasEnded()) {
            whyNot = running.WhyEnded() + L" before its login page had loaded";
            return nullptr;
        }
        if (HWND page = FindInstanceMailbox(running.ProcessId(), kLoginPageInstance)) {
            const std::optional<std::string> description =
                mailbox.Ask(page, MailboxProtocol::kDescribe, {}, kDescribeTimeoutMs);
            if (description && SaysPageLoaded(*description)) return page;
        }
        if (clock.ElapsedMs() > timeoutMs) {
            whyNot = L"its login page did not load (is the stand-in browser registered, the site served?)";
            return nullptr;
        }
        ::Sleep(kPageReadyPollMs);
    }
}

}  // namespace

HandOffMeasurement MeasureHandOff(const std::wstring& program, const std::wstring& picture,
                                  const FrameSignature& frame, HDC screen, const HandOffOptions& options) {
    HandOffMeasurement result;
    std::wstring commandLine = L"\"" + program + L"\" \"" + picture + L"\"";
    const std::wstring folder = FolderOf(program);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};

    const Stopwatch sinceStart;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        result.whyNot = L"cannot start it (error " + std::to_wstring(::GetLastError()) + L")";
        return result;
    }
    const RunningProgram running(info);

    MailboxClient mailbox;
    const HWND page = WaitForLoadedPage(running, mailbox, sinceStart, options.timeoutMs, result.whyNot);
    if (!page) return result;
    result.pageReadyMs = sinceStart.ElapsedMs();
    // The login screen's own work (its first paints, the page's) is over before the player
    // could click anything.
    ::Sleep(options.settleMs);

    const Stopwatch clock;
    if (!mailbox.Send(page, MailboxProtocol::kNavigate, {options.address}, kSendTimeoutMs)) {
        result.whyNot = L"its login page did not take the navigation";
        return result;
    }
    HWND window = nullptr;
    for (;;) {
        mailbox.Pump();
        if (mailbox.Answer() && !result.answerMs) result.answerMs = clock.ElapsedMs();
        if (running.HasEnded()) {
            result.whyNot = running.WhyEnded() + L" before the game window's first frame";
            return result;
        }
        if (!window) {
            window = FindTitledWindow(running.ProcessId(), options.windowTitle);
            if (window) result.windowMs = clock.ElapsedMs();
        }
        if (window) {
            RECT rect = {};
            ::GetWindowRect(window, &rect);
            result.windowOrigin = POINT{rect.left, rect.top};
            result.windowSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
            if (frame.IsShownAt(screen, result.windowOrigin)) {
                result.firstFrameMs = clock.ElapsedMs();
                break;
            }
        }
        if (clock.ElapsedMs() > options.timeoutMs) {
            result.whyNot =
                window ? L"its game window never showed the frame" : L"it never made its game window";
            return result;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollIntervalMs, QS_ALLINPUT);
    }

    // A frame alone is not a hand-off: the page must also say that the navigation was taken
    // from it.
    while (!mailbox.Answer() && clock.ElapsedMs() < result.firstFrameMs + kAnswerTimeoutMs) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollIntervalMs, QS_ALLINPUT);
        mailbox.Pump();
    }
    if (!mailbox.Answer()) {
        result.whyNot = L"its login page never said how the navigation ended";
        return result;
    }
    if (!result.answerMs) result.answerMs = clock.ElapsedMs();
    if (!SaysNavigationTakenOver(*mailbox.Answer())) {
        result.whyNot = L"the navigation was not taken from the page: " + Widened(*mailbox.Answer());
        return result;
    }
    result.ok = true;
    return result;
}
