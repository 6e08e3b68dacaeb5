// standin_driver.exe: what an end-to-end test does to the stand-in browsers inside the
// launcher, and how it puts the stand-in in place of the system's browser. Every answer is
// one line of JSON on standard output.
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "tests/standin/JsonObject.h"
#include "tests/standin/MailboxClient.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr wchar_t kUsage[] =
    L"usage: standin_driver.exe [--timeout SECONDS] COMMAND ...\n"
    L"  list [PID]                       the live stand-in browsers (of one process) with their records\n"
    L"  navigate INSTANCE URL            the page navigates to URL, as a clicked link would\n"
    L"  frame INSTANCE URL [FRAME]       a frame inside the page navigates to URL\n"
    L"  title INSTANCE TEXT              the page's title becomes TEXT\n"
    L"  contextmenu INSTANCE             the player right-clicks the page\n"
    L"  download INSTANCE URL            the page starts a download of URL\n"
    L"  focus INSTANCE                   the player clicks into the page: the keyboard goes to it\n"
    L"  scripterror INSTANCE             a script of the page fails: the engine asks its host what to do\n"
    L"  open INSTANCE URL [HOW]          the page opens a window on URL; HOW: NewWindow3 (default),\n"
    L"                                   NewWindow2 or both\n"
    L"  closewindow INSTANCE             the page calls window.close()\n"
    L"  windowrect INSTANCE NAME N ...   the page places its window; NAME: left, top, width, height\n"
    L"  link INSTANCE ID                 the player clicks the link of that id the host wrote\n"
    L"  register [DLL]                   registers the stand-in (default: standin_browser.dll beside this "
    L"program)\n"
    L"  unregister [DLL]                 puts the system's browser back\n"
    L"INSTANCE is N (the one live browser numbered N) or PID:N.\n"
    L"Exit code 0 when done, 1 when it failed, 2 for a usage error.\n";

// These values are promised in the usage text above and compared by tests. Zero means the command
// was carried through and answered, not that a page loaded.
constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// Long enough for a page load, whose requests give up after a few seconds each.
constexpr DWORD kDefaultTimeoutMs = 30000;

// Writes the bytes straight to the handle, so the C runtime neither turns the line feed into a
// carriage return pair nor converts the UTF-8.
void Print(const std::string& utf8Line) {
    const std::string line = utf8Line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
                nullptr);
}

int Fail(const std::wstring& why) {
    Print(JsonObject().Add("error", why).Text());
    return kFailed;
}

// The text goes to standard error, which keeps standard output free for JSON. The exit code is
// returned so that callers can report and leave in one statement.
int UsageError(const std::wstring& why) {
    const std::wstring text = why + L"\n" + kUsage;
    const std::string utf8 = JsonObject::Utf8(text);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), utf8.data(), static_cast<DWORD>(utf8.size()), &written,
                nullptr);
    return kUsageError;
}

std::optional<unsigned long> Number(const std::wstring& text) {
    // wcstoul would itself accept leading spaces and a sign, so the first character must be a
    // digit. The check on the end pointer then refuses trailing text: "12" gives 12, while "12x"
    // and "-1" give nothing.
    if (text.empty() || !std::iswdigit(text[0])) return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text.c_str(), &end, 10);
    if (!end || *end != L'\0') return std::nullopt;
    return value;
}

// "N" or "PID:N" to the one live browser it names.
std::optional<InstanceAddress> FindInstance(const std::wstring& name, std::wstring* why) {
    std::optional<unsigned long> processId;
    std::optional<unsigned long> number;
    const size_t colon = name.find(L':');
    if (colon == std::wstring::npos) {
        number = Number(name);
    } else {
        processId = Number(name.substr(0, colon));
        number = Number(name.substr(colon + 1));
        // Without this, "abc:2" would lose its unreadable process part and be taken as plain 2,
        // matching a browser in whichever process has that number.
        if (!processId) number.reset();
    }
    if (!number) {
        *why = L"not an instance: " + name + L" (N or PID:N)";
        return std::nullopt;
    }
    std::vector<InstanceAddress> matches;
    for (const InstanceAddress& address : FindInstances()) {
        // A number alone is compared across all processes, where it may occur more than once. With
        // a process id, both parts must agree.
        if (address.instance == *number && (!processId || address.processId == *processId))
            matches.push_back(address);
    }
    if (matches.size() == 1) return matches.front();
    *why = matches.empty() ? L"no live stand-in browser " + name
                           : L"more than one process has a stand-in browser " + name + L"; say PID:N";
    return std::nullopt;
}

int List(const std::vector<std::wstring>& arguments, DWORD timeoutMs) {
    std::optional<unsigned long> onlyProcess;
    if (!arguments.empty()) {
        onlyProcess = Number(arguments[0]);
        if (!onlyProcess || arguments.size() > 1) return UsageError(L"list takes one process id at most");
    }
    MailboxClient client;
    std::string list = "[";
    for (const InstanceAddress& address : FindInstances()) {
        if (onlyProcess && address.processId != *onlyProcess) continue;
        std::optional<std::string> answer =
            client.Ask(address.mailbox, MailboxProtocol::kDescribe, {}, timeoutMs);
        // One that went away while we asked is simply not live any more; one that hangs is
        // still listed, so a test sees it.
        if (!answer && !::IsWindow(address.mailbox)) continue;
        if (!answer) {
            answer = JsonObject()
                         .Add("pid", address.processId)
                         .Add("instance", address.instance)
                         .AddWindow("mailbox", address.mailbox)
                         .Add("answered", false)
                         .Text();
        }
        // The comma depends on what has been written, not on the loop position, so browsers
        // skipped above leave no stray separators. With none listed the result is "[]".
        if (list.size() > 1) list += ',';
        list += *answer;
    }
    Print(list + "]");
    return kDone;
}

// The first argument names the browser and the others are passed on in order. least must be at
// least 1, because arguments[0] is read once the count has been accepted. Counting comes before
// the lookup, so a missing URL is a usage error even when the browser does not exist.
int RunCommand(MailboxProtocol::Command command, const std::vector<std::wstring>& arguments, size_t least,
               size_t most, DWORD timeoutMs) {
    if (arguments.size() < least || arguments.size() > most) return UsageError(L"wrong number of arguments");
    std::wstring why;
    const std::optional<InstanceAddress> address = FindInstance(arguments[0], &why);
    if (!address) return Fail(why);
    MailboxClient client;
    const std::vector<std::wstring> rest(arguments.begin() + 1, arguments.end());
    const std::optional<std::string> answer = client.Ask(address->mailbox, command, rest, timeoutMs);
    if (!answer) return Fail(L"the stand-in browser did not answer in time (or went away)");
    // The answer is printed as it came, without looking inside. A cancelled or failed navigation
    // therefore still ends with 0, and the caller reads the outcome from the JSON.
    Print(*answer);
    return kDone;
}

std::wstring DefaultDllPath() {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    // The separator is kept, so "C:\t\standin_driver.exe" leaves "C:\t\" for the file name to
    // follow. Without a separator the folder is empty and the bare DLL name remains.
    folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return folder + L"standin_browser.dll";
}

// Registration runs inside the DLL (DllRegisterServer), in this 32-bit process: the keys
// land in the registry view that 32-bit programs read, whatever the system's bitness.
int Registration(const char* entryPoint, const std::vector<std::wstring>& arguments) {
    if (arguments.size() > 1) return UsageError(L"register and unregister take one DLL path at most");
    const std::wstring dll = arguments.empty() ? DefaultDllPath() : arguments[0];
    const UniqueModule library(::LoadLibraryW(dll.c_str()));
    if (!library) return Fail(L"cannot load " + dll + L" (error " + std::to_wstring(::GetLastError()) + L")");
    using EntryPoint = HRESULT(STDAPICALLTYPE*)();
    const auto call =
        reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(::GetProcAddress(library.Get(), entryPoint)));
    if (!call)
        return Fail(L"the DLL has no " + std::wstring(entryPoint, entryPoint + std::strlen(entryPoint)));
    const HRESULT result = call();
    Print(JsonObject().Add("dll", dll).Add("entryPoint", entryPoint).AddResult("result", result).Text());
    return SUCCEEDED(result) ? kDone : kFailed;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::wstring> arguments(argv + 1, argv + argc);
    DWORD timeoutMs = kDefaultTimeoutMs;
    if (arguments.size() >= 2 && arguments[0] == L"--timeout") {
        const std::optional<unsigned long> seconds = Number(arguments[1]);
        if (!seconds || *seconds == 0) return UsageError(L"--timeout takes a whole number of seconds");
        timeoutMs = static_cast<DWORD>(*seconds * 1000);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty()) return UsageError(L"no command");
    const std::wstring command = arguments[0];
    arguments.erase(arguments.begin());

    using namespace MailboxProtocol;
    if (command == L"list") return List(arguments, timeoutMs);
    if (command == L"navigate") return RunCommand(kNavigate, arguments, 2, 2, timeoutMs);
    if (command == L"frame") {
        // The frame's name is optional; an unnamed frame is still a frame of its own.
        if (arguments.size() == 2) arguments.emplace_back();
        return RunCommand(kNavigateFrame, arguments, 3, 3, timeoutMs);
    }
    if (command == L"title") return RunCommand(kSetTitle, arguments, 2, 2, timeoutMs);
    if (command == L"contextmenu") return RunCommand(kContextMenu, arguments, 1, 1, timeoutMs);
    if (command == L"download") return RunCommand(kDownload, arguments, 2, 2, timeoutMs);
    if (command == L"focus") return RunCommand(kFocusPage, arguments, 1, 1, timeoutMs);
    if (command == L"scripterror") return RunCommand(kScriptError, arguments, 1, 1, timeoutMs);
    if (command == L"open") {
        if (arguments.size() == 2) arguments.emplace_back(L"NewWindow3");
        return RunCommand(kOpenWindow, arguments, 3, 3, timeoutMs);
    }
    if (command == L"closewindow") return RunCommand(kCloseWindow, arguments, 1, 1, timeoutMs);
    if (command == L"windowrect") {
        if (arguments.size() % 2 == 0) return UsageError(L"windowrect takes pairs of a name and a number");
        return RunCommand(kSetWindowRect, arguments, 3, 9, timeoutMs);
    }
    if (command == L"link") return RunCommand(kFollowLink, arguments, 2, 2, timeoutMs);
    if (command == L"register") return Registration("DllRegisterServer", arguments);
    if (command == L"unregister") return Registration("DllUnregisterServer", arguments);
    return UsageError(L"unknown command: " + command);
}
