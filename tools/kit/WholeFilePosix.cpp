#include "tools/kit/WholeFilePosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tools/kit/BoundedRead.h"
#include "tools/kit/SystemErrorText.h"

namespace {

void RequireRegular(const struct stat& status, const std::string& what, const std::filesystem::path& path) {
    if (!S_ISREG(status.st_mode)) RefuseNoRegularFile(what, path, FileKindName(status.st_mode));
}

// Closes the descriptor on every path out.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

BoundedFile ReadRegularFileAt(int folder, const char* name, bool followLinks, const std::string& what,
                              const std::filesystem::path& shown, std::size_t limit) {
    const int flags = followLinks ? 0 : O_NOFOLLOW;
    // O_NONBLOCK: should a FIFO take the file's place after the check, opening it must not
    // wait for a writer. It changes nothing for a regular file.
    const Descriptor file(::openat(folder, name, flags | O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        if (errno == ELOOP && !followLinks) RefuseNoRegularFile(what, shown, "a symbolic link");
        RefuseToRead("open", what, shown, LastSystemErrorText());
    }
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0) RefuseToRead("read", what, shown, LastSystemErrorText());
    RequireRegular(status, what, shown);
    return ReadWithinLimit(static_cast<std::uintmax_t>(status.st_size), limit,
                           [&](std::uint8_t* into, std::size_t room) -> std::size_t {
                               for (;;) {
                                   const ssize_t now = ::read(file.Get(), into, room);
                                   if (now >= 0) return static_cast<std::size_t>(now);
                                   if (errno != EINTR)
                                       RefuseToRead("read", what, shown, LastSystemErrorText());
                               }
                           });
}

BoundedFile ReadBoundedFile(const std::filesystem::path& path, const std::string& what, std::size_t limit) {
    // Looked at before it is opened: opening a FIFO waits for a writer, and a device may do
    // anything on open.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) RefuseToRead("open", what, path, LastSystemErrorText());
    RequireRegular(status, what, path);
    return ReadRegularFileAt(AT_FDCWD, path.c_str(), true, what, path, limit);
}

const char* FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "no regular file";
}
