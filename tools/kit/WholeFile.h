#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A path as the kit's messages show it: in single quotes, so that spaces stay visible.
std::string Quoted(const std::string& text);

// The most the kit reads of any one file: the skin package and the executable it is embedded
// in stay far below this (the launcher ships under 1 MiB), and so does any single skin image.
inline constexpr std::size_t kLargestKitInput = 64u * 1024u * 1024u;
// A settings file is a dozen lines of XML.
inline constexpr std::size_t kLargestSettingsFile = 1024u * 1024u;
// An icon holds a few pictures of at most 256 x 256 pixels (256 KiB each uncompressed).
inline constexpr std::size_t kLargestIconFile = 4u * 1024u * 1024u;

// A file read no further than a limit.
struct BoundedFile {
    std::vector<std::uint8_t> bytes;  // every byte of it, when it fits the limit; empty otherwise
    bool tooLarge = false;            // it holds more than the limit
    std::uintmax_t size = 0;          // bytes.size(), or for a larger file at least limit + 1
};

// "holds N bytes, more than LIMIT" for a file that was too large, as far as its size is known.
std::string TooLargeText(const BoundedFile& file, std::size_t limit);

// Reads a file an operator handed the kit, which must be a regular file (a link to one is
// followed). A device, FIFO, socket or folder is refused at once, before it is opened, so
// that /dev/zero cannot fill memory and a FIFO without a writer cannot hang the kit; the open
// file is checked again, so nothing swapped in between is read either. At most limit + 1
// bytes are read. Throws KitFailure (bad input) with a message naming the file and the
// reason when it is no regular file or cannot be opened or read to its end (a file cut
// short is never taken for the whole). `what` says what the file is to the command
// ("settings", "icon", ...).
//
// On Windows the same rule in its terms: a device name (CON, NUL, COM1, ... in any folder,
// with any extension) or a path into the device namespace (\\.\) is refused before it is
// opened; the open file must be a file on disk (GetFileType) and no folder. The file is
// opened for reading shared with readers only, so a program writing it at that moment makes
// the read fail ("in use by another program") rather than give half of it.
BoundedFile ReadBoundedFile(const std::filesystem::path& path, const std::string& what, std::size_t limit);

// Every byte of a file an operator handed the kit, as ReadBoundedFile reads it; a file larger
// than `limit` is refused too, naming the limit.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const std::string& what,
                                        std::size_t limit = kLargestKitInput);
