/*
 * Builds a ZIP archive in memory: each local header with its data, then the central directory,
 * then the end record. The offset of each is noted just before it is appended, so a test can build
 * a valid archive and then overwrite a chosen field through the accessors. Such a change touches
 * only the bytes named; no checksum, size or offset elsewhere follows it.
 */
#pragma once

// Crafted ZIP archives for the reader's tests, written here field by field in the order the
// PKWARE note gives them, independently of the kit's writer, so that the two cannot share a
// mistake. A fixture remembers where each record lies so that a test can break one field.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct ZipFixtureEntry {
    std::string name;
    // The content before compression; CRC and uncompressed size are taken from it whatever the
    // method.
    std::string data;
    // 8 deflates; any other method stores the bytes as they are under that method number.
    std::uint16_t method = 8;
    // The local header leaves CRC and sizes 0 and a signed descriptor follows the data.
    bool dataDescriptor = false;
};

// The three offset vectors run parallel to the entries passed in. Offsets hold only while bytes
// are overwritten in place, not inserted or removed.
struct ZipFixture {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> localHeaderAt;
    // First payload byte, 30 fixed header bytes plus the name after the local header: 36 for a
    // first entry named "at.xml".
    std::vector<std::size_t> dataAt;
    std::vector<std::size_t> centralRecordAt;
    std::size_t centralDirectoryAt = 0;
    std::size_t endRecordAt = 0;

    // Borrows the bytes, so it must not outlive the fixture or a change in the vector's size.
    std::span<const std::uint8_t> View() const { return bytes; }

    // Low byte first, so 50 4B reads as 0x4B50. An offset past the end throws from at().
    std::uint16_t Get16(std::size_t at) const { return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8)); }
    std::uint32_t Get32(std::size_t at) const {
        // The upper half is widened before the shift, which would otherwise happen in a signed
        // int.
        return static_cast<std::uint32_t>(Get16(at)) | (static_cast<std::uint32_t>(Get16(at + 2)) << 16);
    }
    void Put16(std::size_t at, std::uint16_t value) {
        bytes.at(at) = static_cast<std::uint8_t>(value);
        bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
    }
    void Put32(std::size_t at, std::uint32_t value) {
        Put16(at, static_cast<std::uint16_t>(value));
        Put16(at + 2, static_cast<std::uint16_t>(value >> 16));
    }
};

inline std::string RawDeflateForFixture(std::string_view data) {
    z_stream stream{};
    // Negative window bits give a bare deflate stream without zlib's header and checksum, which is
    // the form a ZIP entry holds.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // Room for the worst case lets a single Z_FINISH call complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Released before the result is checked, so the throw below does not leak zlib's state.
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

inline std::uint32_t Crc32ForFixture(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

inline ZipFixture BuildZipFixture(const std::vector<ZipFixtureEntry>& entries, std::string_view comment = {}) {
    ZipFixture zip;
    // Keeps the low 16 bits only: a name, comment or entry count of 65536 would be written as 0.
    auto u16 = [&](std::uint32_t value) {
        zip.bytes.push_back(static_cast<std::uint8_t>(value));
        zip.bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    auto u32 = [&](std::uint32_t value) {
        u16(value & 0xFFFF);
        u16(value >> 16);
    };
    auto text = [&](std::string_view value) { zip.bytes.insert(zip.bytes.end(), value.begin(), value.end()); };

    // Facts kept from the first pass for the central directory, which gets the real values even
    // when the local header holds zeros.
    struct Written {
        std::uint32_t crc, compressed, size;
    };
    std::vector<Written> written;
    for (const ZipFixtureEntry& entry : entries) {
        const std::string payload = entry.method == 8 ? RawDeflateForFixture(entry.data) : entry.data;
        const Written facts{Crc32ForFixture(entry.data), static_cast<std::uint32_t>(payload.size()),
                            static_cast<std::uint32_t>(entry.data.size())};
        written.push_back(facts);
        zip.localHeaderAt.push_back(zip.bytes.size());
        u32(0x04034b50);
        u16(20);
        u16(entry.dataDescriptor ? 0x0008 : 0);
        u16(entry.method);
        // The hour sits above bit 11: 12 << 11 is 0x6000. A fixed time keeps the output the same
        // for the same entries.
        u16(0x6000);  // 12:00
        u16(0x5A21);  // 2025-01-01
        u32(entry.dataDescriptor ? 0 : facts.crc);
        u32(entry.dataDescriptor ? 0 : facts.compressed);
        u32(entry.dataDescriptor ? 0 : facts.size);
        u16(static_cast<std::uint32_t>(entry.name.size()));
        u16(0);
        text(entry.name);
        zip.dataAt.push_back(zip.bytes.size());
        text(payload);
        // These 16 bytes lie after the payload, so the next local header starts that much later.
        if (entry.dataDescriptor) {
            u32(0x08074b50);
            u32(facts.crc);
            u32(facts.compressed);
            u32(facts.size);
        }
    }
    zip.centralDirectoryAt = zip.bytes.size();
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const ZipFixtureEntry& entry = entries[index];
        zip.centralRecordAt.push_back(zip.bytes.size());
        u32(0x02014b50);
        u16(20);
        u16(20);
        // Flag and method repeat the local header's, so an untouched fixture agrees with itself.
        u16(entry.dataDescriptor ? 0x0008 : 0);
        u16(entry.method);
        u16(0x6000);
        u16(0x5A21);
        u32(written[index].crc);
        u32(written[index].compressed);
        u32(written[index].size);
        u16(static_cast<std::uint32_t>(entry.name.size()));
        u16(0);  // extra
        u16(0);  // comment
        u16(0);  // disk
        u16(0);  // internal attributes
        u32(0);  // external attributes
        u32(static_cast<std::uint32_t>(zip.localHeaderAt[index]));
        text(entry.name);
    }
    // Taken before the signature is appended, so that the difference below is exactly the
    // directory's size; with no entries both offsets and that size are 0.
    zip.endRecordAt = zip.bytes.size();
    u32(0x06054b50);
    u16(0);
    u16(0);
    u16(static_cast<std::uint32_t>(entries.size()));
    u16(static_cast<std::uint32_t>(entries.size()));
    u32(static_cast<std::uint32_t>(zip.endRecordAt - zip.centralDirectoryAt));
    u32(static_cast<std::uint32_t>(zip.centralDirectoryAt));
    u16(static_cast<std::uint32_t>(comment.size()));
    text(comment);
    return zip;
}

inline std::vector<std::uint8_t> BytesOf(std::string_view text) { return {text.begin(), text.end()}; }
