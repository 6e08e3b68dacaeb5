#pragma once

#include <cstddef>
#include <cstdint>

// The records of a resource section, named once for the reader and the writer. All fields are
// little-endian; every offset in a table entry counts from the start of the section, while a
// data entry gives its data's address in memory (an RVA).
namespace resource_section_format {

// IMAGE_RESOURCE_DIRECTORY, followed by its named entries, then its id entries.
inline constexpr std::size_t kDirectoryTableSize = 16;
inline constexpr std::size_t kCharacteristicsField = 0;
inline constexpr std::size_t kTimeDateStampField = 4;
inline constexpr std::size_t kMajorVersionField = 8;
inline constexpr std::size_t kMinorVersionField = 10;
inline constexpr std::size_t kNamedEntriesField = 12;
inline constexpr std::size_t kIdEntriesField = 14;

// IMAGE_RESOURCE_DIRECTORY_ENTRY: a name (or id) and what it leads to.
inline constexpr std::size_t kDirectoryEntrySize = 8;
inline constexpr std::uint32_t kNameFlag = 0x80000000;          // the name field is a string's offset
inline constexpr std::uint32_t kSubdirectoryFlag = 0x80000000;  // the target is a table, not data
inline constexpr std::uint32_t kOffsetMask = 0x7FFFFFFF;

// IMAGE_RESOURCE_DIR_STRING_U: a 16-bit length, then that many UTF-16 units, no terminator.
inline constexpr std::size_t kNameLengthSize = 2;

// IMAGE_RESOURCE_DATA_ENTRY.
inline constexpr std::size_t kDataEntrySize = 16;
inline constexpr std::size_t kDataRvaField = 0;
inline constexpr std::size_t kDataSizeField = 4;
inline constexpr std::size_t kDataCodePageField = 8;
inline constexpr std::size_t kDataReservedField = 12;

// The linker puts each resource's data, and the block of data entries, on an 8-byte boundary.
inline constexpr std::size_t kDataAlignment = 8;

}  // namespace resource_section_format
