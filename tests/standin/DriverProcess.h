/*
 * Runs the driver as a child process and returns its exit code and everything it printed.
 * RunDriver starts the program found beside this one with its output tied to a pipe, then empties
 * the pipe between messages until the child ends or the time is up.
 */
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/standin/MessagePump.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// Longer than any command of the driver takes to answer or give up.
constexpr DWORD kDriverTimeoutMs = 60000;

inline std::wstring FromUtf8(const std::string& text) {
    // The length is given explicitly, so the count includes no terminator.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

inline std::wstring FolderOfThisProgram() {
    wchar_t path[MAX_PATH] = {};
    const std::wstring program(path, ::GetModuleFileNameW(nullptr, path, MAX_PATH));
    // Keeps the last separator. Without one, npos + 1 wraps to 0 and the folder is empty.
    return program.substr(0, program.find_last_of(L"\\/") + 1);
}

struct DriverRun {
    DWORD exitCode = 0;
    std::wstring output;  // what it printed, decoded from UTF-8
};

// Runs standin_driver.exe with the arguments while this thread keeps dispatching messages:
// the browser it talks to lives on this thread.
inline DriverRun RunDriver(const std::vector<std::wstring>& arguments) {
    std::wstring commandLine = L"\"" + FolderOfThisProgram() + L"standin_driver.exe\"";
    for (const std::wstring& argument : arguments) commandLine += L" \"" + argument + L"\"";

    DriverRun run;
    // Stays the result when the pipe or the process cannot be created.
    run.exitCode = 0xFFFFFFFF;
    // Makes both pipe ends inheritable; the read end is taken out again below, so the child
    // receives only the write end.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueKernelHandle readEnd;
    UniqueKernelHandle writeEnd;
    if (!::CreatePipe(readEnd.Receive(), writeEnd.Receive(), &inherit, 0)) return run;
    ::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd.Get();
    startup.hStdError = writeEnd.Get();
    PROCESS_INFORMATION information = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer.
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &information);
    // Only the driver may hold the write end now, or the pipe never ends.
    writeEnd.Reset();
    if (!started) return run;
    const UniqueKernelHandle process(information.hProcess);
    const UniqueKernelHandle thread(information.hThread);

    std::string bytes;
    // Asks only for bytes already waiting, so ReadFile cannot hold up the message loop. With 5000
    // bytes waiting it reads 4096, then 904.
    auto drain = [&] {
        DWORD available = 0;
        while (::PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD read = 0;
            if (!::ReadFile(readEnd.Get(), buffer, std::min<DWORD>(available, sizeof buffer), &read,
                            nullptr) ||
                read == 0)
                break;
            bytes.append(buffer, read);
        }
    };
    PumpMessagesUntil(
        [&] {
            // A child that fills the pipe blocks in its write and would not exit, so the pipe is
            // emptied during the wait too.
            drain();
            return ::WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0;
        },
        kDriverTimeoutMs);
    // Collects what was written after the last look.
    drain();
    ::GetExitCodeProcess(process.Get(), &run.exitCode);
    // Decoded in one piece, because a read may end inside a multi-byte character.
    run.output = FromUtf8(bytes);
    return run;
}
