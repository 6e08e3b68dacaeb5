#include "tools/kit/SystemErrorText.h"

#include <windows.h>

#include <memory>

#include "toolkit/core/text/Utf8.h"

namespace {

// The failures the kit's files meet, in the words the Linux kit uses for them (strerror's),
// so that a message reads the same on both; Windows' own words for every other one.
struct KnownError {
    DWORD code;
    const char* text;
};
constexpr KnownError kKnownErrors[] = {
    {ERROR_FILE_NOT_FOUND, "No such file or directory"},
    {ERROR_PATH_NOT_FOUND, "No such file or directory"},
    {ERROR_INVALID_DRIVE, "No such file or directory"},
    {ERROR_BAD_NETPATH, "No such file or directory"},
    {ERROR_ACCESS_DENIED, "Permission denied"},
    {ERROR_PRIVILEGE_NOT_HELD, "Permission denied"},
    {ERROR_FILE_EXISTS, "File exists"},
    {ERROR_ALREADY_EXISTS, "File exists"},
    {ERROR_DISK_FULL, "No space left on device"},
    {ERROR_HANDLE_DISK_FULL, "No space left on device"},
    {ERROR_FILENAME_EXCED_RANGE, "File name too long"},
    {ERROR_WRITE_PROTECT, "Read-only file system"},
    {ERROR_DIRECTORY, "Not a directory"},
    {ERROR_DIR_NOT_EMPTY, "Directory not empty"},
    {ERROR_NOT_ENOUGH_MEMORY, "Cannot allocate memory"},
    {ERROR_OUTOFMEMORY, "Cannot allocate memory"},
    // Windows' own cases, said plainly: a file another program holds open, a name Windows
    // does not allow.
    {ERROR_SHARING_VIOLATION, "it is in use by another program"},
    {ERROR_LOCK_VIOLATION, "it is in use by another program"},
    {ERROR_USER_MAPPED_FILE, "it is in use by another program"},
    {ERROR_INVALID_NAME, "the name is not one Windows allows"},
};

struct LocalMemoryFree {
    void operator()(wchar_t* text) const { ::LocalFree(text); }
};

}  // namespace

std::string LastSystemErrorText() {
    const DWORD code = ::GetLastError();
    for (const KnownError& known : kKnownErrors) {
        if (known.code == code) return known.text;
    }
    // In English like the rest of the message; in the system's language where it has none.
    wchar_t* buffer = nullptr;
    DWORD length = 0;
    for (const DWORD language : {DWORD{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)}, DWORD{0}}) {
        length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
        if (length != 0) break;
    }
    const std::unique_ptr<wchar_t, LocalMemoryFree> owned(buffer);
    std::u16string text = length ? std::u16string(reinterpret_cast<const char16_t*>(buffer), length) : u"";
    // The system's sentences end in a full stop and a line break.
    while (!text.empty() &&
           (text.back() == u'\r' || text.back() == u'\n' || text.back() == u'.' || text.back() == u' '))
        text.pop_back();
    const std::string number = "Windows error " + std::to_string(code);
    return text.empty() ? number : Utf16ToUtf8(text) + " (" + number + ")";
}
