#pragma once

#include <cstddef>
#include <cstdint>

// The markup reader's first pass over a document's UTF-8 bytes: for each block of bytes, two
// masks with one bit a byte (bit i for byte i of the block):
//   - stops: where reading a value or a text must look: '"', '<', '&', NUL (the end of the
//     document) and every byte from 0x80 up (part of a character beyond ASCII, decoded alone);
//   - nameStops: every byte that is not an ASCII letter, digit, "_" or ":" (a name ends there,
//     or goes on with a letter beyond ASCII).
// The pass looks at each byte once and none of it waits for the reading, so the processor runs
// it at its full width; the reading then finds the end of a name or a value in the masks with
// a shift and a count of zeros, where a scan of the text would first have to load and compare
// the bytes ahead. That wait, repeated at every name and value, was most of a read.
namespace markup_classes {

// A block has as many bytes as the processor's word has bits (64, or 32 in our 32-bit build),
// so that a mask is one register and finding its next bit one instruction.
using MaskWord = std::size_t;
inline constexpr std::size_t kBlockBytes = sizeof(MaskWord) * 8;

// The blocks that hold `length` bytes and the NUL after them.
constexpr std::size_t BlockCount(std::size_t length) {
    return length / kBlockBytes + 1;
}

struct BlockMasks {
    MaskWord stops;
    MaskWord nameStops;
};

// Classifies `blocks` blocks from `bytes` (all of them readable) into masks[0] onwards.
void ClassifyBytes(const uint8_t* bytes, std::size_t blocks, BlockMasks* masks);

// A 64-bit x86 build has more than one way to run the pass, the widest its processor has
// being taken unless one is selected (every x86 processor has SSE2, our 32-bit launcher no
// other way); the tests and the benchmarks run each. All give the same masks.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__SSE2__)
#define MC_MARKUP_CLASSIFY_WAYS 1

enum class ClassifyWay { Portable, Sse2, Avx2, Avx512 };

bool ClassifyWayAvailable(ClassifyWay way);

// One given way, which must be available.
void ClassifyBytesUsing(ClassifyWay way, const uint8_t* bytes, std::size_t blocks, BlockMasks* masks);

// Makes ClassifyBytes take `way` (available) from now on, in every thread; returns the way it
// took until now.
ClassifyWay SelectClassifyWay(ClassifyWay way);

#endif

}  // namespace markup_classes
