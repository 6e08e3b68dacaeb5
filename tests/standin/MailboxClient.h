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

// The mailbox of the page numbered instance (1: the first) in that process, if it has one.
HWND FindInstanceMailbox(DWORD processId, unsigned instance);

// The driver's side of the mailbox: a message-only window of its own that receives answers.
// The driver asks and waits; the hand-off timer sends and goes on watching the screen while
// the answer is on its way (the browser sends it from inside the hand-off and waits for it to
// be taken), taking it with Pump between its looks.
class MailboxClient {
public:
    MailboxClient();
    MailboxClient(const MailboxClient&) = delete;
    MailboxClient& operator=(const MailboxClient&) = delete;

    // Drops the command into the mailbox, waiting at most sendTimeoutMs for it to be taken;
    // false when it was not. Any answer still expected from an earlier command is forgotten.
    bool Send(HWND mailbox, MailboxProtocol::Command command, const std::vector<std::wstring>& arguments,
              DWORD sendTimeoutMs);
    // Takes whatever was sent to this thread meanwhile, the answer included.
    void Pump();
    // Sends the command and waits, dispatching messages, until its answer (UTF-8 JSON)
    // arrives; nothing when the browser is gone or did not answer in time.
    std::optional<std::string> Ask(HWND mailbox, MailboxProtocol::Command command,
                                   const std::vector<std::wstring>& arguments, DWORD timeoutMs);

    const std::optional<std::string>& Answer() const { return m_answer; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::optional<std::string> m_answer;
    HWND m_askedMailbox = nullptr;
    UniqueWindow m_window;
};
