#include "toolkit/core/image/PngChunkLengths.h"

#include <cstring>

namespace {

constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Length, type, then the data and a CRC.
constexpr uint64_t kChunkHeaderSize = 8;
constexpr uint64_t kChunkCrcSize = 4;
constexpr uint32_t kEndChunk = 0x49454E44;   // "IEND"
constexpr uint32_t kDataChunk = 0x49444154;  // "IDAT"

uint32_t Big32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
           static_cast<uint32_t>(at[2]) << 8 | at[3];
}

// Walks the chunks of a PNG up to IEND, handing visit each one's type, claimed data length
// and where it claims to end; stops early when visit answers false. Bytes that are no PNG
// have no chunks.
template <typename Visit>
void WalkPngChunks(const uint8_t* bytes, size_t length, Visit visit) {
    if (length < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0) return;
    uint64_t at = sizeof kSignature;
    // A file cut inside a chunk header needs no check: the decoder reads zeros there, which
    // make no chunk it accepts, and it allocates nothing for them.
    while (at + kChunkHeaderSize <= length) {
        const uint64_t dataLength = Big32(bytes + at);
        const uint32_t type = Big32(bytes + at + 4);
        if (type == kEndChunk) break;
        at += kChunkHeaderSize + dataLength + kChunkCrcSize;
        if (!visit(type, dataLength, at)) break;
    }
}

}  // namespace

bool HasPngChunkPastTheEnd(const uint8_t* bytes, size_t length) {
    bool pastTheEnd = false;
    WalkPngChunks(bytes, length, [&](uint32_t, uint64_t, uint64_t end) {
        pastTheEnd = end > length;
        return !pastTheEnd;
    });
    return pastTheEnd;
}

uint64_t PngDataLength(const uint8_t* bytes, size_t length) {
    uint64_t total = 0;
    WalkPngChunks(bytes, length, [&](uint32_t type, uint64_t dataLength, uint64_t) {
        if (type == kDataChunk) total += dataLength;
        return true;
    });
    return total;
}
