#include "tools/kit/PeLayout.h"

#include <algorithm>

#include "tools/kit/KitCommand.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/PrintableText.h"

namespace fs = std::filesystem;
using little_endian::Read16;
using little_endian::Read32;

namespace {

// From e_lfanew: the "PE\0\0" signature, then IMAGE_FILE_HEADER, then the optional header.
constexpr std::uint64_t kLfanewOffset = 0x3C;
constexpr std::uint64_t kNumberOfSectionsOffset = 6;
constexpr std::uint64_t kSizeOfOptionalHeaderOffset = 20;
constexpr std::uint64_t kOptionalHeaderOffset = 24;

// IMAGE_OPTIONAL_HEADER32.
constexpr std::uint64_t kImageBaseField = 28;
constexpr std::uint64_t kSectionAlignmentField = 32;
constexpr std::uint64_t kFileAlignmentField = 36;
constexpr std::uint64_t kNumberOfRvaAndSizesField = 92;
constexpr std::uint32_t kMostDataDirectories = 16;
constexpr std::uint64_t kDataDirectorySize = 8;

// The format's bounds: a file alignment from 512 bytes to 64 KiB (smaller only when it equals
// the section alignment), a section alignment no smaller than the file alignment.
constexpr std::uint32_t kSmallestFileAlignment = 512;
constexpr std::uint32_t kLargestFileAlignment = 64 * 1024;

// IMAGE_SECTION_HEADER.
constexpr std::size_t kSectionNameSize = 8;
constexpr std::uint64_t kVirtualSizeField = 8;
constexpr std::uint64_t kVirtualAddressField = 12;
constexpr std::uint64_t kSizeOfRawDataField = 16;
constexpr std::uint64_t kPointerToRawDataField = 20;
constexpr std::uint64_t kCharacteristicsField = 36;

[[noreturn]] void Damaged(const fs::path& path, const std::string& what) {
    throw KitFailure{kExitBadInput, PrintableText(path.string()) + ": a damaged PE image: " + what};
}

bool IsPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::string SectionName(std::span<const std::byte> header) {
    std::string name;
    for (std::size_t i = 0; i < kSectionNameSize && header[i] != std::byte{0}; ++i)
        name += static_cast<char>(header[i]);
    return name;
}

}  // namespace

PeLayout PeLayout::Read(const fs::path& path, std::span<const std::byte> file) {
    PeLayout layout;
    const std::uint64_t nt = Read32(file, kLfanewOffset).value_or(0);
    const std::optional<std::uint16_t> sections = Read16(file, nt + kNumberOfSectionsOffset);
    const std::optional<std::uint16_t> optionalSize = Read16(file, nt + kSizeOfOptionalHeaderOffset);
    if (!sections || !optionalSize) Damaged(path, "its file header lies outside the file");
    layout.m_optionalHeader = static_cast<std::size_t>(nt + kOptionalHeaderOffset);
    const std::uint64_t optional = layout.m_optionalHeader;
    const std::optional<std::uint32_t> directoryCount = Read32(file, optional + kNumberOfRvaAndSizesField);
    if (!directoryCount || optional + *optionalSize > file.size())
        Damaged(path, "its optional header runs past the end of the file");

    layout.m_imageBase = *Read32(file, optional + kImageBaseField);
    layout.m_sectionAlignment = *Read32(file, optional + kSectionAlignmentField);
    layout.m_fileAlignment = *Read32(file, optional + kFileAlignmentField);
    layout.m_sizeOfInitializedData = *Read32(file, optional + kSizeOfInitializedDataField);
    layout.m_sizeOfImage = *Read32(file, optional + kSizeOfImageField);
    layout.m_checkSum = *Read32(file, optional + kCheckSumField);
    const std::uint32_t fileAlignment = layout.m_fileAlignment;
    const std::uint32_t sectionAlignment = layout.m_sectionAlignment;
    if (!IsPowerOfTwo(fileAlignment) || !IsPowerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment ||
        fileAlignment > kLargestFileAlignment ||
        (fileAlignment < kSmallestFileAlignment && fileAlignment != sectionAlignment)) {
        Damaged(path, "its file alignment (" + std::to_string(fileAlignment) + ") and section alignment (" +
                          std::to_string(sectionAlignment) + ") are not what the format allows");
    }

    // Only the directories that the optional header has room for exist.
    const std::uint64_t roomFor = *optionalSize > kDataDirectoriesField
                                      ? (*optionalSize - kDataDirectoriesField) / kDataDirectorySize
                                      : 0;
    const auto directories =
        static_cast<std::uint32_t>(std::min<std::uint64_t>({*directoryCount, kMostDataDirectories, roomFor}));
    for (std::uint32_t index = 0; index < directories; ++index) {
        const std::uint64_t at = optional + kDataDirectoriesField + index * kDataDirectorySize;
        layout.m_directories.push_back(PeDataDirectory{*Read32(file, at), *Read32(file, at + 4)});
    }

    const std::uint64_t table = optional + *optionalSize;
    for (std::uint16_t index = 0; index < *sections; ++index) {
        const std::uint64_t at = table + std::uint64_t{index} * kSectionHeaderSize;
        if (at + kSectionHeaderSize > file.size())
            Damaged(path, "its section table runs past the end of the file");
        PeSection section;
        section.headerOffset = static_cast<std::size_t>(at);
        section.name = SectionName(file.subspan(section.headerOffset, kSectionHeaderSize));
        section.virtualSize = *Read32(file, at + kVirtualSizeField);
        section.virtualAddress = *Read32(file, at + kVirtualAddressField);
        section.sizeOfRawData = *Read32(file, at + kSizeOfRawDataField);
        section.pointerToRawData = *Read32(file, at + kPointerToRawDataField);
        section.characteristics = *Read32(file, at + kCharacteristicsField);
        const std::string which =
            "section " + std::to_string(index + 1) + " ('" + PrintableText(section.name) + "')";
        if (section.sizeOfRawData != 0 && section.RawEnd() > file.size())
            Damaged(path, which + "'s raw data runs past the end of the file");
        if (section.MemoryEnd() > layout.m_sizeOfImage)
            Damaged(path, which + " ends beyond SizeOfImage (" + std::to_string(layout.m_sizeOfImage) + ")");
        if (!layout.m_sections.empty()) {
            const PeSection& previous = layout.m_sections.back();
            if (section.virtualAddress < AlignUp(previous.MemoryEnd(), sectionAlignment))
                Damaged(path, which + " overlaps the section before it in memory, or lies before it");
        }
        layout.m_sections.push_back(std::move(section));
    }
    return layout;
}

std::optional<PeDataDirectory> PeLayout::DataDirectory(std::size_t index) const {
    if (index >= m_directories.size()) return std::nullopt;
    return m_directories[index];
}

std::optional<std::size_t> PeLayout::SectionHolding(std::uint32_t rva) const {
    for (std::size_t index = 0; index < m_sections.size(); ++index) {
        if (m_sections[index].HoldsRva(rva)) return index;
    }
    return std::nullopt;
}

std::optional<std::span<const std::byte>> PeLayout::RawBytesAt(std::span<const std::byte> file,
                                                               std::uint32_t rva, std::uint32_t size) const {
    const std::optional<std::size_t> index = SectionHolding(rva);
    if (!index) return std::nullopt;
    const PeSection& section = m_sections[*index];
    const std::uint64_t offset = rva - section.virtualAddress;
    if (offset + size > std::min<std::uint64_t>(section.sizeOfRawData, section.MemorySize()))
        return std::nullopt;
    return file.subspan(static_cast<std::size_t>(section.pointerToRawData + offset), size);
}
