/*
 * Writes through a temporary file whose object owns both the descriptor and the name, so that
 * leaving ReplaceFileContents by an exception cleans up both. The order is write, set permissions,
 * flush, close, rename. The rename comes last because it is the step that makes the new contents
 * visible under the target's name.
 */
#include "tools/kit/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/kit/KitCommand.h"

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to be called before another system call can change it.
[[noreturn]] void FailWriting(const fs::path& target, const std::string& what) {
    throw KitFailure{kExitBadInput,
                     "cannot write " + target.string() + ": " + what + ": " + std::strerror(errno)};
}

// A temporary file beside the target, removed again unless it has been renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        // A bare file name has an empty parent path. The temporary file shares the target's folder
        // because rename cannot cross file systems.
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // mkstemp wants a writable template ending in six X.
        std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        // mkstemp writes the name it chose back into this buffer.
        std::vector<char> pattern(name.begin(), name.end());
        pattern.push_back('\0');
        m_fd = ::mkstemp(pattern.data());
        if (m_fd < 0) FailWriting(target, "cannot create a temporary file in " + folder.string());
        m_path = pattern.data();
    }
    ~TemporaryFile() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Closing reports write errors that a full disk kept until now.
    bool Close() { return ::close(std::exchange(m_fd, -1)) == 0; }
    void RenameTo(const fs::path& target) {
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            FailWriting(target, "cannot rename " + m_path + " over it");
        // An empty path tells the destructor that there is nothing left to remove.
        m_path.clear();
    }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace

void ReplaceFileContents(const fs::path& target, std::string_view bytes, fs::perms permissions) {
    TemporaryFile temporary(target);
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = ::write(temporary.Descriptor(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) FailWriting(target, "writing " + temporary.Path() + " failed");
        // write may take fewer bytes than it was offered, so what remains goes round again.
        rest.remove_prefix(static_cast<size_t>(written));
    }
    // mkstemp makes the file private; the result keeps the permissions the executable had.
    if (::fchmod(temporary.Descriptor(), static_cast<mode_t>(permissions)) != 0) {
        FailWriting(target, "cannot set the permissions of " + temporary.Path());
    }
    // Flushing before the rename keeps a crash from leaving the target's name on data that never
    // reached the disk.
    if (::fsync(temporary.Descriptor()) != 0) FailWriting(target, "cannot flush " + temporary.Path());
    if (!temporary.Close()) FailWriting(target, "cannot close " + temporary.Path());
    temporary.RenameTo(target);
}
