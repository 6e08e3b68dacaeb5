// The kit's entry point on Windows. The command line comes as UTF-16 (wmain) and is handed on
// as UTF-8, so that a name beyond ASCII reaches the commands whole. The kit prints UTF-8:
//
// - Redirected to a file or a pipe, stdout and stderr get exactly the Linux kit's bytes, lines
//   ending in LF (binary mode): JSON and reports stay UTF-8 for whatever reads them.
// - On a console, the console is switched to UTF-8 (code page 65001) while the kit runs and
//   put back afterwards, also when Ctrl+C or a closed window ends it, so that names and text
//   beyond ASCII show as they are in a console whose font has them.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitCommandLine.h"

namespace {

// The console's output code page from before the kit changed it; 0 while unchanged.
UINT g_consoleCodePage = 0;

bool IsConsole(DWORD standardHandle) {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(standardHandle), &mode) != 0;
}

BOOL WINAPI RestoreCodePageOnConsoleEvent(DWORD) {
    if (g_consoleCodePage != 0) ::SetConsoleOutputCP(g_consoleCodePage);
    return FALSE;  // on to the next handler: the kit ends
}

class ConsoleOutput {
public:
    ConsoleOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        if (!IsConsole(STD_OUTPUT_HANDLE) && !IsConsole(STD_ERROR_HANDLE)) return;
        const UINT previous = ::GetConsoleOutputCP();
        if (previous == CP_UTF8 || !::SetConsoleOutputCP(CP_UTF8)) return;
        g_consoleCodePage = previous;
        ::SetConsoleCtrlHandler(RestoreCodePageOnConsoleEvent, TRUE);
    }
    ~ConsoleOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        if (g_consoleCodePage == 0) return;
        ::SetConsoleOutputCP(g_consoleCodePage);
        ::SetConsoleCtrlHandler(RestoreCodePageOnConsoleEvent, FALSE);
        g_consoleCodePage = 0;
    }
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;
};

// A surrogate without its other half has no UTF-8 form: such an argument would reach the
// commands as U+FFFD and name some other file.
bool IsWellFormedUtf16(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const ConsoleOutput console;
    std::vector<std::string> arguments;
    for (int index = 0; index < argc; ++index) {
        const std::u16string_view argument(reinterpret_cast<const char16_t*>(argv[index]));
        if (!IsWellFormedUtf16(argument)) {
            std::fprintf(
                stderr,
                "microclient-kit: argument %d holds half of a UTF-16 surrogate pair: it names nothing "
                "the kit can read or write\n",
                index);
            return kExitBadInput;
        }
        arguments.push_back(Utf16ToUtf8(argument));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return RunKitCommandLine(argc, pointers.data());
}
