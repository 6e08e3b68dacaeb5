#include "tools/kit/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/WholeFile.h"
#include "tools/kit/WholeFilePosix.h"

namespace fs = std::filesystem;

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kPermissionBits = 07777;

// The signals that end the kit while it writes (an operator's Ctrl+C, a kill, a closed
// terminal, a file size limit), and would leave the temporary file behind.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

[[noreturn]] void Refuse(const fs::path& target, const std::string& why) {
    throw KitFailure{kExitBadInput, "cannot write " + Quoted(target.string()) + ": " + why};
}

[[noreturn]] void FailWriting(const fs::path& target, const std::string& what) {
    Refuse(target, what + ": " + std::strerror(errno));
}

// The one temporary file being written, for the signal handler, which may neither allocate
// nor take locks: a fixed buffer, published only while the signals are blocked.
char g_temporaryPath[PATH_MAX];
volatile sig_atomic_t g_temporaryPending = 0;
struct sigaction g_previousActions[std::size(kEndingSignals)];

extern "C" void RemoveTemporaryAndEnd(int signal) {
    if (g_temporaryPending) ::unlink(g_temporaryPath);
    // Ended by the same signal with its default action, so the caller sees what happened.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

// Keeps the ending signals away for as long as it lives.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t set;
        ::sigemptyset(&set);
        for (int signal : kEndingSignals) ::sigaddset(&set, signal);
        ::sigprocmask(SIG_BLOCK, &set, &m_previous);
    }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t m_previous;
};

// A temporary file beside the target, removed again unless it has been renamed into place,
// also when one of the ending signals arrives while it exists.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // mkstemp wants a writable template ending in six X.
        std::string name = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        if (name.size() >= sizeof g_temporaryPath) {
            errno = ENAMETOOLONG;
            FailWriting(target, "cannot create a temporary file in " + Quoted(folder.string()));
        }
        std::vector<char> pattern(name.begin(), name.end());
        pattern.push_back('\0');
        const SignalsBlocked blocked;
        m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (m_fd < 0) FailWriting(target, "cannot create a temporary file in " + Quoted(folder.string()));
        m_path = pattern.data();
        std::memcpy(g_temporaryPath, pattern.data(), pattern.size());
        g_temporaryPending = 1;
        InstallHandlers();
    }
    ~TemporaryFile() {
        const SignalsBlocked blocked;
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty()) ::unlink(m_path.c_str());
        Forget();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return m_fd; }
    const std::string& Path() const { return m_path; }

    // Closing reports write errors that a full disk kept until now.
    bool Close() { return ::close(std::exchange(m_fd, -1)) == 0; }
    void RenameTo(const fs::path& target) {
        const SignalsBlocked blocked;
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            FailWriting(target, "cannot rename " + Quoted(m_path) + " over it");
        m_path.clear();
        Forget();
    }

private:
    // A signal the caller chose to ignore (nohup) stays ignored.
    void InstallHandlers() {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        ::sigemptyset(&action.sa_mask);
        for (std::size_t index = 0; index < std::size(kEndingSignals); ++index) {
            ::sigaction(kEndingSignals[index], nullptr, &g_previousActions[index]);
            if (g_previousActions[index].sa_handler != SIG_IGN)
                ::sigaction(kEndingSignals[index], &action, nullptr);
        }
    }
    void Forget() {
        if (!g_temporaryPending) return;
        g_temporaryPending = 0;
        for (std::size_t index = 0; index < std::size(kEndingSignals); ++index)
            ::sigaction(kEndingSignals[index], &g_previousActions[index], nullptr);
    }

    int m_fd = -1;
    std::string m_path;
};

// Where the bytes really go: the target, or the file a link there leads to.
fs::path Destination(const fs::path& target) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return target;
    const std::unique_ptr<char, decltype(&::free)> resolved(::realpath(target.c_str(), nullptr), &::free);
    if (!resolved) {
        std::error_code error;
        const fs::path leadsTo = fs::read_symlink(target, error);
        Refuse(target, "it is a symbolic link to " + Quoted(leadsTo.string()) +
                           ", which leads to no file: " + std::strerror(errno));
    }
    return fs::path(resolved.get());
}

// The file there now, if any, once it is known to be one the kit may replace.
std::optional<struct stat> ReplaceableFile(const fs::path& target, const fs::path& destination) {
    struct stat status {};
    if (::lstat(destination.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        FailWriting(target, "cannot look at " + Quoted(destination.string()));
    }
    const std::string what =
        destination == target ? "it" : Quoted(destination.string()) + ", where it leads,";
    if (!S_ISREG(status.st_mode))
        Refuse(target,
               what + " is " + FileKindName(status.st_mode) + ", not a regular file: refusing to replace it");
    if ((status.st_mode & kAnyWrite) == 0)
        Refuse(target, what + " is read-only (its mode lets nobody write it): refusing to replace it");
    if (::faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0)
        Refuse(target, what + " is read-only for this user: refusing to replace it");
    return status;
}

// Gives the temporary file the owner and group of the file it replaces, then the mode.
void SetOwnerAndMode(const fs::path& target, const TemporaryFile& temporary,
                     const std::optional<struct stat>& replaced, const FileMode& mode) {
    struct stat made {};
    if (::fstat(temporary.Descriptor(), &made) != 0)
        FailWriting(target, "cannot look at " + Quoted(temporary.Path()));
    if (replaced && (made.st_uid != replaced->st_uid || made.st_gid != replaced->st_gid)) {
        if (::fchown(temporary.Descriptor(), replaced->st_uid, replaced->st_gid) != 0) {
            if (made.st_uid != replaced->st_uid) {
                FailWriting(target, "it belongs to user " + std::to_string(replaced->st_uid) +
                                        ", and the new file cannot be given to that user");
            }
        } else {
            made.st_uid = replaced->st_uid;
            made.st_gid = replaced->st_gid;
        }
    }
    mode_t bits = static_cast<mode_t>(mode.permissions) & kPermissionBits;
    if (!mode.owner || *mode.owner != made.st_uid) bits &= ~S_ISUID;
    if (!mode.group || *mode.group != made.st_gid) bits &= ~S_ISGID;
    // After the owner: changing the owner clears set-user-ID.
    if (::fchmod(temporary.Descriptor(), bits) != 0)
        FailWriting(target, "cannot set the permissions of " + Quoted(temporary.Path()));
}

// The rename itself lives in the folder: flushing it makes the new name last through a crash.
void FlushFolder(const fs::path& destination) {
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FileMode FileModeOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        throw KitFailure{kExitBadInput, PrintableText(path.string()) + ": " + std::strerror(errno)};
    return FileMode{static_cast<fs::perms>(status.st_mode & kPermissionBits), status.st_uid, status.st_gid};
}

void ReplaceFileContents(const fs::path& target, std::string_view bytes, const FileMode& mode) {
    const fs::path destination = Destination(target);
    const std::optional<struct stat> replaced = ReplaceableFile(target, destination);

    TemporaryFile temporary(destination);
    for (std::string_view rest = bytes; !rest.empty();) {
        const ssize_t written = ::write(temporary.Descriptor(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) FailWriting(target, "writing " + Quoted(temporary.Path()) + " failed");
        rest.remove_prefix(static_cast<size_t>(written));
    }
    SetOwnerAndMode(target, temporary, replaced, mode);
    if (::fsync(temporary.Descriptor()) != 0) FailWriting(target, "cannot flush " + Quoted(temporary.Path()));
    if (!temporary.Close()) FailWriting(target, "cannot close " + Quoted(temporary.Path()));
    temporary.RenameTo(destination);
    FlushFolder(destination);
}
