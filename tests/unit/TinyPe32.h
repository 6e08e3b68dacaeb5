#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/unit/FixtureFile.h"

// The real PE32 image the trailer tests start from (tests/fixtures/trailer/tiny-pe32.c says
// how it was built), and the header fields they edit in copies of it. Its five sections end
// at the end of the file, so its trailer offset is its size.
namespace tiny_pe32 {

// Offsets from the NT headers (the "PE\0\0" signature at e_lfanew).
inline constexpr size_t kNumberOfSections = 6;
inline constexpr size_t kSizeOfOptionalHeader = 20;
inline constexpr size_t kOptionalHeaderMagic = 24;
inline constexpr size_t kNumberOfRvaAndSizes = 24 + 92;
inline constexpr size_t kCertificateTableSize = 24 + 96 + 4 * 8 + 4;
inline constexpr size_t kSectionTable = 248;
// Offsets within a 40-byte section header.
inline constexpr size_t kSectionHeaderSize = 40;
inline constexpr size_t kSizeOfRawData = 16;
inline constexpr size_t kPointerToRawData = 20;

inline constexpr uint16_t kSectionCount = 5;

inline std::string Image() {
    return ReadFixture("trailer/tiny-pe32.exe");
}

inline uint32_t GetU32(const std::string& image, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(image.at(at + i))} << (8 * i);
    return value;
}

inline void PutU32(std::string& image, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) image.at(at + i) = static_cast<char>(value >> (8 * i));
}

inline void PutU16(std::string& image, size_t at, uint16_t value) {
    image.at(at) = static_cast<char>(value);
    image.at(at + 1) = static_cast<char>(value >> 8);
}

inline size_t NtHeaders(const std::string& image) {
    return GetU32(image, 0x3C);
}

inline size_t SectionHeader(const std::string& image, size_t index) {
    return NtHeaders(image) + kSectionTable + index * kSectionHeaderSize;
}

}  // namespace tiny_pe32
