#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/core/archive/EntryBytes.h"

// Reads a whole file named by UTF-16 text, relative names counting from the process's current
// directory: _wfopen on Windows, the name's UTF-8 form elsewhere. Fails (bytes left empty)
// when the file cannot be opened or read, when the name holds a NUL (it would open a
// different file), and when the file holds more than largestSize bytes; the read stops there,
// so a device that never ends cannot fill memory.
// Into either kind of byte buffer: EntryBytes for skin files, which go where package entries
// go, a plain vector for the rest (fonts).
bool ReadWholeFile(std::u16string_view name, size_t largestSize, EntryBytes& bytes);
bool ReadWholeFile(std::u16string_view name, size_t largestSize, std::vector<uint8_t>& bytes);
