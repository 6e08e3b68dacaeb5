#pragma once

#include <windows.h>

#include <string>

#include "toolkit/win32/handles/UniqueHandle.h"

// A program a timer started: ended when the measurement is over, on every path.
class RunningProgram {
public:
    explicit RunningProgram(PROCESS_INFORMATION info)
        : m_process(info.hProcess), m_thread(info.hThread), m_processId(info.dwProcessId) {}
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (::WaitForSingleObject(m_process.Get(), 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_process.Get(), 0);
            ::WaitForSingleObject(m_process.Get(), INFINITE);
        }
    }
    HANDLE Process() const { return m_process.Get(); }
    DWORD ProcessId() const { return m_processId; }
    bool HasEnded() const { return ::WaitForSingleObject(m_process.Get(), 0) == WAIT_OBJECT_0; }
    std::wstring WhyEnded() const {
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.Get(), &code);
        return L"it ended with exit code " + std::to_wstring(code);
    }

private:
    UniqueKernelHandle m_process;
    UniqueKernelHandle m_thread;
    DWORD m_processId;
};

// The folder of a program's full path: the current directory it is started in.
inline std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}
