#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The one walk over a PNG's chunks that every check of them and the decoder share.
namespace png_chunks {

inline constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type, then the data and a CRC.
inline constexpr uint64_t kHeaderSize = 8;
inline constexpr uint64_t kCrcSize = 4;

constexpr uint32_t Type(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8 | static_cast<uint8_t>(d);
}
inline constexpr uint32_t kHeaderChunk = Type('I', 'H', 'D', 'R');
inline constexpr uint32_t kDataChunk = Type('I', 'D', 'A', 'T');
inline constexpr uint32_t kEndChunk = Type('I', 'E', 'N', 'D');

inline uint32_t Big32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// Walks the chunks of a PNG up to IEND, handing visit each one's type, claimed data length
// and where it claims to end (its data begins kCrcSize + length before that); stops early
// when visit answers false. Bytes that are no PNG have no chunks. True when the walk came to
// IEND, whose header lies within the bytes.
template <typename Visit>
bool WalkPngChunks(const uint8_t* bytes, size_t length, Visit visit) {
    if (length < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return false;
    uint64_t at = sizeof kSignature;
    // A file cut inside a chunk header needs no check: the decoder reads zeros there, which
    // make no chunk it accepts, and it allocates nothing for them.
    while (at + kHeaderSize <= length) {
        const uint64_t dataLength = Big32(bytes + at);
        const uint32_t type = Big32(bytes + at + 4);
        if (type == kEndChunk) return true;
        at += kHeaderSize + dataLength + kCrcSize;
        if (!visit(type, dataLength, at)) return false;
    }
    return false;
}

}  // namespace png_chunks
