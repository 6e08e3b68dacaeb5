/*
 * Parses a ZIP archive held in memory and hands out its entries unpacked and checked. Open works
 * from the back: it finds the end record, walks the central directory into a list of entries, then
 * makes sure that their local headers and data lie before the directory and share no bytes. Read
 * turns a requested name into an upper-cased key, scans the list for it and passes the index to
 * ReadEntry, which holds the local header against the list, unpacks the data and compares the CRC.
 * Archive bytes are read in place, so they must outlive the archive.
 */
#include "toolkit/core/archive/ZipArchive.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "toolkit/core/archive/RawInflate.h"
#include "toolkit/core/archive/ZipCrc32.h"
#include "toolkit/core/archive/ZipFormat.h"

using namespace zip_format;

namespace {

// The toolkit converts a requested name into a MAX_PATH buffer, so a name must be shorter
// than 256 characters and at most 259 bytes once converted.
constexpr std::size_t kMaxRequestedNameLength = 255;
constexpr std::size_t kMaxConvertedNameBytes = 259;

// Deflate's best case is one 258-byte match in two bits, 1032:1. The slack covers the
// rounding of very short streams; it is far below anything worth guarding against.
constexpr std::uint64_t kDeflateBestRatio = 1032;
constexpr std::uint64_t kDeflateSlack = 1024;

// Long or odd names are cut and escaped so that a message stays one readable line.
constexpr std::size_t kMaxNameInMessage = 80;

// The cut counts bytes of the name, not of the result: a 100-byte name gives its first 80 bytes
// and then "...", and a byte such as 0xB0 comes out as the four characters \xB0.
std::string Printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < name.size() && i < kMaxNameInMessage; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    if (name.size() > kMaxNameInMessage) out += "...";
    return "'" + out + "'";
}

std::string At(std::uint64_t offset) {
    return "offset " + std::to_string(offset);
}

// ASCII only and independent of the locale: 'a' (0x61) becomes 'A' (0x41), while bytes from 0x80
// up pass unchanged. LookupKey and MatchesKey must both use this fold, or equal names would stop
// matching.
unsigned char FoldAsciiCase(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool HasSignature(std::span<const std::uint8_t> bytes, std::uint64_t at, std::uint32_t signature) {
    return at + 4 <= bytes.size() && Load32(bytes, static_cast<std::size_t>(at)) == signature;
}

// The end record is the last one whose comment runs exactly to the end of the file.
std::optional<std::size_t> FindEndRecord(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < end::kFixedSize) return std::nullopt;
    const std::size_t last = bytes.size() - end::kFixedSize;
    const std::size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
    // The index is lowered inside the test, which lets an unsigned counter reach 0: when the file
    // is exactly one end record long, last and first are both 0, and the loop starts at 1 and
    // tries offset 0 once.
    for (std::size_t at = last + 1; at-- > first;) {
        if (Load32(bytes, at) == kEndRecordSignature &&
            at + end::kFixedSize + Load16(bytes, at + end::kCommentLength) == bytes.size()) {
            return at;
        }
    }
    return std::nullopt;
}

// Where an entry's local header, data and descriptor lie, as [begin, end).
struct EntrySpan {
    std::size_t entry;
    std::uint64_t begin;
    std::uint64_t end;
};

// The local header repeats what the central directory says of an entry. Its name and extra lengths
// are its own, since the two extra fields may differ in length, so the data's start has to be
// worked out from here and not from the central record.
struct LocalHeader {
    std::uint16_t flags;
    std::uint16_t method;
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint16_t nameLength;
    std::uint16_t extraLength;

    // With the format's 30 fixed bytes, a header at 100 with an 8-byte name and 4 extra bytes puts
    // the data at 142. The sum is 64-bit, so an offset near 4 GiB does not wrap to a small one.
    std::uint64_t DataOffset(std::uint64_t headerOffset) const {
        return headerOffset + local::kFixedSize + nameLength + extraLength;
    }
};

// Does no bounds check: the caller must know that the whole fixed part lies in bytes. The braces
// fill the members by position, so the order here must follow their declaration.
LocalHeader ReadLocalHeader(std::span<const std::uint8_t> bytes, std::size_t at) {
    return LocalHeader{Load16(bytes, at + local::kFlags),
                       Load16(bytes, at + local::kMethod),
                       Load32(bytes, at + local::kCrc32),
                       Load32(bytes, at + local::kCompressedSize),
                       Load32(bytes, at + local::kUncompressedSize),
                       Load16(bytes, at + local::kNameLength),
                       Load16(bytes, at + local::kExtraLength)};
}

// The span of one entry inside the file data, which ends where the central directory
// begins; nothing (and the reason) when its local header or data fall outside it.
std::optional<EntrySpan> LocateEntry(std::span<const std::uint8_t> bytes, const ZipEntryInfo& entry,
                                     std::size_t index, std::uint64_t dataEnd, std::string& whyNot) {
    const std::uint64_t headerAt = entry.localHeaderOffset;
    if (headerAt + local::kFixedSize > dataEnd) {
        whyNot = "entry " + Printable(entry.name) + ": its local header at " + At(headerAt) +
                 " lies outside the file data, which ends at " + At(dataEnd);
        return std::nullopt;
    }
    if (!HasSignature(bytes, headerAt, kLocalHeaderSignature)) {
        whyNot = "entry " + Printable(entry.name) + ": there is no local header at " + At(headerAt);
        return std::nullopt;
    }
    const LocalHeader header = ReadLocalHeader(bytes, static_cast<std::size_t>(headerAt));
    std::uint64_t end = header.DataOffset(headerAt) + entry.compressedSize;
    // The descriptor after the data may or may not start with a signature, so only its smallest
    // form is counted; counting the longer one could refuse a sound archive whose next entry
    // follows directly.
    if (header.flags & kFlagDataDescriptor) end += kDataDescriptorMinSize;
    if (end > dataEnd) {
        whyNot = "entry " + Printable(entry.name) + ": its data from " + At(headerAt) + " to " + At(end) +
                 " runs past the file data, which ends at " + At(dataEnd);
        return std::nullopt;
    }
    return EntrySpan{index, headerAt, end};
}

// Entries sharing bytes are a lie about the archive, whichever of them is asked for.
bool FindOverlap(std::vector<EntrySpan> spans, const std::vector<ZipEntryInfo>& entries,
                 std::string& whyNot) {
    // Sorted by start, a span needs comparing only with the furthest end reached so far. Ends are
    // exclusive: [0, 50) and [50, 90) pass, while [0, 50) and [49, 90) fail because 49 < 50.
    std::sort(spans.begin(), spans.end(),
              [](const EntrySpan& a, const EntrySpan& b) { return a.begin < b.begin; });
    const EntrySpan* furthest = nullptr;
    for (const EntrySpan& span : spans) {
        if (furthest && span.begin < furthest->end) {
            whyNot = "entry " + Printable(entries[span.entry].name) + " at " + At(span.begin) +
                     " overlaps entry " + Printable(entries[furthest->entry].name) + ", which runs from " +
                     At(furthest->begin) + " to " + At(furthest->end);
            return true;
        }
        if (!furthest || span.end > furthest->end) furthest = &span;
    }
    return false;
}

}  // namespace

std::u16string_view ZipReadReason(ZipReadStatus status) {
    switch (status) {
        case ZipReadStatus::Ok:
            return u"";
        case ZipReadStatus::NotFound:
            return u"Could not find ziped file";
        case ZipReadStatus::Empty:
            return u"File is empty";
        case ZipReadStatus::TooLarge:
            return u"File too large";
        case ZipReadStatus::CannotUnzip:
            return u"Could not unzip file";
        case ZipReadStatus::CannotOpen:
            return u"Error opening zip file";
    }
    return u"Could not unzip file";
}

// Refuses the whole archive at the first thing that does not add up, even if the damaged entry is
// one nobody asks for. The order of the tests matters: a field serves as an offset or length only
// after the bytes it sits in are known to lie inside the archive.
std::optional<CZipArchive> CZipArchive::Open(std::span<const std::uint8_t> bytes, std::string* whyNot) {
    std::string reason;
    const auto fail = [&](std::string text) -> std::optional<CZipArchive> {
        if (whyNot) *whyNot = std::move(text);
        return std::nullopt;
    };

    const std::optional<std::size_t> endAt = FindEndRecord(bytes);
    if (!endAt) {
        return fail(
            "no end-of-central-directory record in the file's last bytes: it is not a ZIP archive, or "
            "it is cut off");
    }
    const std::size_t endRecord = *endAt;
    const std::uint16_t diskNumber = Load16(bytes, endRecord + end::kDiskNumber);
    const std::uint16_t directoryDisk = Load16(bytes, endRecord + end::kCentralDirectoryDisk);
    const std::uint16_t entriesOnDisk = Load16(bytes, endRecord + end::kEntriesOnDisk);
    const std::uint16_t totalEntries = Load16(bytes, endRecord + end::kTotalEntries);
    const std::uint32_t directorySize = Load32(bytes, endRecord + end::kCentralDirectorySize);
    const std::uint32_t directoryOffset = Load32(bytes, endRecord + end::kCentralDirectoryOffset);

    // The locator, where there is one, sits directly before the end record. The size comparison
    // comes first so that the subtraction cannot wrap when the end record stands near the start of
    // the file.
    const bool hasZip64Locator = endRecord >= kZip64EndLocatorSize &&
                                 Load32(bytes, endRecord - kZip64EndLocatorSize) == kZip64EndLocatorSignature;
    // In these fields the highest value means that the true one stands in a ZIP64 record. An
    // archive with exactly 65535 entries therefore counts as ZIP64 here as well.
    if (hasZip64Locator || diskNumber == kZip64Marker16 || directoryDisk == kZip64Marker16 ||
        entriesOnDisk == kZip64Marker16 || totalEntries == kZip64Marker16 ||
        directorySize == kZip64Marker32 || directoryOffset == kZip64Marker32) {
        return fail("the end record at " + At(endRecord) +
                    " points to ZIP64 records, which a skin package "
                    "cannot use");
    }
    if (diskNumber != 0 || directoryDisk != 0 || entriesOnDisk != totalEntries) {
        return fail("the end record at " + At(endRecord) + " describes an archive split over several disks");
    }
    // Added in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits and slip
    // through the next test. A gap between the directory and the end record is allowed.
    const std::uint64_t directoryEnd = std::uint64_t{directoryOffset} + directorySize;
    if (directoryEnd > endRecord) {
        return fail("the central directory from " + At(directoryOffset) + " to " + At(directoryEnd) +
                    " runs past the end record at " + At(endRecord));
    }

    std::vector<ZipEntryInfo> entries;
    // The count is only a claim, so the directory's size caps the reservation: at 46 bytes per
    // record at least, a 100-byte directory that claims 60000 entries reserves room for 2.
    entries.reserve(std::min<std::size_t>(totalEntries, directorySize / central::kFixedSize));
    std::uint64_t at = directoryOffset;
    for (std::size_t index = 0; index < totalEntries; ++index) {
        const std::string which = "central directory record " + std::to_string(index + 1) + " of " +
                                  std::to_string(totalEntries) + " at " + At(at);
        // The fixed part has to fit before its length fields may be read; the second test then
        // covers the name, extra field and comment that those lengths add.
        if (at + central::kFixedSize > directoryEnd) {
            return fail(which + " runs past the directory's end at " + At(directoryEnd));
        }
        const auto record = static_cast<std::size_t>(at);
        if (Load32(bytes, record) != kCentralRecordSignature) return fail(which + " has no record signature");
        const std::uint64_t recordEnd =
            at + central::kFixedSize + Load16(bytes, record + central::kNameLength) +
            Load16(bytes, record + central::kExtraLength) + Load16(bytes, record + central::kCommentLength);
        if (recordEnd > directoryEnd) {
            return fail(which + " runs past the directory's end at " + At(directoryEnd));
        }

        ZipEntryInfo entry;
        entry.name.assign(reinterpret_cast<const char*>(bytes.data()) + record + central::kFixedSize,
                          Load16(bytes, record + central::kNameLength));
        entry.flags = Load16(bytes, record + central::kFlags);
        entry.method = Load16(bytes, record + central::kMethod);
        entry.crc32 = Load32(bytes, record + central::kCrc32);
        entry.compressedSize = Load32(bytes, record + central::kCompressedSize);
        entry.uncompressedSize = Load32(bytes, record + central::kUncompressedSize);
        entry.localHeaderOffset = Load32(bytes, record + central::kLocalHeaderOffset);
        const std::uint16_t diskStart = Load16(bytes, record + central::kDiskStart);
        if (entry.compressedSize == kZip64Marker32 || entry.uncompressedSize == kZip64Marker32 ||
            entry.localHeaderOffset == kZip64Marker32 || diskStart == kZip64Marker16) {
            return fail(which + " (" + Printable(entry.name) +
                        ") keeps its sizes in a ZIP64 record, which a "
                        "skin package cannot use");
        }
        if (diskStart != 0) return fail(which + " (" + Printable(entry.name) + ") starts on another disk");
        entries.push_back(std::move(entry));
        at = recordEnd;
    }
    // Count and size must agree. With two records claimed and room for three, the walk stops short
    // of directoryEnd, and the leftover would otherwise go unnoticed.
    if (at != directoryEnd) {
        return fail("the central directory's " + std::to_string(totalEntries) + " records end at " + At(at) +
                    ", but the end record says it ends at " + At(directoryEnd));
    }

    std::vector<EntrySpan> spans;
    spans.reserve(entries.size());
    for (std::size_t index = 0; index < entries.size(); ++index) {
        // directoryOffset is passed as the end of the file data, so a local header or data that
        // reaches into the directory is refused.
        const std::optional<EntrySpan> span =
            LocateEntry(bytes, entries[index], index, directoryOffset, reason);
        if (!span) return fail(reason);
        spans.push_back(*span);
    }
    if (FindOverlap(std::move(spans), entries, reason)) return fail(reason);

    return CZipArchive(bytes, std::move(entries), directoryOffset);
}

// Builds the form names are compared in: "Skin\Main.xml" becomes "SKIN/MAIN.XML". No key means
// that the name can match nothing, which Find reports like a missing entry.
std::optional<std::string> CZipArchive::LookupKey(std::u16string_view name, const IEntryNameEncoding& names) {
    if (name.size() > kMaxRequestedNameLength) return std::nullopt;
    // Backslashes become slashes before the conversion, as characters: in a double-byte code
    // page a second byte can be 0x5C (Shift-JIS writes many kanji so), and turning that byte
    // into a slash would make the name miss its own entry.
    std::u16string slashed(name);
    std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
    std::optional<std::string> key = names.Encode(slashed);
    // Checked again after the conversion, as a character can take more than one byte: 200
    // characters pass the first limit, but at two bytes each they make 400 and fail here.
    if (!key || key->size() > kMaxConvertedNameBytes) return std::nullopt;
    for (char& byte : *key) byte = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(byte)));
    return key;
}

// Folds only the stored side, so key must come from LookupKey; a key holding a lower-case ASCII
// letter would match no name.
bool CZipArchive::MatchesKey(std::string_view storedName, std::string_view key) {
    if (storedName.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (FoldAsciiCase(static_cast<unsigned char>(storedName[i])) != static_cast<unsigned char>(key[i]))
            return false;
    }
    return true;
}

// A linear scan in directory order, so of two entries whose names differ only in ASCII case, or
// not at all, the first one is found.
std::optional<std::size_t> CZipArchive::Find(std::u16string_view name,
                                             const IEntryNameEncoding& names) const {
    const std::optional<std::string> key = LookupKey(name, names);
    if (!key) return std::nullopt;
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        if (MatchesKey(m_entries[index].name, *key)) return index;
    }
    return std::nullopt;
}

ZipEntryRead CZipArchive::Read(std::u16string_view name, ZipSizeLimit limit,
                               const IEntryNameEncoding& names) const {
    const std::optional<std::size_t> index = Find(name, names);
    if (!index) {
        ZipEntryRead result;
        result.status = ZipReadStatus::NotFound;
        result.detail = "the archive has no entry of that name";
        return result;
    }
    return ReadEntry(*index, limit);
}

// Starts with what the entry list alone can decide, goes on to the local header, and takes memory
// only once the claimed size has passed the limits. The order also picks the status: an oversized
// encrypted layout reports TooLarge, not CannotUnzip.
ZipEntryRead CZipArchive::ReadEntry(std::size_t index, ZipSizeLimit limit) const {
    ZipEntryRead result;
    if (index >= m_entries.size()) {
        result.status = ZipReadStatus::NotFound;
        result.detail = "the archive has no entry " + std::to_string(index);
        return result;
    }
    const ZipEntryInfo& entry = m_entries[index];
    // Drops whatever bytes were already unpacked, so a failed read hands none out. result is
    // captured by reference and is no local of the lambda, so std::move is needed to avoid a copy.
    const auto fail = [&](ZipReadStatus status, std::string why) {
        result.status = status;
        result.bytes = {};
        result.detail = "entry " + Printable(entry.name) + ": " + why;
        return std::move(result);
    };

    if (entry.uncompressedSize == 0) return fail(ZipReadStatus::Empty, "its uncompressed size is 0");
    if (limit == ZipSizeLimit::Layout && entry.uncompressedSize > kLayoutSizeLimit) {
        return fail(ZipReadStatus::TooLarge, std::to_string(entry.uncompressedSize) +
                                                 " bytes is more than a layout may hold (" +
                                                 std::to_string(kLayoutSizeLimit) + ")");
    }
    if (entry.flags & (kFlagEncrypted | kFlagStrongEncryption)) {
        return fail(ZipReadStatus::CannotUnzip, "it is encrypted");
    }
    if (entry.method != kMethodStored && entry.method != kMethodDeflated) {
        return fail(ZipReadStatus::CannotUnzip, "it uses compression method " + std::to_string(entry.method) +
                                                    "; only stored (0) and deflated (8) can be read");
    }

    // Opening checked where the entry lies; the caller's bytes are checked again because
    // nothing stops the caller from changing them since.
    const std::uint64_t headerAt = entry.localHeaderOffset;
    if (headerAt + local::kFixedSize > m_dataEnd || !HasSignature(m_bytes, headerAt, kLocalHeaderSignature)) {
        return fail(ZipReadStatus::CannotUnzip, "there is no local header at " + At(headerAt));
    }
    const LocalHeader header = ReadLocalHeader(m_bytes, static_cast<std::size_t>(headerAt));
    const std::uint64_t dataAt = header.DataOffset(headerAt);
    if (dataAt + entry.compressedSize > m_dataEnd) {
        return fail(ZipReadStatus::CannotUnzip, "its data at " + At(dataAt) + " runs past the file data");
    }
    if (header.flags & (kFlagEncrypted | kFlagStrongEncryption)) {
        return fail(ZipReadStatus::CannotUnzip,
                    "its local header at " + At(headerAt) + " marks it encrypted");
    }
    if (header.method != entry.method) {
        return fail(ZipReadStatus::CannotUnzip,
                    "its local header at " + At(headerAt) + " gives method " + std::to_string(header.method) +
                        ", the central directory " + std::to_string(entry.method));
    }
    // With a data descriptor the local header may leave CRC and sizes open; the central
    // directory has them either way.
    if (!(header.flags & kFlagDataDescriptor) &&
        (header.crc32 != entry.crc32 || header.compressedSize != entry.compressedSize ||
         header.uncompressedSize != entry.uncompressedSize)) {
        return fail(ZipReadStatus::CannotUnzip,
                    "its local header at " + At(headerAt) +
                        " gives a CRC or sizes other than the central directory's");
    }
    // The lengths are compared first, and the data start checked above already counts this name,
    // so memcmp stays inside the archive.
    const std::size_t localNameAt = static_cast<std::size_t>(headerAt) + local::kFixedSize;
    if (header.nameLength != entry.name.size() ||
        std::memcmp(m_bytes.data() + localNameAt, entry.name.data(), entry.name.size()) != 0) {
        return fail(ZipReadStatus::CannotUnzip, "its local header at " + At(headerAt) +
                                                    " carries another name than the central directory");
    }
    // Also keeps the copy below in bounds: it writes compressedSize bytes into a buffer of
    // uncompressedSize.
    if (entry.method == kMethodStored && entry.compressedSize != entry.uncompressedSize) {
        return fail(ZipReadStatus::CannotUnzip,
                    "it is stored, yet its compressed size " + std::to_string(entry.compressedSize) +
                        " differs from its size " + std::to_string(entry.uncompressedSize));
    }
    // LargestPlausibleSize caps its answer at this same bound, so testing it first lets the
    // message name the true reason.
    if (entry.uncompressedSize > kLargestEntrySize) {
        return fail(ZipReadStatus::CannotUnzip, std::to_string(entry.uncompressedSize) +
                                                    " bytes is more than the reader reads from any entry (" +
                                                    std::to_string(kLargestEntrySize) + ")");
    }
    // Stops a small entry from claiming a huge buffer: 10 deflated bytes can yield at most 10 *
    // 1032 + 1024 = 11344, so a claim of 20000 fails before any memory is taken.
    const std::uint64_t plausible = LargestPlausibleSize(entry.method, entry.compressedSize);
    if (entry.uncompressedSize > plausible) {
        return fail(ZipReadStatus::CannotUnzip,
                    "it claims " + std::to_string(entry.uncompressedSize) + " bytes, but its " +
                        std::to_string(entry.compressedSize) + " compressed bytes can yield at most " +
                        std::to_string(plausible));
    }

    try {
        result.bytes.resize(entry.uncompressedSize);
    } catch (const std::bad_alloc&) {
        return fail(ZipReadStatus::CannotUnzip,
                    "there is no memory for its " + std::to_string(entry.uncompressedSize) + " bytes");
    }
    const std::span<const std::uint8_t> data =
        m_bytes.subspan(static_cast<std::size_t>(dataAt), entry.compressedSize);
    if (entry.method == kMethodStored) {
        std::copy(data.begin(), data.end(), result.bytes.begin());
    } else {
        std::string why;
        if (!InflateRawExactly(data, result.bytes, why)) return fail(ZipReadStatus::CannotUnzip, why);
    }
    // Taken over the unpacked bytes, so it catches damage that still gives the right length; for a
    // stored entry it is the one check on the content itself.
    const std::uint32_t crc = ZipCrc32(result.bytes);
    if (crc != entry.crc32) {
        return fail(ZipReadStatus::CannotUnzip, "its CRC-32 is " + std::to_string(crc) +
                                                    ", the archive says " + std::to_string(entry.crc32));
    }
    result.status = ZipReadStatus::Ok;
    return result;
}

// A method other than the two gives 0, so a non-empty claim fails. The ratio is a 64-bit constant,
// so multiplying a 32-bit size by it does not wrap before the cap applies.
std::uint64_t CZipArchive::LargestPlausibleSize(std::uint16_t method, std::uint32_t compressedSize) {
    std::uint64_t largest = 0;
    if (method == kMethodStored)
        largest = compressedSize;
    else if (method == kMethodDeflated)
        largest = compressedSize * kDeflateBestRatio + kDeflateSlack;
    return std::min<std::uint64_t>(largest, kLargestEntrySize);
}
