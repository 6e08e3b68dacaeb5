#pragma once

#include <cstddef>
#include <cstdint>

// Our image decoder (stb_image) makes room for a PNG data chunk from the length the chunk
// claims, before it reads a byte of it: a 1 KiB file whose chunk claims 2 GiB has it ask for
// 2 GiB, which a 32-bit launcher does not have. A chunk that runs past the end of the file
// is one the decoder would then fail to read anyway, so the file can be turned away first.
//
// True when bytes are a PNG (its 8-byte signature first) with a chunk before IEND whose data
// and CRC do not fit in the file. IEND itself and anything after it are never read.
bool HasPngChunkPastTheEnd(const uint8_t* bytes, size_t length);

// The bytes a PNG's image data chunks (IDAT, before IEND) hold together, as they claim them:
// what the decoder will inflate. 0 for bytes that are no PNG.
uint64_t PngDataLength(const uint8_t* bytes, size_t length);
