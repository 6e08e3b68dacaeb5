#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/kit/WholeFile.h"

// What the platforms' halves of the kit's reading (WholeFilePosix.cpp, WholeFileWindows.cpp,
// FolderEntries*.cpp) share: the words of a refusal, and the read that stops one byte past
// the limit.

// "settings 'PATH'", or "'PATH'" when `what` is empty.
std::string FileSubject(const std::string& what, const std::filesystem::path& path);

// "cannot DOING settings 'PATH': REASON", as a KitFailure (bad input).
[[noreturn]] void RefuseToRead(const char* doing, const std::string& what, const std::filesystem::path& path,
                               const std::string& reason);

// "settings 'PATH' is KIND, not a regular file: refusing to read it" (KIND: "a FIFO", ...).
[[noreturn]] void RefuseNoRegularFile(const std::string& what, const std::filesystem::path& path,
                                      const char* kind);

// Reads an open file through readSome, which fills at most `room` bytes at `into` and returns
// how many it read, 0 at the end (it throws when the read fails). The size the system
// reported is only a hint (files under /proc report none, and a file may grow while it is
// read): a file reported larger than the limit is not read at all, and any other is read to
// its end or one byte past the limit, whichever comes first.
using ReadSome = std::function<std::size_t(std::uint8_t* into, std::size_t room)>;
BoundedFile ReadWithinLimit(std::uintmax_t reportedSize, std::size_t limit, const ReadSome& readSome);
