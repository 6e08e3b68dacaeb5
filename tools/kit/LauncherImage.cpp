#include "tools/kit/LauncherImage.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "tools/kit/BaseRelocations.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/PeChecksum.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/ResourceSectionReader.h"
#include "tools/kit/ResourceSectionWriter.h"

namespace fs = std::filesystem;
using little_endian::Put32;
using little_endian::Read32;

namespace {

// The data directories by their index in the optional header.
constexpr const char* kDirectoryNames[] = {"export",
                                           "import",
                                           "resource",
                                           "exception",
                                           "certificate",
                                           "base relocation",
                                           "debug",
                                           "architecture",
                                           "global pointer",
                                           "TLS",
                                           "load configuration",
                                           "bound import",
                                           "import address table",
                                           "delay import",
                                           "CLR runtime header",
                                           "reserved"};

constexpr std::uint32_t kInitializedData = 0x00000040;  // IMAGE_SCN_CNT_INITIALIZED_DATA

// IMAGE_SECTION_HEADER fields that move with a section.
constexpr std::size_t kVirtualSizeField = 8;
constexpr std::size_t kVirtualAddressField = 12;
constexpr std::size_t kSizeOfRawDataField = 16;
constexpr std::size_t kPointerToRawDataField = 20;

constexpr std::uint64_t kAddressSpace = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;

[[noreturn]] void Fail(int exitCode, const fs::path& path, const std::string& what) {
    throw KitFailure{exitCode, PrintableText(path.string()) + ": " + what};
}

std::string SectionShown(const std::vector<PeSection>& sections, std::size_t index) {
    return "section " + std::to_string(index + 1) + " of " + std::to_string(sections.size()) + " ('" +
           PrintableText(sections[index].name) + "')";
}

struct AddressRange {
    std::uint64_t begin;
    std::uint64_t end;
    bool Holds(std::uint64_t rva) const { return rva >= begin && rva < end; }
    bool Meets(std::uint64_t otherBegin, std::uint64_t otherEnd) const {
        return otherBegin < end && begin < otherEnd;
    }
};

// A section's header as it will stand at its new place.
void PlaceSectionHeader(std::string& image, std::size_t slot, std::span<const std::byte> original,
                        const PeSection& placed) {
    std::copy(reinterpret_cast<const char*>(original.data()),
              reinterpret_cast<const char*>(original.data()) + PeLayout::kSectionHeaderSize,
              image.begin() + slot);
    Put32(image, slot + kVirtualSizeField, placed.virtualSize);
    Put32(image, slot + kVirtualAddressField, placed.virtualAddress);
    Put32(image, slot + kSizeOfRawDataField, placed.sizeOfRawData);
    Put32(image, slot + kPointerToRawDataField, placed.pointerToRawData);
}

void AppendPadded(std::string& image, std::span<const std::byte> bytes, std::uint64_t paddedSize) {
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    image.append(static_cast<std::size_t>(paddedSize - bytes.size()), '\0');
}

}  // namespace

LauncherImage LauncherImage::Load(const fs::path& path) {
    TrailerImage file = TrailerImage::Load(path);
    PeLayout layout = PeLayout::Read(path, file.Bytes());
    const std::optional<PeDataDirectory> directory = layout.DataDirectory(PeLayout::kResourceDirectory);
    if (!directory || directory->rva == 0)
        Fail(kExitBadInput, path, "it holds no resources (its resource directory is empty): not a launcher");
    const std::optional<std::size_t> index = layout.SectionHolding(directory->rva);
    if (!index) {
        Fail(kExitBadInput, path,
             "a damaged PE image: its resource directory's address " + std::to_string(directory->rva) +
                 " lies in no section");
    }
    const PeSection& section = layout.Sections()[*index];
    // The directory may begin inside its section; the loader reads it from there on.
    const std::uint32_t skipped = directory->rva - section.virtualAddress;
    const std::uint32_t inFileAndMemory = std::min(section.sizeOfRawData, section.MemorySize());
    const ResourceSectionBytes bytes{
        skipped >= inFileAndMemory
            ? std::span<const std::byte>()
            : file.Bytes().subspan(section.pointerToRawData + skipped, inFileAndMemory - skipped),
        directory->rva};
    ResourceTree resources = ReadResourceSection(path, bytes);
    return LauncherImage(std::move(file), std::move(layout), *index, std::move(resources));
}

bool LauncherImage::IsSigned() const {
    const std::optional<PeDataDirectory> certificates =
        m_layout.DataDirectory(PeLayout::kCertificateDirectory);
    return certificates && certificates->size != 0;
}

void LauncherImage::Refuse(const std::string& why) const {
    Fail(kExitRejected, m_file.Path(), why);
}

void LauncherImage::CheckRebuildable() const {
    m_file.CheckTrailerReplaceable("brand");
    const std::vector<PeSection>& sections = m_layout.Sections();
    const PeSection& resource = ResourceSection();
    const std::string resourceShown = SectionShown(sections, m_resourceSection);
    const PeDataDirectory directory = *m_layout.DataDirectory(PeLayout::kResourceDirectory);
    const std::size_t headersEnd = sections.back().headerOffset + PeLayout::kSectionHeaderSize;
    if (resource.sizeOfRawData == 0 || resource.pointerToRawData < headersEnd) {
        Refuse(resourceShown + " has no data of its own in the file (" +
               std::to_string(resource.sizeOfRawData) + " bytes at offset " +
               std::to_string(resource.pointerToRawData) + ")");
    }
    if (directory.rva != resource.virtualAddress) {
        Refuse("its resource directory begins " + std::to_string(directory.rva - resource.virtualAddress) +
               " bytes into " + resourceShown + ": other data shares the section, and brand would lose it");
    }

    // What lies behind the resource section must move out of its way: only the base
    // relocations can, since nothing but their directory entry says where they are.
    const std::optional<PeDataDirectory> relocations =
        m_layout.DataDirectory(PeLayout::kBaseRelocationDirectory);
    std::vector<AddressRange> moving{{resource.virtualAddress, resource.MemoryEnd()}};
    for (std::size_t index = m_resourceSection + 1; index < sections.size(); ++index) {
        const PeSection& behind = sections[index];
        const bool isRelocations = relocations && relocations->size != 0 &&
                                   relocations->rva == behind.virtualAddress &&
                                   std::uint64_t{relocations->rva} + relocations->size <= behind.MemoryEnd();
        if (!isRelocations || index != m_resourceSection + 1) {
            Refuse(
                SectionShown(sections, index) + " lies behind the resource section, " + resourceShown +
                ": brand rebuilds the resource section as the last one and can move only the base-relocation "
                "section out of its way");
        }
        moving.push_back({behind.virtualAddress, behind.MemoryEnd()});
    }
    for (std::size_t index = 0; index < m_resourceSection; ++index) {
        if (sections[index].sizeOfRawData != 0 && sections[index].pointerToRawData < headersEnd) {
            Refuse(SectionShown(sections, index) +
                   "'s raw data begins inside the headers, which brand rewrites");
        }
        if (sections[index].sizeOfRawData != 0 && sections[index].RawEnd() > resource.pointerToRawData) {
            Refuse(SectionShown(sections, index) + "'s raw data ends behind the start of " + resourceShown +
                   ": rebuilding the resource section would overwrite it");
        }
    }

    // Nothing else may point into what changes or moves.
    const std::vector<PeDataDirectory>& directories = m_layout.DataDirectories();
    for (std::size_t index = 0; index < directories.size(); ++index) {
        if (index == PeLayout::kResourceDirectory || index == PeLayout::kCertificateDirectory) continue;
        if (index == PeLayout::kBaseRelocationDirectory && moving.size() > 1) continue;
        const PeDataDirectory& entry = directories[index];
        if (entry.size == 0) continue;
        for (const AddressRange& range : moving) {
            if (range.Meets(entry.rva, std::uint64_t{entry.rva} + entry.size)) {
                Refuse(std::string("its ") + kDirectoryNames[index] +
                       " directory lies in the resource section or " +
                       "in the section behind it, which brand rewrites or moves");
            }
        }
    }
    if (!relocations || relocations->size == 0) return;
    const std::optional<std::span<const std::byte>> table =
        m_layout.RawBytesAt(m_file.Bytes(), relocations->rva, relocations->size);
    if (!table)
        Fail(kExitBadInput, m_file.Path(),
             "a damaged PE image: its base relocation table lies outside its sections' data");
    for (const BaseRelocation& relocation : ReadBaseRelocations(m_file.Path(), *table)) {
        for (const AddressRange& range : moving) {
            if (range.Holds(relocation.rva))
                Refuse("a base relocation adjusts address " + std::to_string(relocation.rva) +
                       ", which lies in the resource section or the section behind it");
        }
        if (relocation.type != kRelocationHighLow) continue;
        const std::optional<std::span<const std::byte>> field =
            m_layout.RawBytesAt(m_file.Bytes(), relocation.rva, 4);
        if (!field) continue;
        const std::uint32_t target = *Read32(*field, 0) - m_layout.ImageBase();
        for (const AddressRange& range : moving) {
            if (range.Holds(target)) {
                Refuse(
                    "the code holds the address " + std::to_string(target) + " (at address " +
                    std::to_string(relocation.rva) +
                    "), which lies in the resource section or the section behind it: what it points at would "
                    "change or move");
            }
        }
    }
}

std::string LauncherImage::Rebuilt(const ResourceTree& resources,
                                   const std::optional<std::string>& trailerText) const {
    const std::vector<PeSection>& sections = m_layout.Sections();
    const std::span<const std::byte> file = m_file.Bytes();
    const PeSection& resource = ResourceSection();
    const std::uint32_t sectionAlignment = m_layout.SectionAlignment();
    const std::uint32_t fileAlignment = m_layout.FileAlignment();

    std::string image(reinterpret_cast<const char*>(file.data()), resource.pointerToRawData);
    std::uint64_t nextAddress = resource.virtualAddress;
    std::uint64_t nextRaw = resource.pointerToRawData;
    std::vector<std::size_t> order;
    std::vector<PeSection> placed;
    std::int64_t relocationShift = 0;
    for (std::size_t index = m_resourceSection + 1; index < sections.size(); ++index) {
        PeSection moved = sections[index];
        relocationShift = static_cast<std::int64_t>(nextAddress) - moved.virtualAddress;
        moved.virtualAddress = static_cast<std::uint32_t>(nextAddress);
        if (moved.sizeOfRawData != 0) {
            moved.pointerToRawData = static_cast<std::uint32_t>(nextRaw);
            const std::uint64_t padded = AlignUp(moved.sizeOfRawData, fileAlignment);
            AppendPadded(image, file.subspan(sections[index].pointerToRawData, moved.sizeOfRawData), padded);
            nextRaw += padded;
        }
        nextAddress = AlignUp(nextAddress + moved.MemorySize(), sectionAlignment);
        order.push_back(index);
        placed.push_back(moved);
    }

    const std::string section = WriteResourceSection(resources, static_cast<std::uint32_t>(nextAddress));
    PeSection rebuilt = resource;
    rebuilt.virtualAddress = static_cast<std::uint32_t>(nextAddress);
    rebuilt.virtualSize = static_cast<std::uint32_t>(section.size());
    const std::uint64_t rawSize = AlignUp(section.size(), fileAlignment);
    const std::uint64_t imageSize = AlignUp(rebuilt.MemoryEnd(), sectionAlignment);
    if (imageSize > kAddressSpace || nextRaw + rawSize > kAddressSpace)
        Fail(kExitRejected, m_file.Path(), "the rebuilt image would not fit in 4 GiB");
    rebuilt.sizeOfRawData = static_cast<std::uint32_t>(rawSize);
    rebuilt.pointerToRawData = static_cast<std::uint32_t>(nextRaw);
    AppendPadded(image, little_endian::AsBytes(section), rawSize);
    order.push_back(m_resourceSection);
    placed.push_back(rebuilt);

    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        PlaceSectionHeader(image, sections[m_resourceSection + slot].headerOffset,
                           file.subspan(sections[order[slot]].headerOffset, PeLayout::kSectionHeaderSize),
                           placed[slot]);
    }
    const std::size_t optional = m_layout.OptionalHeaderOffset();
    Put32(image, optional + PeLayout::kSizeOfImageField, static_cast<std::uint32_t>(imageSize));
    if ((resource.characteristics & kInitializedData) != 0 &&
        m_layout.SizeOfInitializedData() >= resource.sizeOfRawData) {
        Put32(image, optional + PeLayout::kSizeOfInitializedDataField,
              m_layout.SizeOfInitializedData() - resource.sizeOfRawData + rebuilt.sizeOfRawData);
    }
    const std::size_t directories = optional + PeLayout::kDataDirectoriesField;
    Put32(image, directories + PeLayout::kResourceDirectory * 8, rebuilt.virtualAddress);
    Put32(image, directories + PeLayout::kResourceDirectory * 8 + 4, rebuilt.virtualSize);
    if (placed.size() > 1) {
        const PeDataDirectory relocations = *m_layout.DataDirectory(PeLayout::kBaseRelocationDirectory);
        Put32(image, directories + PeLayout::kBaseRelocationDirectory * 8,
              static_cast<std::uint32_t>(relocations.rva + relocationShift));
    }

    if (trailerText) image = AppendTrailer(std::move(image), *trailerText);
    if (m_layout.CheckSum() != 0) {
        Put32(image, optional + PeLayout::kCheckSumField, 0);
        Put32(image, optional + PeLayout::kCheckSumField,
              PeChecksum(little_endian::AsBytes(image), optional + PeLayout::kCheckSumField));
    }
    return image;
}
