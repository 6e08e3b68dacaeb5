#include "toolkit/core/image/JpegHuffmanTables.h"

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kDefineHuffmanTables = 0xC4;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kStuffedZero = 0x00;

constexpr int kLargestTableClass = 1;  // 0: DC, 1: AC
constexpr int kLargestTableId = 3;
constexpr int kCodeLengths = 16;
constexpr int kMostSymbols = 256;

// The stream as the decoder reads it: a byte past the end reads as 0.
class JpegBytes {
public:
    JpegBytes(const uint8_t* bytes, size_t length) : m_bytes(bytes), m_length(length) {}

    bool AtEnd(size_t at) const { return at >= m_length; }
    uint8_t At(size_t at) const { return at < m_length ? m_bytes[at] : 0; }
    unsigned Big16(size_t at) const { return static_cast<unsigned>(At(at)) << 8 | At(at + 1); }

private:
    const uint8_t* m_bytes;
    size_t m_length;
};

enum class TableSegment { Fine, Overfull, Broken };

// The tables of one DHT segment, read as the decoder reads them. Broken: the decoder gives up
// on the file at this segment, so nothing after it matters.
TableSegment ReadHuffmanTables(const JpegBytes& jpeg, size_t segment) {
    long remaining = static_cast<long>(jpeg.Big16(segment)) - 2;
    size_t at = segment + 2;
    while (remaining > 0) {
        const uint8_t classAndId = jpeg.At(at++);
        if ((classAndId >> 4) > kLargestTableClass || (classAndId & 0x0F) > kLargestTableId) {
            return TableSegment::Broken;
        }
        long symbols = 0;
        for (int length = 0; length < kCodeLengths; ++length) symbols += jpeg.At(at++);
        if (symbols > kMostSymbols) return TableSegment::Overfull;
        at += static_cast<size_t>(symbols);
        remaining -= 1 + kCodeLengths + symbols;
    }
    return remaining == 0 ? TableSegment::Fine : TableSegment::Broken;
}

// From just behind a scan header to the 0xFF that starts the next marker.
size_t SkipEntropyCodedData(const JpegBytes& jpeg, size_t at) {
    while (!jpeg.AtEnd(at)) {
        if (jpeg.At(at) != kMarkerPrefix) {
            ++at;
            continue;
        }
        size_t code = at + 1;
        while (!jpeg.AtEnd(code) && jpeg.At(code) == kMarkerPrefix) ++code;
        const uint8_t value = jpeg.At(code);
        if (value != kStuffedZero && (value < kFirstRestart || value > kLastRestart)) return at;
        at = code + 1;
    }
    return at;
}

}  // namespace

bool HasOverfullJpegHuffmanTable(const uint8_t* bytes, size_t length) {
    const JpegBytes jpeg(bytes, length);
    size_t at = 0;
    if (jpeg.At(at) != kMarkerPrefix) return false;
    while (jpeg.At(at) == kMarkerPrefix) ++at;
    if (jpeg.At(at++) != kStartOfImage) return false;

    for (;;) {
        // The decoder steps over stray bytes between segments before the frame header and
        // gives up on them after it; stepping over them everywhere sees all it could read.
        while (!jpeg.AtEnd(at) && jpeg.At(at) != kMarkerPrefix) ++at;
        while (!jpeg.AtEnd(at) && jpeg.At(at) == kMarkerPrefix) ++at;
        if (jpeg.AtEnd(at)) return false;
        const uint8_t marker = jpeg.At(at++);
        if (marker == kEndOfImage) return false;
        if (marker == kStuffedZero || (marker >= kFirstRestart && marker <= kLastRestart)) continue;

        const unsigned segmentLength = jpeg.Big16(at);
        // Every other segment starts with its length, which counts itself.
        if (segmentLength < 2) return false;
        if (marker == kDefineHuffmanTables) {
            const TableSegment tables = ReadHuffmanTables(jpeg, at);
            if (tables == TableSegment::Overfull) return true;
            if (tables == TableSegment::Broken) return false;
        }
        at += segmentLength;
        if (marker == kStartOfScan) at = SkipEntropyCodedData(jpeg, at);
    }
}
