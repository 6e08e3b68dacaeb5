#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/kit/WholeFile.h"

// One folder's own entries, looked at and read without following links: what `skin pack`
// packs. A link in the folder is seen as a link and never read through.
//
// POSIX: the folder is held open as a descriptor, and every entry is looked at (fstatat with
// AT_SYMLINK_NOFOLLOW) and opened (openat with O_NOFOLLOW) relative to it, so a folder renamed
// or swapped while the kit works cannot send it elsewhere.
// Windows: the folder is held open without letting anyone rename or delete it (nor, with it,
// any folder above it) while the kit works; entries are opened by name within it, a link
// (symbolic link or junction: a reparse point that stands for another name) itself rather
// than what it leads to.

// What an entry is, as far as packing cares.
enum class EntryKind { RegularFile, Folder, Link, Other };

// Which file an entry is, whatever its name: device and inode, or volume and file index.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FolderEntry {
    EntryKind kind = EntryKind::Other;
    FileIdentity identity;
};

class FolderEntries {
public:
    // Opens the folder. Fails (bad input): "cannot open skin folder 'PATH': REASON", with
    // `what` ("skin folder") naming it in this and every later message.
    FolderEntries(const std::filesystem::path& folder, std::string what);
    ~FolderEntries();
    FolderEntries(const FolderEntries&) = delete;
    FolderEntries& operator=(const FolderEntries&) = delete;

    // The names of its entries (without "." and ".."), as UTF-8, sorted byte by byte. Fails
    // (bad input): "cannot list skin folder 'PATH': REASON".
    std::vector<std::string> Names() const;

    // What the entry of that name is, a link not followed. Fails (bad input):
    // "cannot look at 'NAME' in 'PATH': REASON".
    FolderEntry Look(const std::string& name) const;

    // Reads the entry of that name as ReadBoundedFile reads a file, refusing it when it is no
    // regular file (a link included); `what` says what it is to the messages, which name it
    // as the folder's path with the name joined to it.
    BoundedFile Read(const std::string& name, const std::string& what, std::size_t limit) const;

private:
    struct Open;
    std::filesystem::path m_folder;
    std::string m_what;
    std::unique_ptr<Open> m_open;
};

// Which file a path leads to (links followed); nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);
