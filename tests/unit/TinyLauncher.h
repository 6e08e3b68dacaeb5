#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/unit/FixtureFile.h"
#include "tools/kit/LauncherImage.h"
#include "tools/kit/LittleEndian.h"

// The small real launcher-shaped image the brand tests start from
// (tests/fixtures/brand/tiny-launcher.c says how it is built): the launcher's resources under
// the launcher's ids, with the settings, icon and skin of tests/fixtures/brand, its resource
// section followed by the base relocations, a header checksum, nothing behind its last section.
namespace tiny_launcher {

inline std::string Image() {
    return ReadFixture("brand/tiny-launcher.exe");
}

inline std::filesystem::path FixtureFile(const std::string& name) {
    return std::filesystem::path(MC_FIXTURES_DIR) / "brand" / name;
}

inline std::filesystem::path SkinFolder() {
    return FixtureFile("skin");
}

inline std::filesystem::path ShippedFile(const std::string& relative) {
    return std::filesystem::path(MC_SOURCE_DIR) / relative;
}

inline std::uint32_t GetU32(const std::string& image, std::size_t at) {
    return *little_endian::Read32(little_endian::AsBytes(image), at);
}

// Where a data directory's two fields lie in the file.
inline std::size_t DataDirectoryField(const PeLayout& layout, std::size_t index) {
    return layout.OptionalHeaderOffset() + PeLayout::kDataDirectoriesField + index * 8;
}

// The file offset of an address in one of the sections' raw data.
inline std::size_t FileOffsetOf(const PeLayout& layout, std::uint32_t rva) {
    const PeSection& section = layout.Sections().at(*layout.SectionHolding(rva));
    return section.pointerToRawData + (rva - section.virtualAddress);
}

}  // namespace tiny_launcher
