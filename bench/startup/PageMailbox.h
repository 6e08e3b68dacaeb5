#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/standin/MailboxProtocol.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// The timer's side of a page's mailbox (tests/standin/MailboxProtocol.h): the stand-in
// browser inside the launcher has one, and so has the hand-off reference, so that both are
// told to hand off in the same way. Unlike the stand-in's own driver it can send a command
// and go on watching the screen while the answer is on its way: the browser sends the answer
// from inside the hand-off, before the game window paints, and waits for it to be taken, so
// the watcher takes it (Pump) between its looks at the screen.
class PageMailbox {
public:
    PageMailbox();
    PageMailbox(const PageMailbox&) = delete;
    PageMailbox& operator=(const PageMailbox&) = delete;

    // The mailbox of the page numbered instance (1: the first) in that process, if it has one.
    static HWND Find(DWORD processId, unsigned instance);

    // Drops the command into the mailbox; false when the mailbox did not take it. Any answer
    // still expected from an earlier command is forgotten.
    bool Send(HWND mailbox, MailboxProtocol::Command command, const std::vector<std::wstring>& arguments);
    // Takes whatever was sent to this thread meanwhile, the answer included.
    void Pump();
    // Sends and waits for the answer (UTF-8 JSON); nothing when none came in time.
    std::optional<std::string> Ask(HWND mailbox, MailboxProtocol::Command command,
                                   const std::vector<std::wstring>& arguments, DWORD timeoutMs);

    const std::optional<std::string>& Answer() const { return m_answer; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::optional<std::string> m_answer;
    HWND m_askedMailbox = nullptr;
    UniqueWindow m_window;
};
