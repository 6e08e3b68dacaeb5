#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "tools/kit/ResourceTree.h"

// The resource section of an image: the bytes the file gives it (as far as it reaches in
// memory too), mapped at the address `rva`. Linkers write every byte of the resources into the
// file, so nothing of them may lie in the zero-filled rest of the section in memory.
struct ResourceSectionBytes {
    std::span<const std::byte> bytes;
    std::uint32_t rva = 0;
};

// Reads the resource directory that begins at the start of the section, as the loader walks
// it: a table of types, one of names below each type, one of languages below each name, and a
// data entry below each language, whose data lies in the section. Fails with a KitFailure (bad
// input) naming the file when anything lies outside the section, a table is reached twice or
// at the wrong depth, an entry's kind disagrees with its table's counts, a key appears twice in
// one table, or the data entries claim more bytes than the section holds.
ResourceTree ReadResourceSection(const std::filesystem::path& path, const ResourceSectionBytes& section);
