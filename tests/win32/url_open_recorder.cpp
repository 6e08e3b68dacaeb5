// url_open_recorder.exe OUTPUT ADDRESS: what game_window_test registers in its Wine prefix as
// the open command for web addresses. It appends ADDRESS and a line end to OUTPUT (UTF-16),
// so that the test sees exactly what the shell handed the default browser.
#include <windows.h>

#include <string>

#include "toolkit/win32/handles/UniqueHandle.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const UniqueFileHandle output(::CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) return 1;
    const std::wstring line = std::wstring(argv[2]) + L"\n";
    DWORD written = 0;
    const BOOL ok = ::WriteFile(output.Get(), line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)),
                                &written, nullptr);
    return ok ? 0 : 1;
}
