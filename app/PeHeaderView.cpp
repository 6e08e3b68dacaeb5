#include "app/PeHeaderView.h"

#include <limits>

namespace {

// IMAGE_DOS_HEADER: the "MZ" signature at 0, e_lfanew at 0x3C.
constexpr uint16_t kDosSignature = 0x5A4D;  // "MZ" read little-endian
constexpr uint64_t kLfanewOffset = 0x3C;

// The NT headers at e_lfanew: the "PE\0\0" signature, then IMAGE_FILE_HEADER, then the
// optional header.
constexpr uint32_t kNtSignature = 0x00004550;  // "PE\0\0" read little-endian
constexpr uint64_t kNtSignatureSize = 4;
constexpr uint64_t kNumberOfSectionsOffset = kNtSignatureSize + 2;
constexpr uint64_t kSizeOfOptionalHeaderOffset = kNtSignatureSize + 16;
constexpr uint64_t kFileHeaderSize = 20;
constexpr uint64_t kOptionalHeaderOffset = kNtSignatureSize + kFileHeaderSize;

// IMAGE_OPTIONAL_HEADER32, offsets from its start.
constexpr uint64_t kNumberOfRvaAndSizesOffset = 92;
constexpr uint64_t kDataDirectoriesOffset = 96;
constexpr uint64_t kDataDirectorySize = 8;
constexpr uint32_t kSecurityDirectoryIndex = 4;

// IMAGE_SECTION_HEADER.
constexpr uint64_t kSectionHeaderSize = 40;
constexpr uint64_t kSizeOfRawDataOffset = 16;
constexpr uint64_t kPointerToRawDataOffset = 20;

}  // namespace

std::optional<uint16_t> PeHeaderView::ReadU16(uint64_t offset) const {
    if (offset > m_image.size() || m_image.size() - offset < 2) return std::nullopt;
    const auto at = static_cast<size_t>(offset);
    return static_cast<uint16_t>(std::to_integer<uint16_t>(m_image[at]) |
                                 std::to_integer<uint16_t>(m_image[at + 1]) << 8);
}

std::optional<uint32_t> PeHeaderView::ReadU32(uint64_t offset) const {
    // Offsets here are a 32-bit e_lfanew plus header sizes: far from wrapping 64 bits.
    const std::optional<uint16_t> low = ReadU16(offset);
    const std::optional<uint16_t> high = ReadU16(offset + 2);
    if (!low || !high) return std::nullopt;
    return static_cast<uint32_t>(*low) | static_cast<uint32_t>(*high) << 16;
}

std::optional<uint32_t> PeHeaderView::NtHeadersOffset() const {
    // e_lfanew is a signed LONG; a negative one reads as a huge offset and falls outside
    // every view.
    return ReadU32(kLfanewOffset);
}

std::optional<uint16_t> PeHeaderView::OptionalHeaderMagic() const {
    const std::optional<uint32_t> nt = NtHeadersOffset();
    if (!nt) return std::nullopt;
    return ReadU16(uint64_t{*nt} + kOptionalHeaderOffset);
}

PeHeaderView::Pe32Problem PeHeaderView::FindPe32Problem() const {
    if (ReadU16(0) != kDosSignature) return Pe32Problem::NoDosSignature;
    const std::optional<uint16_t> magic = OptionalHeaderMagic();
    if (!magic) return Pe32Problem::NtHeadersOutside;
    if (ReadU32(*NtHeadersOffset()) != kNtSignature) return Pe32Problem::NoNtSignature;
    if (*magic != kPe32Magic) return Pe32Problem::NotPe32Magic;
    return Pe32Problem::None;
}

std::optional<uint16_t> PeHeaderView::SectionCount() const {
    const std::optional<uint32_t> nt = NtHeadersOffset();
    if (!nt) return std::nullopt;
    return ReadU16(uint64_t{*nt} + kNumberOfSectionsOffset);
}

std::optional<uint16_t> PeHeaderView::OptionalHeaderSize() const {
    const std::optional<uint32_t> nt = NtHeadersOffset();
    if (!nt) return std::nullopt;
    return ReadU16(uint64_t{*nt} + kSizeOfOptionalHeaderOffset);
}

std::optional<uint64_t> PeHeaderView::LauncherSectionTableOffset() const {
    const std::optional<uint32_t> nt = NtHeadersOffset();
    if (!nt) return std::nullopt;
    return uint64_t{*nt} + kOptionalHeaderOffset + kPe32OptionalHeaderSize;
}

std::optional<uint64_t> PeHeaderView::SectionRawDataEnd(uint16_t index) const {
    const std::optional<uint64_t> table = LauncherSectionTableOffset();
    if (!table) return std::nullopt;
    const uint64_t entry = *table + index * kSectionHeaderSize;
    const std::optional<uint32_t> size = ReadU32(entry + kSizeOfRawDataOffset);
    const std::optional<uint32_t> pointer = ReadU32(entry + kPointerToRawDataOffset);
    if (!size || !pointer) return std::nullopt;
    return uint64_t{*pointer} + *size;
}

std::optional<uint32_t> PeHeaderView::TrailerOffset() const {
    const std::optional<uint16_t> count = SectionCount();
    if (!count || *count == 0) return std::nullopt;
    const std::optional<uint64_t> end = SectionRawDataEnd(static_cast<uint16_t>(*count - 1));
    if (!end || *end > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(*end);
}

std::optional<uint32_t> PeHeaderView::CertificateTableSize() const {
    const std::optional<uint32_t> nt = NtHeadersOffset();
    const std::optional<uint16_t> optionalSize = OptionalHeaderSize();
    if (!nt || !optionalSize) return std::nullopt;
    const uint64_t optionalHeader = uint64_t{*nt} + kOptionalHeaderOffset;
    const std::optional<uint32_t> directories = ReadU32(optionalHeader + kNumberOfRvaAndSizesOffset);
    if (!directories) return std::nullopt;

    const uint64_t entry = kDataDirectoriesOffset + kSecurityDirectoryIndex * kDataDirectorySize;
    const bool present =
        *directories > kSecurityDirectoryIndex && *optionalSize >= entry + kDataDirectorySize;
    if (!present) return 0;
    return ReadU32(optionalHeader + entry + 4);
}
