#include "tools/kit/FileKindWindows.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr std::wstring_view kDeviceNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
constexpr std::wstring_view kNumberedDevices[] = {L"COM", L"LPT"};

wchar_t Upper(wchar_t ch) {
    return ch >= L'a' && ch <= L'z' ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](wchar_t x, wchar_t y) { return Upper(x) == Upper(y); });
}

// Digits 0 to 9 and the superscripts one, two and three, which Windows reserves alike.
bool IsDeviceDigit(wchar_t ch) {
    return (ch >= L'0' && ch <= L'9') || ch == L'\u00B9' || ch == L'\u00B2' || ch == L'\u00B3';
}

bool IsReservedName(std::wstring_view component) {
    // "NUL.txt" and "NUL .txt" open the device as well: what counts is the part before the
    // first dot, without trailing spaces.
    std::wstring_view base = component.substr(0, component.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
    for (std::wstring_view device : kDeviceNames) {
        if (EqualsIgnoringCase(base, device)) return true;
    }
    for (std::wstring_view prefix : kNumberedDevices) {
        if (base.size() == prefix.size() + 1 && EqualsIgnoringCase(base.substr(0, prefix.size()), prefix) &&
            IsDeviceDigit(base.back()))
            return true;
    }
    return false;
}

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

bool IsDeviceNamespace(std::wstring_view path) {
    if (path.size() < 4 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || !IsSeparator(path[3]))
        return false;
    if (path[2] == L'.') return true;
    if (path[2] != L'?') return false;
    // \\?\C:\... and \\?\UNC\server\share\... are plain paths without the length limit.
    const std::wstring_view rest = path.substr(4);
    const bool drive = rest.size() >= 2 && rest[1] == L':';
    const bool unc =
        rest.size() >= 4 && EqualsIgnoringCase(rest.substr(0, 3), L"UNC") && IsSeparator(rest[3]);
    return !drive && !unc;
}

}  // namespace

bool NamesWindowsDevice(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    if (IsDeviceNamespace(text)) return true;
    std::wstring_view last = text;
    const std::size_t cut = last.find_last_of(L"\\/");
    if (cut != std::wstring_view::npos) last.remove_prefix(cut + 1);
    // "C:NUL" names the device too, and so does "COM1:"; "name:stream" is the file name.
    if (last.size() >= 2 && last[1] == L':') last.remove_prefix(2);
    return IsReservedName(last.substr(0, last.find(L':')));
}

const char* NoRegularFileKind(HANDLE file) {
    switch (::GetFileType(file)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_CHAR:
            return "a character device";
        case FILE_TYPE_PIPE:
            return "a pipe";
        default:
            return "no file on disk";
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return "a folder";
    return nullptr;
}

DWORD LinkReparseTag(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return 0;
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    return IsReparseTagNameSurrogate(tag.ReparseTag) ? tag.ReparseTag : 0;
}
