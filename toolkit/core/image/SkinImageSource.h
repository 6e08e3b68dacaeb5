#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/archive/EntryBytes.h"

// The default ImageByteSource of every image cache: the entry of that name in the kept-open
// skin package; when the entry is missing, empty or cannot be inflated (or no package is
// open), a file of exactly that name in the process's current directory. False when both
// fail.
bool ReadSkinImageBytes(std::u16string_view name, EntryBytes& bytes);
