/*
 * Keeps one folder open as a descriptor and answers questions about its entries relative to it.
 * The constructor opens the descriptor, the three query methods borrow it, and the destructor
 * closes it; the stored path serves to word messages. System failures in opening, listing and
 * looking become a KitFailure carrying the system's reason. IdentityOf stands apart: it takes a
 * path of its own and follows links, but builds its answer as Look does, so the two can be
 * compared.
 */
#include "tools/kit/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "tools/kit/KitCommand.h"
#include "tools/kit/SystemErrorText.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFilePosix.h"

namespace fs = std::filesystem;

struct FolderEntries::Open {
    int fd = -1;
};

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw KitFailure{kExitBadInput, message};
}

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::RegularFile;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

FileIdentity IdentityFromStatus(const struct stat& status) {
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

FolderEntries::FolderEntries(const fs::path& folder, std::string what)
    : m_folder(folder), m_what(std::move(what)), m_open(std::make_unique<Open>()) {
    // O_DIRECTORY makes this fail on anything but a folder. Without O_NOFOLLOW, a link given as
    // the folder itself is followed.
    m_open->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_open->fd < 0)
        Refuse("cannot open " + m_what + " " + Quoted(folder.string()) + ": " + LastSystemErrorText());
}

FolderEntries::~FolderEntries() {
    if (m_open->fd >= 0) ::close(m_open->fd);
}

std::vector<std::string> FolderEntries::Names() const {
    const auto fail = [&] {
        Refuse("cannot list " + m_what + " " + Quoted(m_folder.string()) + ": " + LastSystemErrorText());
    };
    // A listing of its own: reading a directory stream moves its descriptor's position.
    const int listing = ::dup(m_open->fd);
    DIR* stream = listing < 0 ? nullptr : ::fdopendir(listing);
    if (!stream) {
        // close may overwrite errno, which fail reads for its message, so the first error is kept
        // across it.
        const int error = errno;
        if (listing >= 0) ::close(listing);
        errno = error;
        fail();
    }
    // The stream owns the duplicated descriptor once fdopendir succeeds, so closedir closes both,
    // also when fail throws below.
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(stream, ::closedir);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before each call, as the string work in the loop may have set it.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    if (errno != 0) fail();
    std::sort(names.begin(), names.end());
    return names;
}

FolderEntry FolderEntries::Look(const std::string& name) const {
    struct stat status {};
    if (::fstatat(m_open->fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        Refuse("cannot look at " + Quoted(name) + " in " + Quoted(m_folder.string()) + ": " +
               LastSystemErrorText());
    }
    return FolderEntry{KindOf(status.st_mode), IdentityFromStatus(status)};
}

BoundedFile FolderEntries::Read(const std::string& name, const std::string& what, std::size_t limit) const {
    return ReadRegularFileAt(m_open->fd, name.c_str(), false, what, m_folder / Utf8Path(name), limit);
}

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat status {};
    // Every failure of stat gives nothing, not just a missing file: a dangling link or a folder
    // that may not be searched looks the same to the caller.
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return IdentityFromStatus(status);
}
