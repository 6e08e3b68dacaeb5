#pragma once

#include <cstddef>
#include <cstdint>

// Undoing PNG's row filters (None, Sub, Up, Average, Paeth) for 8-bit pixels of pixelBytes
// bytes. row holds one scanline's rowBytes bytes after its filter-type byte and is replaced
// by the unfiltered bytes; previous is the unfiltered scanline above it, or rowBytes zeros
// for the first scanline of an image or interlace pass (which is how the filters read the
// row above the first). Four-byte pixels, the skin's RGBA, take SSE2 where the processor has
// it; the results are the same to the byte on every path. False for a filter type above 4.
bool UnfilterPngRow(uint8_t filterType, uint8_t* row, const uint8_t* previous, size_t rowBytes,
                    size_t pixelBytes);
