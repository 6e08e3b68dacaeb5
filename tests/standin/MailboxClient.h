#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/standin/MailboxProtocol.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// A live stand-in browser somewhere on this desktop, as its mailbox window names it.
struct InstanceAddress {
    HWND mailbox = nullptr;
    DWORD processId = 0;
    unsigned instance = 0;
};

// Every live stand-in browser, in the order the system lists their mailboxes.
std::vector<InstanceAddress> FindInstances();

// The driver's side of the mailbox: a message-only window of its own that receives answers.
class MailboxClient {
public:
    MailboxClient();
    MailboxClient(const MailboxClient&) = delete;
    MailboxClient& operator=(const MailboxClient&) = delete;

    // Sends the command and waits, dispatching messages, until its answer (UTF-8 JSON)
    // arrives; nothing when the browser is gone or did not answer in time.
    std::optional<std::string> Ask(HWND mailbox, MailboxProtocol::Command command,
                                   const std::vector<std::wstring>& arguments, DWORD timeoutMs);

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::optional<std::string> m_answer;
    HWND m_askedMailbox = nullptr;
    UniqueWindow m_window;
};
