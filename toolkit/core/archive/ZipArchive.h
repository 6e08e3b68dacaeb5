#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/archive/EntryBytes.h"
#include "toolkit/core/archive/EntryNameEncoding.h"
#include "toolkit/core/archive/Latin1EntryNameEncoding.h"

// Reader of the skin package: a PKWARE ZIP archive (stored and deflated entries, no
// encryption, no ZIP64) held in memory by the caller. The archive reads the caller's bytes
// in place and never copies them, so those bytes must outlive it.
//
// Opening checks where everything lies: the end record, the central directory, and that
// every entry's local header and data sit inside the file data without overlapping one
// another or the directory. Reading an entry then checks what it says: its local header
// against the directory, its method, its inflated length and its CRC-32. Nothing a hostile
// or damaged package claims can make the reader look outside the buffer or allocate more
// than the entry can really yield.

// Outcome of reading one entry. The checks run in this order, so an empty entry reports
// Empty even when it could not have been unzipped either.
enum class ZipReadStatus {
    Ok,
    NotFound,     // no entry of that name
    Empty,        // the entry's uncompressed size is 0
    TooLarge,     // above the layout limit (only when the caller asks for it)
    CannotUnzip,  // method, encryption, local header, sizes, stream or CRC are wrong
    CannotOpen,   // there is no open archive to read from (see CResourceArchive)
};

// The reason text the toolkit keeps as a reader's last error; empty for Ok.
std::u16string_view ZipReadReason(ZipReadStatus status);

// A layout is refused above this many inflated bytes (4 MiB); it bounds the layout buffer.
inline constexpr std::uint32_t kLayoutSizeLimit = 4u * 1024u * 1024u;

// No entry, whatever it is, is read beyond this many bytes. Skin images are a few KiB;
// this leaves them every room while keeping a 32-bit launcher's address space safe from a
// single lying entry.
inline constexpr std::uint32_t kLargestEntrySize = 64u * 1024u * 1024u;

enum class ZipSizeLimit {
    None,    // images: no limit of their own
    Layout,  // layout files: at most kLayoutSizeLimit
};

struct ZipEntryRead {
    ZipReadStatus status = ZipReadStatus::NotFound;
    // Exactly the entry's uncompressed size when Ok; empty otherwise.
    EntryBytes bytes;
    // What exactly was wrong and where, for people and tools; the toolkit itself only
    // keeps ZipReadReason(status).
    std::string detail;

    bool Ok() const { return status == ZipReadStatus::Ok; }
};

// One entry as the central directory describes it.
struct ZipEntryInfo {
    std::string name;  // the stored name bytes, unchanged
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

class CZipArchive {
public:
    // Opens the archive over bytes. On failure returns nothing and, when whyNot is given,
    // says what was wrong and at which offset.
    static std::optional<CZipArchive> Open(std::span<const std::uint8_t> bytes,
                                           std::string* whyNot = nullptr);

    // The entries in central-directory order.
    std::span<const ZipEntryInfo> Entries() const { return m_entries; }

    // The toolkit's entry lookup: a name of 256 characters or more is not found; every
    // backslash in it becomes a slash; it is converted by `names` (the launcher's: the ANSI
    // code page), and a name with a character the encoding lacks, or of more than 259 bytes
    // once converted, is not found; the bytes then compare with the stored names', ASCII
    // letters a-z without regard to case and every other byte exactly. The first matching
    // entry wins.
    std::optional<std::size_t> Find(std::u16string_view name,
                                    const IEntryNameEncoding& names = Latin1EntryNames()) const;

    // Looks the name up and reads the entry into a buffer of exactly its size.
    ZipEntryRead Read(std::u16string_view name, ZipSizeLimit limit,
                      const IEntryNameEncoding& names = Latin1EntryNames()) const;
    ZipEntryRead ReadEntry(std::size_t index, ZipSizeLimit limit) const;

    // The most bytes an entry with this method and compressed size can really yield, and so
    // the most the reader will allocate for it: the stored size itself for method 0, the
    // compressed size times deflate's best ratio (1032:1) plus a little for method 8; never
    // more than kLargestEntrySize; 0 for any other method.
    static std::uint64_t LargestPlausibleSize(std::uint16_t method, std::uint32_t compressedSize);

    // The two halves of the lookup, for those that must find names exactly as it does
    // without an archive (the kit, over a folder): the bytes a requested name is compared by
    // (nothing when it can match no stored name), and whether a stored name matches them.
    static std::optional<std::string> LookupKey(std::u16string_view name, const IEntryNameEncoding& names);
    static bool MatchesKey(std::string_view storedName, std::string_view key);

private:
    CZipArchive(std::span<const std::uint8_t> bytes, std::vector<ZipEntryInfo> entries, std::uint32_t dataEnd)
        : m_bytes(bytes), m_entries(std::move(entries)), m_dataEnd(dataEnd) {}

    std::span<const std::uint8_t> m_bytes;
    std::vector<ZipEntryInfo> m_entries;
    // Local headers and entry data lie before this offset, where the central directory begins.
    std::uint32_t m_dataEnd = 0;
};
