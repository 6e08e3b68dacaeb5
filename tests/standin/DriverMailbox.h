#pragma once

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/standin/MailboxProtocol.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// One command from standin_driver.exe, and where its answer goes.
struct DriverCommand {
    MailboxProtocol::Command command;
    std::vector<std::wstring> arguments;
    HWND answerTo;
};

// What the mailbox hands its commands and its own posted work to.
class DriverMailboxOwner {
public:
    virtual void RunDriverCommand(const DriverCommand& command) = 0;
    // Work the browser posted to itself with PostWork (a page load, say).
    virtual void RunPostedWork(WPARAM what, LPARAM detail) = 0;

protected:
    ~DriverMailboxOwner() = default;
};

// The browser's hidden message-only window: the driver finds it by name and drops commands
// into it, and the browser posts its own deferred work (page loads) to it, so that both run
// from the message loop of the thread that owns the browser.
class DriverMailbox {
public:
    DriverMailbox(DriverMailboxOwner& owner, unsigned instance);
    // Commands still queued are answered as never run: their driver stops waiting at once.
    ~DriverMailbox();
    DriverMailbox(const DriverMailbox&) = delete;
    DriverMailbox& operator=(const DriverMailbox&) = delete;

    HWND Window() const { return m_window.Get(); }
    void PostWork(WPARAM what, LPARAM detail);
    // Sends one answer to the driver; an answer to a driver that has gone is dropped.
    void Answer(HWND answerTo, const std::string& json) const;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(HWND sender, const COPYDATASTRUCT& data);
    void RunQueuedCommand();

    DriverMailboxOwner& m_owner;
    std::deque<DriverCommand> m_queue;
    UniqueWindow m_window;
};
