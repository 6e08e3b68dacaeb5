/*
 * Takes driver commands out of WM_COPYDATA messages and lets the owner run them later, from the
 * message loop. The window procedure passes each such message to OnCopyData, which copies it into
 * m_queue and posts a message to the same window; when that one is dispatched, RunQueuedCommand
 * hands the oldest entry to the owner. Work the browser posts to itself goes straight from the
 * window procedure to the owner. The window's user data holds the object pointer that ties the
 * static procedure to its mailbox.
 */
#include "tests/standin/DriverMailbox.h"

#include "tests/standin/JsonObject.h"
#include "tests/standin/StandinModule.h"

namespace {

constexpr UINT kRunCommandMessage = WM_APP + 1;
constexpr UINT kPostedWorkMessage = WM_APP + 2;
// A driver that does not take its answer within this time has given up waiting.
constexpr UINT kAnswerTimeoutMs = 5000;

bool RegisterMailboxClass(WNDPROC procedure) {
    // The initialiser runs once, so later mailboxes get the remembered result. A class that
    // already exists counts as success.
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = StandinModule::Instance();
        windowClass.lpszClassName = MailboxProtocol::kWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

}  // namespace

DriverMailbox::DriverMailbox(DriverMailboxOwner& owner, unsigned instance) : m_owner(owner) {
    if (!RegisterMailboxClass(&DriverMailbox::WindowProcedure)) return;
    const std::wstring name = MailboxProtocol::WindowName(::GetCurrentProcessId(), instance);
    // The last argument reaches WindowProcedure with WM_NCCREATE, so the window knows its mailbox
    // before this call returns.
    m_window.Reset(::CreateWindowExW(0, MailboxProtocol::kWindowClass, name.c_str(), 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, StandinModule::Instance(), this));
}

DriverMailbox::~DriverMailbox() {
    // Members are destroyed after this body, so the window still exists here and can be named as
    // the sender, which the client checks.
    for (const DriverCommand& command : m_queue)
        Answer(command.answerTo, JsonObject().Add("outcome", "destroyed").Text());
}

void DriverMailbox::PostWork(WPARAM what, LPARAM detail) {
    if (m_window) ::PostMessageW(m_window.Get(), kPostedWorkMessage, what, detail);
}

void DriverMailbox::Answer(HWND answerTo, const std::string& json) const {
    if (!answerTo || !::IsWindow(answerTo)) return;
    COPYDATASTRUCT data = {};
    data.dwData = MailboxProtocol::kAnswer;
    // No terminating null is sent; the receiver takes the length from here.
    data.cbData = static_cast<DWORD>(json.size());
    data.lpData = const_cast<char*>(json.data());
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(answerTo, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window.Get()),
                          reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &ignored);
}

LRESULT CALLBACK DriverMailbox::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* mailbox = reinterpret_cast<DriverMailbox*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (mailbox) {
        switch (message) {
            case WM_COPYDATA:
                return mailbox->OnCopyData(reinterpret_cast<HWND>(wParam),
                                           *reinterpret_cast<const COPYDATASTRUCT*>(lParam));
            case kRunCommandMessage:
                mailbox->RunQueuedCommand();
                // The mailbox may be gone by now, so it must not be read here.
                return 0;
            case kPostedWorkMessage:
                mailbox->m_owner.RunPostedWork(wParam, lParam);
                return 0;
            case WM_NCDESTROY:
                ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                break;
            default:
                break;
        }
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT DriverMailbox::OnCopyData(HWND sender, const COPYDATASTRUCT& data) {
    using MailboxProtocol::Command;
    // The number comes from another process, so its range is checked before the cast to Command: 1
    // to 12 pass, 0 and 13 do not.
    if (data.dwData < MailboxProtocol::kDescribe || data.dwData >= MailboxProtocol::kCommandsEnd)
        return FALSE;
    // The data is only ours for the length of this call; the command runs later, from our
    // own queue, as a click in the page would.
    m_queue.push_back(DriverCommand{static_cast<Command>(data.dwData),
                                    MailboxProtocol::UnpackArguments(data.lpData, data.cbData), sender});
    ::PostMessageW(m_window.Get(), kRunCommandMessage, 0, 0);
    // TRUE says only that the command was queued; its outcome travels separately, through Answer.
    return TRUE;
}

void DriverMailbox::RunQueuedCommand() {
    if (m_queue.empty()) return;
    // Moved out and popped before it runs, so a message loop inside the command finds the next
    // entry and not this one again.
    const DriverCommand command = std::move(m_queue.front());
    m_queue.pop_front();
    // The command may end the browser, and with it this mailbox: nothing of ours is touched
    // after it.
    m_owner.RunDriverCommand(command);
}
