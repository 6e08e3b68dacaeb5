#include "tools/kit/WholeFileWindows.h"

#include <windows.h>

#include <algorithm>

#include "toolkit/win32/handles/UniqueHandle.h"
#include "tools/kit/BoundedRead.h"
#include "tools/kit/FileKindWindows.h"
#include "tools/kit/SystemErrorText.h"

namespace {

// ReadFile counts in DWORDs; no single read needs to be larger than this.
constexpr std::size_t kLargestSingleRead = 1u << 30;

// Shared with readers only: a program writing the file now makes the open fail, rather than
// the kit take half of what it writes.
UniqueFileHandle OpenForReading(const std::filesystem::path& path, DWORD flags) {
    return UniqueFileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_SEQUENTIAL_SCAN | flags, nullptr));
}

}  // namespace

BoundedFile ReadRegularFile(const std::filesystem::path& path, bool followLinks, const std::string& what,
                            const std::filesystem::path& shown, std::size_t limit) {
    // Looked at before it is opened: a device may do anything on open.
    if (NamesWindowsDevice(path)) RefuseNoRegularFile(what, shown, "a device");
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
        RefuseToRead("open", what, shown, LastSystemErrorText());
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RefuseNoRegularFile(what, shown, "a folder");

    UniqueFileHandle file = OpenForReading(path, followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    if (!file) RefuseToRead("open", what, shown, LastSystemErrorText());
    if (!followLinks) {
        if (LinkReparseTag(file.Get()) != 0) RefuseNoRegularFile(what, shown, "a symbolic link");
        // Any other reparse point (a file kept in the cloud) is read as the system gives it.
        FILE_ATTRIBUTE_TAG_INFO tag{};
        if (::GetFileInformationByHandleEx(file.Get(), FileAttributeTagInfo, &tag, sizeof tag) &&
            (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            file = OpenForReading(path, 0);
            if (!file) RefuseToRead("open", what, shown, LastSystemErrorText());
        }
    }
    if (const char* kind = NoRegularFileKind(file.Get())) RefuseNoRegularFile(what, shown, kind);

    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.Get(), &size)) RefuseToRead("read", what, shown, LastSystemErrorText());
    return ReadWithinLimit(static_cast<std::uintmax_t>(size.QuadPart), limit,
                           [&](std::uint8_t* into, std::size_t room) -> std::size_t {
                               DWORD got = 0;
                               const auto wanted = static_cast<DWORD>(std::min(room, kLargestSingleRead));
                               if (!::ReadFile(file.Get(), into, wanted, &got, nullptr))
                                   RefuseToRead("read", what, shown, LastSystemErrorText());
                               return got;
                           });
}

BoundedFile ReadBoundedFile(const std::filesystem::path& path, const std::string& what, std::size_t limit) {
    return ReadRegularFile(path, true, what, path, limit);
}
