#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

// One entry of an image's base relocation table: a place the loader adjusts when it maps the
// image elsewhere than at its preferred base.
struct BaseRelocation {
    std::uint16_t type = 0;  // IMAGE_REL_BASED_*; 3 (HIGHLOW) adjusts a 32-bit address
    std::uint32_t rva = 0;   // where the adjusted field lies
};

inline constexpr std::uint16_t kRelocationPadding = 0;  // IMAGE_REL_BASED_ABSOLUTE: adjusts nothing
inline constexpr std::uint16_t kRelocationHighLow = 3;  // IMAGE_REL_BASED_HIGHLOW

// The relocations of the table's blocks (a page address and a block size, then 16-bit entries
// of a type and an offset into the page), padding entries left out. Fails with a KitFailure
// (bad input) naming the file when a block is shorter than its header or runs past the table.
std::vector<BaseRelocation> ReadBaseRelocations(const std::filesystem::path& path,
                                                std::span<const std::byte> table);
