#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The headers of a PE32 image that say where its sections lie, on disk and in memory, read
// from the whole file: what rebuilding the resource section has to know and to rewrite. Read
// only from a file the trailer rules have taken as a PE32 image with the launcher's 224-byte
// optional header (TrailerImage); every other promise of the format is checked here, and a
// file that breaks one is refused as damaged.
struct PeSection {
    std::string name;  // up to 8 bytes, as stored without the zero padding
    std::uint32_t virtualSize = 0;
    std::uint32_t virtualAddress = 0;
    std::uint32_t sizeOfRawData = 0;
    std::uint32_t pointerToRawData = 0;
    std::uint32_t characteristics = 0;
    std::size_t headerOffset = 0;  // where its 40-byte header lies in the file

    // How much of the address space it takes: VirtualSize, or the raw size when a linker left
    // VirtualSize 0.
    std::uint32_t MemorySize() const { return virtualSize != 0 ? virtualSize : sizeOfRawData; }
    std::uint64_t MemoryEnd() const { return std::uint64_t{virtualAddress} + MemorySize(); }
    std::uint64_t RawEnd() const { return std::uint64_t{pointerToRawData} + sizeOfRawData; }
    bool HoldsRva(std::uint32_t rva) const { return rva >= virtualAddress && rva < MemoryEnd(); }
};

struct PeDataDirectory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
};

class PeLayout {
public:
    // The data directories brand deals with.
    static constexpr std::size_t kResourceDirectory = 2;
    static constexpr std::size_t kCertificateDirectory = 4;  // a file offset, not an address
    static constexpr std::size_t kBaseRelocationDirectory = 5;

    // IMAGE_OPTIONAL_HEADER32 and IMAGE_SECTION_HEADER offsets that brand rewrites.
    static constexpr std::size_t kSizeOfInitializedDataField = 8;
    static constexpr std::size_t kSizeOfImageField = 56;
    static constexpr std::size_t kCheckSumField = 64;
    static constexpr std::size_t kDataDirectoriesField = 96;
    static constexpr std::size_t kSectionHeaderSize = 40;

    // Fails with a KitFailure (bad input) naming the file when the headers contradict
    // themselves: alignments that are no powers of two, sections whose headers or raw data
    // lie outside the file, sections out of address order or overlapping in memory.
    static PeLayout Read(const std::filesystem::path& path, std::span<const std::byte> file);

    std::size_t OptionalHeaderOffset() const { return m_optionalHeader; }
    std::uint32_t ImageBase() const { return m_imageBase; }
    std::uint32_t SectionAlignment() const { return m_sectionAlignment; }
    std::uint32_t FileAlignment() const { return m_fileAlignment; }
    std::uint32_t SizeOfInitializedData() const { return m_sizeOfInitializedData; }
    std::uint32_t SizeOfImage() const { return m_sizeOfImage; }
    std::uint32_t CheckSum() const { return m_checkSum; }
    const std::vector<PeSection>& Sections() const { return m_sections; }
    // The directories the optional header has (NumberOfRvaAndSizes, at most 16).
    const std::vector<PeDataDirectory>& DataDirectories() const { return m_directories; }
    std::optional<PeDataDirectory> DataDirectory(std::size_t index) const;

    // The index of the section whose memory holds `rva`, if any.
    std::optional<std::size_t> SectionHolding(std::uint32_t rva) const;
    // The file's bytes behind [rva, rva + size) when they lie in one section's raw data.
    std::optional<std::span<const std::byte>> RawBytesAt(std::span<const std::byte> file, std::uint32_t rva,
                                                         std::uint32_t size) const;

private:
    std::size_t m_optionalHeader = 0;
    std::uint32_t m_imageBase = 0;
    std::uint32_t m_sectionAlignment = 0;
    std::uint32_t m_fileAlignment = 0;
    std::uint32_t m_sizeOfInitializedData = 0;
    std::uint32_t m_sizeOfImage = 0;
    std::uint32_t m_checkSum = 0;
    std::vector<PeSection> m_sections;
    std::vector<PeDataDirectory> m_directories;
};

// Rounds up to a multiple of `alignment`, a power of two; the result may need 33 bits.
inline std::uint64_t AlignUp(std::uint64_t value, std::uint32_t alignment) {
    return (value + alignment - 1) & ~std::uint64_t{alignment - 1};
}
