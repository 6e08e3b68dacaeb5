#include "tests/standin/MailboxClient.h"

#include <algorithm>

namespace {

constexpr wchar_t kClientClass[] = L"MicroclientStandinDriver";

}  // namespace

std::vector<InstanceAddress> FindInstances() {
    std::vector<InstanceAddress> found;
    HWND window = nullptr;
    // The search goes on behind the window found last; null starts it at the beginning.
    while ((window = ::FindWindowExW(HWND_MESSAGE, window, MailboxProtocol::kWindowClass, nullptr)) !=
           nullptr) {
        wchar_t name[128] = {};
        ::GetWindowTextW(window, name, 128);
        InstanceAddress address;
        address.mailbox = window;
        if (MailboxProtocol::ParseWindowName(name, &address.processId, &address.instance))
            found.push_back(address);
    }
    // Sorts by process, then by instance: 200/1, 100/2, 100/1 becomes 100/1, 100/2, 200/1.
    std::sort(found.begin(), found.end(), [](const InstanceAddress& a, const InstanceAddress& b) {
        return a.processId != b.processId ? a.processId < b.processId : a.instance < b.instance;
    });
    return found;
}

HWND FindInstanceMailbox(DWORD processId, unsigned instance) {
    const std::wstring name = MailboxProtocol::WindowName(processId, instance);
    return ::FindWindowExW(HWND_MESSAGE, nullptr, MailboxProtocol::kWindowClass, name.c_str());
}

MailboxClient::MailboxClient() {
    // For a second client in the same process the class already exists and registering fails, but
    // the window can still be created from it.
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MailboxClient::WindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClientClass;
    ::RegisterClassExW(&windowClass);
    m_window.Reset(::CreateWindowExW(0, kClientClass, L"standin-driver", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleW(nullptr), this));
}

bool MailboxClient::Send(HWND mailbox, MailboxProtocol::Command command,
                         const std::vector<std::wstring>& arguments, DWORD sendTimeoutMs) {
    if (!m_window) return false;
    // Both members are set before sending, because this thread can receive messages from other
    // threads while the call below waits.
    m_answer.reset();
    m_askedMailbox = mailbox;
    const std::wstring packed = MailboxProtocol::PackArguments(arguments);
    COPYDATASTRUCT data = {};
    data.dwData = command;
    // Counted in bytes with the terminators: one argument "ab" packs to three characters, so six
    // bytes.
    data.cbData = static_cast<DWORD>(packed.size() * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(packed.data());
    // Success needs both a delivery in time and TRUE from the mailbox, which refuses unknown
    // commands with FALSE.
    DWORD_PTR accepted = FALSE;
    return ::SendMessageTimeoutW(mailbox, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window.Get()),
                                 reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, sendTimeoutMs,
                                 &accepted) &&
           accepted;
}

void MailboxClient::Pump() {
    MSG message;
    // The answer is sent, not posted, so it never appears in message: PeekMessageW calls the
    // window procedure with it directly.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

std::optional<std::string> MailboxClient::Ask(HWND mailbox, MailboxProtocol::Command command,
                                              const std::vector<std::wstring>& arguments, DWORD timeoutMs) {
    if (!Send(mailbox, command, arguments, timeoutMs)) return std::nullopt;
    // Counted from when the command was taken, so the send has its own timeoutMs before this.
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // Comes before the checks below, so an answer already waiting is taken even when the time
        // is up or the mailbox is gone.
        Pump();
        if (m_answer) break;
        // The wait below lasts at most 100 ms, so that the loop soon notices a vanished mailbox:
        // with 4000 ms left it waits 100, with 30 left it waits 30.
        const ULONGLONG now = ::GetTickCount64();
        // A browser that went away takes its answer with it.
        if (now >= deadline || !::IsWindow(mailbox)) break;
        ::MsgWaitForMultipleObjects(
            0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 100)), QS_ALLINPUT);
    }
    return m_answer;
}

LRESULT CALLBACK MailboxClient::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* client = reinterpret_cast<MailboxClient*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_COPYDATA && client) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Only the answer of the browser we asked; anything else is not for us.
        if (data->dwData != MailboxProtocol::kAnswer ||
            reinterpret_cast<HWND>(wParam) != client->m_askedMailbox)
            return FALSE;
        // Copied here because the sender's data is valid only during this call; the length comes
        // from cbData, as no null ends the text.
        client->m_answer =
            data->lpData ? std::string(static_cast<const char*>(data->lpData), data->cbData) : std::string();
        return TRUE;
    }
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}
