#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// One file of the skin package: its entry name, byte for byte, and its contents.
struct SkinPackageFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The skin package as a PKWARE ZIP archive holding files in the order given: each entry
// deflated (raw, level 9) behind a local header that carries its CRC and sizes, then the
// central directory and the end record. No data descriptors, no extra fields, no comment,
// and one fixed DOS date, so the same files always give the same bytes. Fails with a
// KitFailure when a file or the whole archive does not fit a ZIP without ZIP64 records.
std::string WriteSkinPackage(std::span<const SkinPackageFile> files);
