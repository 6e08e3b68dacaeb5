#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "tools/kit/FileReplacement.h"

// `image` (a file that ends where its last section's raw data ends) with `text`, one zero byte
// and zero bytes up to an 8-byte boundary of the file size (where a certificate table would
// begin) appended: the trailer as the launcher reads it.
std::string AppendTrailer(std::string image, std::string_view text);

// An executable file as the trailer commands see it: read whole, known to be a PE32 image,
// with its trailer offset computed by the launcher's own rule. Every failure is a KitFailure
// naming the file and what is wrong with it.
class TrailerImage {
public:
    // Fails (bad input) for a file that cannot be read, is not a PE32 image, or whose
    // section table does not give the launcher a trailer offset.
    static TrailerImage Load(const std::filesystem::path& path);

    const std::filesystem::path& Path() const { return m_path; }
    // Its permissions, owner and group: what a stamped copy of it is given.
    const FileMode& Mode() const { return m_mode; }
    uint32_t TrailerOffset() const { return m_offset; }

    // The bytes from the trailer offset to the end of the file; empty when the offset lies
    // at or past the end.
    std::span<const std::byte> Tail() const;

    // The trailer text exactly as the launcher's ReadUrlTrailer reads it.
    std::string TrailerText() const;

    // Fails unless the trailer can be rewritten without harm: the image is unsigned, the
    // launcher finds the section table where it looks, the last section's raw data lies
    // within the file and ends behind every other section's, and whatever lies behind it is
    // a trailer (or nothing) rather than data someone else put there. `action` names the
    // command in the messages.
    void CheckTrailerReplaceable(std::string_view action) const;

    // The file with its tail replaced by `text`, one zero byte and zero bytes up to an
    // 8-byte boundary of the file size (where a certificate table would begin).
    std::string WithTrailer(std::string_view text) const;
    // The file cut at the trailer offset.
    std::string WithoutTrailer() const;

    // Every byte of the file.
    std::span<const std::byte> Bytes() const;

private:
    TrailerImage(std::filesystem::path path, std::string bytes, FileMode mode, uint32_t offset)
        : m_path(std::move(path)), m_bytes(std::move(bytes)), m_mode(std::move(mode)), m_offset(offset) {}

    std::filesystem::path m_path;
    std::string m_bytes;
    FileMode m_mode;
    uint32_t m_offset;
};
