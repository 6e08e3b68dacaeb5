#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The few header fields of a 32-bit Windows image that the URL trailer depends on, read
// from a bounded view of the image's first bytes. The launcher hands it its own headers as
// the loader mapped them; the kit hands it whatever file an operator names, so every read
// is checked against the view and a field that lies outside it reads as nothing.
class PeHeaderView {
public:
    explicit PeHeaderView(std::span<const std::byte> image) : m_image(image) {}

    // The first thing, in reading order, that keeps the view from being a PE32 image.
    enum class Pe32Problem {
        None,
        NoDosSignature,    // no "MZ" at the start
        NtHeadersOutside,  // e_lfanew leaves no room for "PE\0\0", the file header and a magic
        NoNtSignature,     // no "PE\0\0" at e_lfanew
        NotPe32Magic,      // the optional header's magic is not 0x10B (0x20B: 64-bit PE32+)
    };
    Pe32Problem FindPe32Problem() const;
    bool IsPe32() const { return FindPe32Problem() == Pe32Problem::None; }

    std::optional<uint32_t> NtHeadersOffset() const;  // e_lfanew
    std::optional<uint16_t> OptionalHeaderMagic() const;

    std::optional<uint16_t> SectionCount() const;
    std::optional<uint16_t> OptionalHeaderSize() const;

    // Where the launcher takes the section table to begin: behind the signature, the file
    // header and an optional header of the PE32 size, whatever SizeOfOptionalHeader says.
    // That is the real table only when OptionalHeaderSize() is kPe32OptionalHeaderSize.
    std::optional<uint64_t> LauncherSectionTableOffset() const;

    // PointerToRawData + SizeOfRawData of entry `index` of the launcher's section table,
    // computed without wrapping.
    std::optional<uint64_t> SectionRawDataEnd(uint16_t index) const;

    // The launcher's rule for the trailer offset: the end of the raw data of the last entry
    // of its section table. Nothing when the image has no sections, when the entry lies
    // outside the view, or when the end does not fit the 32-bit file offset the launcher
    // uses (a wrapped sum would point into the program itself and read its code as
    // addresses).
    std::optional<uint32_t> TrailerOffset() const;

    // Size of the certificate table (security data directory, index 4); zero when the image
    // is not signed or its optional header has no such directory.
    std::optional<uint32_t> CertificateTableSize() const;

    static constexpr uint16_t kPe32OptionalHeaderSize = 224;
    static constexpr uint16_t kPe32Magic = 0x10B;
    static constexpr uint16_t kPe32PlusMagic = 0x20B;  // 64-bit images

private:
    std::optional<uint16_t> ReadU16(uint64_t offset) const;
    std::optional<uint32_t> ReadU32(uint64_t offset) const;

    std::span<const std::byte> m_image;
};
