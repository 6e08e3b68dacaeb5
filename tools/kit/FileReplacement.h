#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

// A user or a group as POSIX numbers them (uid_t, gid_t).
using OwnerId = std::uint32_t;

// The permissions a written file is to have, and whose they are. Windows keeps neither in
// mode bits: there the rule below keeps the replaced file's access control list instead.
struct FileMode {
    std::filesystem::perms permissions;
    // The owner and group of the file the permissions were taken from, when they were. A
    // set-user-ID bit is kept only on a result with that very owner, a set-group-ID bit only on
    // one with that group: a setuid program must not become one that runs as someone else.
    std::optional<OwnerId> owner = std::nullopt;
    std::optional<OwnerId> group = std::nullopt;
};

// The mode of an existing regular file, for a file made from it (a stamped executable):
// its permissions, owner and group. Fails (bad input) naming the file when it cannot be
// looked at.
FileMode FileModeOf(const std::filesystem::path& path);

// Gives `target` the contents `bytes` all at once, by one rule for every command that writes:
//
// - A symbolic link at `target` is followed (to the end of a chain): the file it leads to is
//   replaced and the link stays a link. A link that leads nowhere is refused.
// - Anything there that is not a regular file (a folder, FIFO, device, socket) is refused,
//   and so is a regular file that is read-only: one the caller may not write, or whose mode
//   lets nobody write it.
// - The bytes go to a temporary file in the same folder, which is given the permissions,
//   flushed to disk and renamed over the file. A reader (or a crash) sees the old file or the
//   new one, never half of one, and a failure removes the temporary file and leaves the
//   target as it was; so does SIGINT, SIGTERM, SIGHUP or SIGXFSZ while it is being written.
// - A file that was there keeps its owner and group. When the owner cannot be kept (only root
//   may give a file away) the write is refused; a group that cannot be kept becomes the
//   caller's, and set-user-ID and set-group-ID are dropped as FileMode says.
// - A new file belongs to the caller.
//
// Every refusal and failure is a KitFailure (bad input) naming the target.
//
// On Windows the same rule in its terms:
// - A symbolic link is followed to the file it leads to (GetFinalPathNameByHandleW), which is
//   replaced; the link stays. One that leads nowhere is refused.
// - A folder, a device (a reserved name such as NUL or COM1, or anything GetFileType does not
//   call a file on disk), a file whose read-only attribute is set and one this user may not
//   write are refused; so is a file another program holds open (a running launcher).
// - The bytes go to a temporary file in the same folder, flushed (FlushFileBuffers) and put in
//   place with ReplaceFileW, which keeps the replaced file's access control list, attributes
//   and creation time; a new file is moved into place (MoveFileExW, written through) and takes
//   the folder's inherited permissions. A failure, Ctrl+C, Ctrl+Break or a closed console
//   window while it is written (SetConsoleCtrlHandler) removes the temporary file.
// - The result belongs to the user who ran the kit; its access control list says who may use it.
void ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes, const FileMode& mode);
