/*
 * Sends commands to a page's mailbox window by WM_COPYDATA and collects the answer, which comes
 * back as a separate WM_COPYDATA to a message-only window owned by this object. Send forgets the
 * previous answer and notes which mailbox was asked; WindowProcedure then stores an answer only
 * from that one. Ask joins the two by pumping until the answer is there, time runs out or the
 * mailbox window is gone. The window belongs to the thread that constructed the object, so
 * commands and pumping belong on that thread too.
 */
#include "bench/startup/PageMailbox.h"

#include <algorithm>

namespace {

constexpr wchar_t kTimerWindowClass[] = L"McHandOffTimerMailbox";
// A mailbox takes a command at once (it only queues it); longer means the page's thread hangs.
constexpr UINT kSendTimeoutMs = 5000;

}  // namespace

PageMailbox::PageMailbox() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &PageMailbox::WindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTimerWindowClass;
    ::RegisterClassExW(&windowClass);
    // WindowProcedure keeps the pointer passed here, so the object must stay at one address. If
    // creation fails, Send refuses each command.
    m_window.Reset(::CreateWindowExW(0, kTimerWindowClass, L"hand-off timer", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, ::GetModuleHandleW(nullptr), this));
}

HWND PageMailbox::Find(DWORD processId, unsigned instance) {
    const std::wstring name = MailboxProtocol::WindowName(processId, instance);
    return ::FindWindowExW(HWND_MESSAGE, nullptr, MailboxProtocol::kWindowClass, name.c_str());
}

bool PageMailbox::Send(HWND mailbox, MailboxProtocol::Command command,
                       const std::vector<std::wstring>& arguments) {
    if (!m_window) return false;
    // Both are set before sending, because an answer can already be delivered while
    // SendMessageTimeoutW waits.
    m_answer.reset();
    m_askedMailbox = mailbox;
    const std::wstring packed = MailboxProtocol::PackArguments(arguments);
    COPYDATASTRUCT data = {};
    data.dwData = command;
    data.cbData = static_cast<DWORD>(packed.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(packed.data());
    DWORD_PTR accepted = FALSE;
    return ::SendMessageTimeoutW(mailbox, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window.Get()),
                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, kSendTimeoutMs,
                                 &accepted) &&
           accepted;
}

void PageMailbox::Pump() {
    MSG message;
    // PeekMessageW itself delivers messages sent by other threads, so an answer arrives inside
    // this call even when nothing is posted.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

std::optional<std::string> PageMailbox::Ask(HWND mailbox, MailboxProtocol::Command command,
                                            const std::vector<std::wstring>& arguments, DWORD timeoutMs) {
    if (!Send(mailbox, command, arguments)) return std::nullopt;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // Pumping before the deadline check lets a waiting answer count even with a timeout of 0.
        Pump();
        if (m_answer) return m_answer;
        const ULONGLONG now = ::GetTickCount64();
        // The wait below lasts at most 100 ms, so a vanished mailbox is noticed soon: with 5000 ms
        // left it waits 100, with 30 left it waits 30.
        if (now >= deadline || !::IsWindow(mailbox)) return std::nullopt;
        ::MsgWaitForMultipleObjects(
            0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 100)), QS_ALLINPUT);
    }
}

LRESULT CALLBACK PageMailbox::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* mailbox = reinterpret_cast<PageMailbox*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && mailbox) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Only the answer of the mailbox asked last.
        if (data->dwData != MailboxProtocol::kAnswer ||
            reinterpret_cast<HWND>(wParam) != mailbox->m_askedMailbox)
            return FALSE;
        // Copied, because lpData is valid only while this message is handled.
        mailbox->m_answer =
            data->lpData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string();
        return TRUE;
    }
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}
