#include "tests/e2e/probe/TooltipTools.h"

#include <commctrl.h>

#include <cstddef>
#include <utility>

#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// A tip is at most this long: the control's own limit for the text it hands out.
constexpr size_t kTipCapacity = 1024;
// Long enough for a busy explorer, short enough that a hung one does not stall the tests.
constexpr UINT kAnswerTimeoutMs = 5000;

// What the control reads and writes, laid out in its own process: the tool record, then the
// text buffer it points at.
struct RemoteRequest {
    TTTOOLINFOW tool;
    wchar_t text[kTipCapacity];
};

// Memory in another process, given back when the reading is done.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, size_t size)
        : m_process(process),
          m_address(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteMemory() {
        if (m_address) ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    explicit operator bool() const { return m_address != nullptr; }
    template <typename T>
    T* At(size_t offset) const {
        return reinterpret_cast<T*>(static_cast<char*>(m_address) + offset);
    }

private:
    HANDLE m_process;
    void* m_address;
};

bool Ask(HWND tooltip, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(tooltip, message, wParam, lParam, SMTO_ABORTIFHUNG, kAnswerTimeoutMs, &answer))
        return false;
    *result = static_cast<LRESULT>(answer);
    return true;
}

}  // namespace

TooltipTools ReadTooltipTools(HWND tooltip) {
    TooltipTools result;
    DWORD processId = 0;
    ::GetWindowThreadProcessId(tooltip, &processId);
    const UniqueKernelHandle process(
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) {
        result.error = ::GetLastError();
        return result;
    }
    RemoteMemory remote(process.Get(), sizeof(RemoteRequest));
    LRESULT count = 0;
    if (!remote || !Ask(tooltip, TTM_GETTOOLCOUNT, 0, 0, &count)) {
        result.error = ::GetLastError();
        return result;
    }
    auto* remoteTool = remote.At<TTTOOLINFOW>(offsetof(RemoteRequest, tool));
    auto* remoteText = remote.At<wchar_t>(offsetof(RemoteRequest, text));
    for (LRESULT index = 0; index < count; ++index) {
        // Which tool: the control fills in its window and id (its text it keeps to itself).
        RemoteRequest request = {};
        request.tool.cbSize = sizeof(TTTOOLINFOW);
        LRESULT found = 0;
        if (!::WriteProcessMemory(process.Get(), remoteTool, &request.tool, sizeof request.tool, nullptr) ||
            !Ask(tooltip, TTM_ENUMTOOLSW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remoteTool),
                 &found) ||
            !found ||
            !::ReadProcessMemory(process.Get(), remoteTool, &request.tool, sizeof request.tool, nullptr))
            continue;
        // Then its text, into the buffer behind the record.
        TooltipTool tool;
        tool.window = request.tool.hwnd;
        tool.id = request.tool.uId;
        tool.rect = request.tool.rect;
        request.tool.lpszText = remoteText;
        LRESULT ignored = 0;
        if (::WriteProcessMemory(process.Get(), remoteTool, &request.tool, sizeof request.tool, nullptr) &&
            ::WriteProcessMemory(process.Get(), remoteText, L"", sizeof(wchar_t), nullptr) &&
            Ask(tooltip, TTM_GETTEXTW, kTipCapacity, reinterpret_cast<LPARAM>(remoteTool), &ignored) &&
            ::ReadProcessMemory(process.Get(), remoteText, request.text, sizeof request.text, nullptr)) {
            request.text[kTipCapacity - 1] = L'\0';
            tool.text = request.text;
        }
        result.tools.push_back(std::move(tool));
    }
    result.readable = true;
    return result;
}
