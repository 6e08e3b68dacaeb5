#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "tools/kit/WholeFile.h"

// The Windows half of the kit's reading, shared with the folder listing
// (FolderEntriesWindows.cpp): refuses a device name, opens the file (a link followed only when
// followLinks says so; otherwise it is refused like any file that is not regular), checks that
// the open file is a regular file on disk and reads it as ReadBoundedFile does. `shown` names
// the file in the messages.
BoundedFile ReadRegularFile(const std::filesystem::path& path, bool followLinks, const std::string& what,
                            const std::filesystem::path& shown, std::size_t limit);
