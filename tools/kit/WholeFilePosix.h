#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "tools/kit/WholeFile.h"

// The POSIX half of the kit's reading, shared with the folder listing (FolderEntriesPosix.cpp):
// opens `name` relative to the folder descriptor `folder` (AT_FDCWD for the current folder),
// a link followed only when followLinks says so (otherwise it is refused like any file that is
// not regular), checks that the open file is a regular file and reads it as ReadBoundedFile
// does. `shown` names the file in the messages.
BoundedFile ReadRegularFileAt(int folder, const char* name, bool followLinks, const std::string& what,
                              const std::filesystem::path& shown, std::size_t limit);

// What kind of file a mode says, for the messages that refuse one that is not regular:
// "a folder", "a FIFO", ... "no regular file".
const char* FileKindName(mode_t mode);
