/*
 * Builds a ZIP archive in memory by appending to one string. WriteSkinPackage first writes a local
 * header, name and deflated data for each file and notes the CRC, sizes and offset in an
 * EntryFacts. It then writes the central directory from those same facts, so both places agree,
 * and closes with the end record that points back to the directory. Sizes and offsets are checked
 * before they are narrowed to their header fields. A failure throws a KitFailure, so no partial
 * archive is returned.
 */
#include "tools/kit/SkinPackageWriter.h"

#include <zlib.h>

#include <limits>

#include "toolkit/core/archive/ZipFormat.h"
#include "tools/kit/KitCommand.h"

using namespace zip_format;

namespace {

// 1980-01-01 00:00:00, the first DOS date: the time of packing must not change the bytes.
constexpr std::uint16_t kFixedDosTime = 0;
// Year since 1980, month and day, packed from the high bits down: 0, 1 and 1 give 33, or 0x0021.
// Month and day count from 1, so an all-zero date would not be a valid one.
constexpr std::uint16_t kFixedDosDate = (0 << 9) | (1 << 5) | 1;

// The level and the memory level both shape the compressed bytes: changing either changes packages
// made from unchanged files.
constexpr int kDeflateLevel = 9;
constexpr int kDeflateMemoryLevel = 8;  // zlib's default

// All ones is the ZIP64 marker, so the largest value a plain record can hold is one less.
constexpr std::uint64_t kLargest32 = kZip64Marker32 - 1;
constexpr std::size_t kLargestEntryCount = kZip64Marker16 - 1;

// Owns zlib's deflate state, so that it is released when RawDeflate throws as well as when it
// returns. Copying is forbidden because zlib's state is tied to its z_stream, and two copies would
// each try to end it.
class DeflateStream {
public:
    DeflateStream() = default;
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
    ~DeflateStream() {
        // deflateEnd is for a stream whose initialisation succeeded; the flag stays false when
        // Init failed or was not called.
        if (m_initialised) deflateEnd(&m_stream);
    }
    bool Init() {
        // Negative window bits ask zlib for raw deflate data, without its own header and checksum,
        // which is the form a ZIP entry holds.
        m_initialised = deflateInit2(&m_stream, kDeflateLevel, Z_DEFLATED, -MAX_WBITS, kDeflateMemoryLevel,
                                     Z_DEFAULT_STRATEGY) == Z_OK;
        return m_initialised;
    }
    z_stream& Stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_initialised = false;
};

// Compresses the whole file in one call. That works because the output buffer is sized by
// deflateBound, which has to be asked after Init since the bound depends on the settings chosen
// there. An empty file still gives a short, valid deflate stream.
std::string RawDeflate(const SkinPackageFile& file) {
    DeflateStream deflater;
    if (!deflater.Init()) throw KitFailure{kExitBadInput, "cannot start the deflater for " + file.name};
    z_stream& stream = deflater.Stream();
    std::string out(deflateBound(&stream, static_cast<uLong>(file.bytes.size())), '\0');
    // zlib declares its input pointer without const, but deflate does not write through it.
    stream.next_in = const_cast<Bytef*>(file.bytes.data());
    stream.avail_in = static_cast<uInt>(file.bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        throw KitFailure{kExitBadInput, "cannot deflate " + file.name};
    }
    // The bound is usually larger than the result; without the cut, the filler zeros would count
    // as compressed data.
    out.resize(stream.total_out);
    return out;
}

// ZIP numbers are stored low byte first whatever the host's order: 0x0021 is written as 21 00.
void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Append32(std::string& out, std::uint32_t value) {
    // Lowest byte first again: 0x12345678 becomes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// What the local header and the central record of one entry share.
struct EntryFacts {
    std::uint32_t crc32;
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t localHeaderOffset;
};

// Writes the 24 bytes that run in the same order in both headers, from the flags to the extra
// field length. The order is fixed by the ZIP format, so a field can't be moved or added here.
void AppendCommonFields(std::string& out, const EntryFacts& facts, std::uint16_t nameLength) {
    Append16(out, 0);  // flags: sizes and CRC are in the header, nothing to announce
    Append16(out, kMethodDeflated);
    Append16(out, kFixedDosTime);
    Append16(out, kFixedDosDate);
    Append32(out, facts.crc32);
    Append32(out, facts.compressedSize);
    Append32(out, facts.uncompressedSize);
    Append16(out, nameLength);
    Append16(out, 0);  // extra field length
}

// Takes 64 bits so that the check sees the true value; it has to come before the cast to 32 bits,
// which would silently wrap.
void RequireFits(std::uint64_t value, const std::string& what) {
    if (value > kLargest32) {
        throw KitFailure{kExitBadInput, what + " is too large for a skin package (at most " +
                                            std::to_string(kLargest32) + " bytes without ZIP64 records)"};
    }
}

}  // namespace

std::string WriteSkinPackage(std::span<const SkinPackageFile> files) {
    if (files.size() > kLargestEntryCount) {
        throw KitFailure{kExitBadInput, std::to_string(files.size()) +
                                            " files are more than a skin package holds (" +
                                            std::to_string(kLargestEntryCount) + ")"};
    }
    std::string archive;
    std::vector<EntryFacts> facts;
    facts.reserve(files.size());
    for (const SkinPackageFile& file : files) {
        // The length field has 16 bits and no ZIP64 replacement, so here the all-ones value,
        // 65535, is itself an allowed length.
        if (file.name.size() > kZip64Marker16) {
            throw KitFailure{kExitBadInput,
                             "the name " + file.name.substr(0, 80) + "... is too long for a ZIP entry"};
        }
        RequireFits(file.bytes.size(), file.name);
        // The archive's present size becomes this entry's offset, so it needs the same check as
        // the sizes.
        RequireFits(archive.size(), "the package before " + file.name);
        const std::string deflated = RawDeflate(file);
        RequireFits(deflated.size(), file.name + " once deflated");
        // The CRC is taken over the original bytes, not the deflated ones. The offset must be read
        // before the header is appended: the first entry gets 0, and after a 9-byte name with 100
        // deflated bytes the next gets 30 + 9 + 100 = 139.
        const EntryFacts entry{static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), file.bytes.data(),
                                                                static_cast<uInt>(file.bytes.size()))),
                               static_cast<std::uint32_t>(deflated.size()),
                               static_cast<std::uint32_t>(file.bytes.size()),
                               static_cast<std::uint32_t>(archive.size())};
        Append32(archive, kLocalHeaderSignature);
        Append16(archive, kVersionDeflate);
        AppendCommonFields(archive, entry, static_cast<std::uint16_t>(file.name.size()));
        archive += file.name;
        archive += deflated;
        facts.push_back(entry);
    }

    const std::uint64_t directoryOffset = archive.size();
    // The loop checks the size only before each entry, so what the last one added is checked here.
    RequireFits(directoryOffset, "the package's file data");
    // Records follow the order of files, and facts has one element per file in that same order, so
    // one index serves both.
    for (std::size_t index = 0; index < files.size(); ++index) {
        Append32(archive, kCentralRecordSignature);
        Append16(archive, kVersionDeflate);  // made by: MS-DOS attributes (none), version 2.0
        Append16(archive, kVersionDeflate);
        AppendCommonFields(archive, facts[index], static_cast<std::uint16_t>(files[index].name.size()));
        Append16(archive, 0);  // comment length
        Append16(archive, 0);  // disk of the entry
        Append16(archive, 0);  // internal attributes
        Append32(archive, 0);  // external attributes
        Append32(archive, facts[index].localHeaderOffset);
        archive += files[index].name;
    }
    // Measured before the end record is appended, which is not part of the directory. The check on
    // the whole archive also covers this size, as the directory lies inside it.
    const std::uint64_t directorySize = archive.size() - directoryOffset;
    RequireFits(archive.size(), "the package");

    Append32(archive, kEndRecordSignature);
    Append16(archive, 0);  // this disk
    Append16(archive, 0);  // disk of the central directory
    // The count is written twice, for this disk and for the whole archive; they are equal because
    // there is only one disk. With no files at all, the result is just this 22-byte end record.
    Append16(archive, static_cast<std::uint16_t>(files.size()));
    Append16(archive, static_cast<std::uint16_t>(files.size()));
    Append32(archive, static_cast<std::uint32_t>(directorySize));
    Append32(archive, static_cast<std::uint32_t>(directoryOffset));
    Append16(archive, 0);  // comment length
    return archive;
}
