#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The PKWARE ZIP records as the skin package uses them, named once for the reader and for
// the kit's writer. All fields are little-endian.
namespace zip_format {

inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralRecordSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndLocatorSignature = 0x07064b50;

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflated = 8;

inline constexpr std::uint16_t kFlagEncrypted = 0x0001;
inline constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr std::uint16_t kFlagStrongEncryption = 0x0040;

// "Version 2.0": deflate, the newest feature the package uses.
inline constexpr std::uint16_t kVersionDeflate = 20;

// A 16- or 32-bit field holding all ones means "the real value is in a ZIP64 record".
inline constexpr std::uint16_t kZip64Marker16 = 0xFFFF;
inline constexpr std::uint32_t kZip64Marker32 = 0xFFFFFFFF;

// The end record is the last thing in the file, followed only by its comment.
inline constexpr std::size_t kMaxCommentLength = 0xFFFF;

// A data descriptor (CRC, compressed and uncompressed size) follows the data when the
// local header leaves those fields open; its leading signature is optional.
inline constexpr std::size_t kDataDescriptorMinSize = 12;

namespace local {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kVersionNeeded = 4;
inline constexpr std::size_t kFlags = 6;
inline constexpr std::size_t kMethod = 8;
inline constexpr std::size_t kTime = 10;
inline constexpr std::size_t kDate = 12;
inline constexpr std::size_t kCrc32 = 14;
inline constexpr std::size_t kCompressedSize = 18;
inline constexpr std::size_t kUncompressedSize = 22;
inline constexpr std::size_t kNameLength = 26;
inline constexpr std::size_t kExtraLength = 28;
inline constexpr std::size_t kFixedSize = 30;
}  // namespace local

namespace central {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kVersionMadeBy = 4;
inline constexpr std::size_t kVersionNeeded = 6;
inline constexpr std::size_t kFlags = 8;
inline constexpr std::size_t kMethod = 10;
inline constexpr std::size_t kTime = 12;
inline constexpr std::size_t kDate = 14;
inline constexpr std::size_t kCrc32 = 16;
inline constexpr std::size_t kCompressedSize = 20;
inline constexpr std::size_t kUncompressedSize = 24;
inline constexpr std::size_t kNameLength = 28;
inline constexpr std::size_t kExtraLength = 30;
inline constexpr std::size_t kCommentLength = 32;
inline constexpr std::size_t kDiskStart = 34;
inline constexpr std::size_t kInternalAttributes = 36;
inline constexpr std::size_t kExternalAttributes = 38;
inline constexpr std::size_t kLocalHeaderOffset = 42;
inline constexpr std::size_t kFixedSize = 46;
}  // namespace central

namespace end {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kDiskNumber = 4;
inline constexpr std::size_t kCentralDirectoryDisk = 6;
inline constexpr std::size_t kEntriesOnDisk = 8;
inline constexpr std::size_t kTotalEntries = 10;
inline constexpr std::size_t kCentralDirectorySize = 12;
inline constexpr std::size_t kCentralDirectoryOffset = 16;
inline constexpr std::size_t kCommentLength = 20;
inline constexpr std::size_t kFixedSize = 22;
}  // namespace end

// The ZIP64 end locator sits right before the end record and is this long.
inline constexpr std::size_t kZip64EndLocatorSize = 20;

// Reads at an offset the caller has already checked against the buffer's size.
inline std::uint16_t Load16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t Load32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace zip_format
