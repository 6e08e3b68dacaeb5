#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/win32/handles/UniqueHandle.h"

// Tests that must end a process (the launcher's exit paths) run in a process of their own: the
// parent starts this very program with a filter naming one test and a marker variable set,
// and that test skips itself anywhere the marker is not set.
namespace child_test {

using Variables = std::vector<std::pair<const wchar_t*, std::wstring>>;

inline bool IsChildProcess(const wchar_t* marker) {
    return ::GetEnvironmentVariableW(marker, nullptr, 0) > 0;
}

// The variable's value; empty when it is not set.
inline std::wstring EnvironmentValue(const wchar_t* name) {
    std::wstring value(64, L'\0');
    for (;;) {
        const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length < value.size()) return value.substr(0, length);
        value.resize(length);
    }
}

// The running program's path, however long.
inline std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

inline std::wstring OwnFolder() {
    const std::wstring path = OwnPath();
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Runs program with only the tests named by filter, the marker and the variables given; the
// child writes its results where ours go. whileRunning runs once the child has started.
// Nothing when it could not start or did not end within timeoutMs (it is ended then).
inline std::optional<DWORD> Run(
    const wchar_t* marker, const std::wstring& program, const std::wstring& filter,
    const Variables& variables, DWORD timeoutMs, const std::function<void()>& whileRunning = [] {}) {
    ::SetEnvironmentVariableW(marker, L"1");
    for (const auto& [name, value] : variables) ::SetEnvironmentVariableW(name, value.c_str());
    std::wstring commandLine = L"\"" + program + L"\" --gtest_filter=" + filter;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::SetEnvironmentVariableW(marker, nullptr);
    for (const auto& variable : variables) ::SetEnvironmentVariableW(variable.first, nullptr);
    if (!started) return std::nullopt;
    UniqueKernelHandle processHandle(process.hProcess);
    UniqueKernelHandle threadHandle(process.hThread);
    whileRunning();
    if (::WaitForSingleObject(processHandle.Get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(processHandle.Get(), 1);
        return std::nullopt;
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(processHandle.Get(), &exitCode);
    return exitCode;
}

}  // namespace child_test
