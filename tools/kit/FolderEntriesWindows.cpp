/*
 * Holds a handle to one folder for as long as the object lives and reaches its entries by joining
 * their names to the folder's path. That works because the handle pins the path: the constructor
 * must have succeeded before a name is looked up, and the handle is let go only with the object.
 * Look opens an entry itself to classify it, while IdentityOf follows links; both turn the
 * system's file information into the same kind of identity, so their results can be compared.
 */
#include "tools/kit/FolderEntries.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "toolkit/core/text/Utf8.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "tools/kit/FileKindWindows.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/SystemErrorText.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFileWindows.h"

namespace fs = std::filesystem;

namespace {

// A search of FindFirstFileW, which ends with FindClose rather than CloseHandle.
struct FindHandleTraits {
    using Handle = HANDLE;
    // FindFirstFileExW reports failure with this value, not with null.
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { ::FindClose(h); }
};
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void Refuse(const std::string& message) {
    throw KitFailure{kExitBadInput, message};
}

// The file index comes in two 32-bit halves. The high one is widened before the shift so that its
// bits are not lost: high 1 and low 2 give 0x100000002.
FileIdentity IdentityFromInformation(const BY_HANDLE_FILE_INFORMATION& information) {
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

}  // namespace

struct FolderEntries::Open {
    UniqueFileHandle folder;
};

FolderEntries::FolderEntries(const fs::path& folder, std::string what)
    : m_folder(folder), m_what(std::move(what)), m_open(std::make_unique<Open>()) {
    // Shared with readers and writers of its entries, but not with a rename or delete of the
    // folder itself: while it is open here, neither it nor any folder above it can be moved.
    m_open->folder.Reset(::CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!m_open->folder)
        Refuse("cannot open " + m_what + " " + Quoted(folder.string()) + ": " + LastSystemErrorText());
}

// Defined here, where Open is a complete type, because the unique_ptr has to be able to delete it.
FolderEntries::~FolderEntries() = default;

std::vector<std::string> FolderEntries::Names() const {
    const auto fail = [&] {
        Refuse("cannot list " + m_what + " " + Quoted(m_folder.string()) + ": " + LastSystemErrorText());
    };
    WIN32_FIND_DATAW found{};
    // The first match is already in `found` when this returns, which is why the loop below handles
    // an entry before it asks for the next. FindExInfoBasic leaves out the short 8.3 names, which
    // are not used.
    const UniqueFindHandle search(::FindFirstFileExW((m_folder / L"*").c_str(), FindExInfoBasic, &found,
                                                     FindExSearchNameMatch, nullptr,
                                                     FIND_FIRST_EX_LARGE_FETCH));
    if (!search) fail();
    std::vector<std::string> names;
    do {
        const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
        if (name != u"." && name != u"..") names.push_back(Utf16ToUtf8(name));
    } while (::FindNextFileW(search.Get(), &found));
    // FindNextFileW returns false at the end of the listing and on an error alike. Checking the
    // code keeps a listing that broke off from passing for a complete one.
    if (::GetLastError() != ERROR_NO_MORE_FILES) fail();
    std::sort(names.begin(), names.end());
    return names;
}

FolderEntry FolderEntries::Look(const std::string& name) const {
    const fs::path path = m_folder / Utf8Path(name);
    // A device name is answered before anything is opened, so no device is touched. Its identity
    // stays all zeros and names no real file, so two such entries compare equal.
    if (NamesWindowsDevice(path)) return FolderEntry{EntryKind::Other, FileIdentity{}};
    // Attributes only, the entry itself: a link is seen, not followed.
    const UniqueFileHandle entry(
        ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry) {
        Refuse("cannot look at " + Quoted(name) + " in " + Quoted(m_folder.string()) + ": " +
               LastSystemErrorText());
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(entry.Get(), &information)) {
        Refuse("cannot look at " + Quoted(name) + " in " + Quoted(m_folder.string()) + ": " +
               LastSystemErrorText());
    }
    FolderEntry look{EntryKind::RegularFile, IdentityFromInformation(information)};
    // The link test comes first because a junction or a link to a folder also carries the
    // directory attribute and would otherwise be reported as a folder. What passes all three tests
    // keeps the kind RegularFile set above.
    if (LinkReparseTag(entry.Get()) != 0) {
        look.kind = EntryKind::Link;
    } else if (::GetFileType(entry.Get()) != FILE_TYPE_DISK) {
        look.kind = EntryKind::Other;
    } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        look.kind = EntryKind::Folder;
    }
    return look;
}

BoundedFile FolderEntries::Read(const std::string& name, const std::string& what, std::size_t limit) const {
    const fs::path path = m_folder / Utf8Path(name);
    // The same joined path is both what is opened and what the messages name.
    return ReadRegularFile(path, false, what, path, limit);
}

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    if (NamesWindowsDevice(path)) return std::nullopt;
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so links are followed, unlike in Look.
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened too. Any failure, not only a
    // missing file, ends as no identity.
    const UniqueFileHandle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
    return IdentityFromInformation(information);
}
