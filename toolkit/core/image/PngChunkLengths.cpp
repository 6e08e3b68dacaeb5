/*
 * Answers two questions about a PNG from its chunk headers alone, through visitors on the shared
 * walk.
 */
#include "toolkit/core/image/PngChunkLengths.h"

#include "toolkit/core/image/PngChunkWalk.h"

using png_chunks::kDataChunk;
using png_chunks::WalkPngChunks;

bool HasPngChunkPastTheEnd(const uint8_t* bytes, size_t length) {
    bool pastTheEnd = false;
    WalkPngChunks(bytes, length, [&](uint32_t, uint64_t, uint64_t end) {
        // end includes the CRC, so a chunk ending exactly at length still fits.
        pastTheEnd = end > length;
        return !pastTheEnd;
    });
    return pastTheEnd;
}

uint64_t PngDataLength(const uint8_t* bytes, size_t length) {
    uint64_t total = 0;
    WalkPngChunks(bytes, length, [&](uint32_t type, uint64_t dataLength, uint64_t) {
        // A chunk running past the end still counts in full.
        if (type == kDataChunk) total += dataLength;
        return true;
    });
    return total;
}
