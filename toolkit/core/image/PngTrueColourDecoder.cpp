#include "toolkit/core/image/PngTrueColourDecoder.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "toolkit/core/image/PngChunkWalk.h"
#include "toolkit/core/image/PngRowFilters.h"
#include "toolkit/core/image/PremultipliedRows.h"

namespace {

using png_chunks::Big32;
using png_chunks::kDataChunk;
using png_chunks::kHeaderChunk;
using png_chunks::Type;

constexpr uint32_t kPaletteChunk = Type('P', 'L', 'T', 'E');
constexpr uint32_t kTransparencyChunk = Type('t', 'R', 'N', 'S');
constexpr uint32_t kAppleChunk = Type('C', 'g', 'B', 'I');
// Bit 5 of a chunk type's first letter: set (lower case) for a chunk a reader may skip.
constexpr uint32_t kAncillaryBit = 1u << 29;

constexpr uint32_t kHeaderLength = 13;
constexpr uint8_t kColourRgb = 2;
constexpr uint8_t kColourRgba = 6;
// The general decoder's own limits, which it checks before ours could matter.
constexpr uint32_t kLargestSide = 1u << 24;
constexpr uint64_t kLargestPixelBytes = uint64_t{1} << 30;
// It gathers the image data chunks into one buffer of at least this size.
constexpr uint64_t kFirstDataBuffer = 4096;
// The scanlines are inflated this many bytes at a time (at least one scanline): a buffer the
// processor's cache holds while the rows in it are unfiltered and converted.
constexpr size_t kScanlineBlockBytes = 32 * 1024;
// The general decoder fails a stream that it must read a code from with fewer than 16 bits
// left in its input; two bytes past the end of the stream (the zlib trailer has four) make
// sure it never gets there.
constexpr uint64_t kBytesPastTheStream = 2;

struct Pass {
    uint32_t firstColumn, firstRow, columnStep, rowStep;
};
constexpr Pass kWholeImage[] = {{0, 0, 1, 1}};
constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t PassCount(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

struct Header {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;  // 3 or 4
    bool interlaced = false;
};

struct DataSpan {
    const uint8_t* bytes;
    uint32_t length;
};

// What the chunk walk found, when every chunk is one this decoder knows the general one
// handles exactly as it does.
struct PngLayout {
    Header header;
    std::vector<DataSpan> data;
    uint64_t dataLength = 0;
};

bool ReadHeader(const uint8_t* field, Header& header) {
    header.width = Big32(field);
    header.height = Big32(field + 4);
    const uint8_t depth = field[8];
    const uint8_t colour = field[9];
    const uint8_t compression = field[10];
    const uint8_t filterMethod = field[11];
    const uint8_t interlace = field[12];
    if (header.width == 0 || header.height == 0 || header.width > kLargestSide ||
        header.height > kLargestSide)
        return false;
    if (depth != 8 || (colour != kColourRgb && colour != kColourRgba)) return false;
    if (compression != 0 || filterMethod != 0 || interlace > 1) return false;
    header.channels = colour == kColourRgba ? 4 : 3;
    header.interlaced = interlace == 1;
    return kLargestPixelBytes / header.width / header.channels >= header.height;
}

// The general decoder grows its buffer of gathered image data from the first chunk's length
// (at least 4 KiB) by doubling; every size it asks for must stay within the bound.
bool GatheredDataFits(const std::vector<DataSpan>& data, uint64_t bound) {
    uint64_t gathered = 0;
    uint64_t capacity = 0;
    for (const DataSpan& span : data) {
        const uint64_t needed = gathered + span.length;
        if (needed > INT_MAX) return false;
        if (needed > capacity) {
            if (capacity == 0) capacity = std::max<uint64_t>(span.length, kFirstDataBuffer);
            while (capacity < needed) capacity *= 2;
            if (capacity > bound) return false;
        }
        gathered = needed;
    }
    return capacity != 0;
}

// It inflates into a buffer of its guessed size and doubles it while the output does not fit.
bool InflatedDataFits(uint64_t guess, uint64_t inflated, uint64_t bound) {
    uint64_t capacity = guess;
    while (capacity < inflated) {
        if (capacity > UINT_MAX / 2) return false;
        capacity *= 2;
    }
    return capacity <= bound;
}

bool ReadLayout(const uint8_t* bytes, size_t length, PngLayout& layout) {
    bool first = true;
    bool understood = true;
    const bool reachedEnd =
        png_chunks::WalkPngChunks(bytes, length, [&](uint32_t type, uint64_t dataLength, uint64_t end) {
            const uint8_t* data = bytes + (end - png_chunks::kCrcSize - dataLength);
            if (end > length) {
                understood = false;
            } else if (first) {
                understood =
                    type == kHeaderChunk && dataLength == kHeaderLength && ReadHeader(data, layout.header);
                first = false;
            } else if (type == kDataChunk) {
                layout.data.push_back(DataSpan{data, static_cast<uint32_t>(dataLength)});
                layout.dataLength += dataLength;
            } else if (type == kHeaderChunk || type == kPaletteChunk || type == kTransparencyChunk ||
                       type == kAppleChunk || (type & kAncillaryBit) == 0) {
                understood = false;
            }
            return understood;
        });
    return reachedEnd && understood && !first;
}

// Buffers that malloc gives and free takes back.
struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
template <typename T>
using MallocPtr = std::unique_ptr<T[], FreeDeleter>;

template <typename T>
MallocPtr<T> Allocate(uint64_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
    return MallocPtr<T>(static_cast<T*>(std::malloc(static_cast<size_t>(count) * sizeof(T))));
}

// The zlib stream across the image data chunks, read with zlib's raw inflate after its
// two-byte header has been checked as the general decoder checks it (it reads no checksum).
class DataInflater {
public:
    explicit DataInflater(const std::vector<DataSpan>& data) : m_data(data) {}
    ~DataInflater() {
        if (m_started) inflateEnd(&m_stream);
    }
    DataInflater(const DataInflater&) = delete;
    DataInflater& operator=(const DataInflater&) = delete;

    bool Start() {
        uint8_t method = 0;
        uint8_t flags = 0;
        if (!TakeByte(method) || !TakeByte(flags)) return false;
        const bool headerIsSound =
            (method * 256 + flags) % 31 == 0 && (flags & 0x20) == 0 && (method & 0x0F) == 8;
        if (!headerIsSound) return false;
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) return false;
        m_started = true;
        return true;
    }

    // Exactly count bytes, or false: a damaged stream, or one that ends or runs out first.
    bool Read(uint8_t* out, size_t count) {
        m_stream.next_out = out;
        m_stream.avail_out = static_cast<uInt>(count);
        while (m_stream.avail_out > 0) {
            if (!Step()) return false;
        }
        return true;
    }

    // Whether the stream ends right here, with nothing more to inflate, and enough input
    // behind it for the general decoder.
    bool EndsHereWithRoomBehind() {
        uint8_t beyond = 0;
        m_stream.next_out = &beyond;
        m_stream.avail_out = 1;
        while (!m_ended) {
            if (!Step() || m_stream.avail_out == 0) return false;
        }
        uint64_t behind = m_stream.avail_in;
        for (size_t i = m_next; i < m_data.size(); ++i) behind += m_data[i].length;
        return behind >= kBytesPastTheStream;
    }

private:
    bool Feed() {
        while (m_next < m_data.size()) {
            const DataSpan& span = m_data[m_next++];
            if (span.length == 0) continue;
            m_stream.next_in = const_cast<Bytef*>(span.bytes);
            m_stream.avail_in = span.length;
            return true;
        }
        return false;
    }

    bool TakeByte(uint8_t& byte) {
        if (m_stream.avail_in == 0 && !Feed()) return false;
        byte = *m_stream.next_in++;
        --m_stream.avail_in;
        return true;
    }

    bool Step() {
        if (m_ended) return false;
        if (m_stream.avail_in == 0 && !Feed()) return false;
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            m_ended = true;
            return true;
        }
        if (status == Z_BUF_ERROR) return m_stream.avail_in == 0;
        return status == Z_OK;
    }

    const std::vector<DataSpan>& m_data;
    size_t m_next = 0;
    z_stream m_stream{};
    bool m_started = false;
    bool m_ended = false;
};

class TrueColourDecode {
public:
    TrueColourDecode(const PngLayout& layout, uint32_t mask)
        : m_layout(layout), m_header(layout.header), m_mask(mask) {}

    bool Run(uint64_t largestBuffer) {
        const uint64_t width = m_header.width;
        const uint64_t height = m_header.height;
        const uint64_t pixelBytes = m_header.channels;
        const std::span<const Pass> passes =
            m_header.interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWholeImage);
        uint64_t scanlineBytes = 0;
        uint64_t widestRow = 0;
        for (const Pass& pass : passes) {
            const uint64_t columns = PassCount(m_header.width, pass.firstColumn, pass.columnStep);
            const uint64_t rows = PassCount(m_header.height, pass.firstRow, pass.rowStep);
            if (columns == 0 || rows == 0) continue;
            scanlineBytes += (1 + columns * pixelBytes) * rows;
            widestRow = std::max(widestRow, columns * pixelBytes);
        }
        // The buffers the general decoder would take for this file: gathered data, inflated
        // data (from its guess of the size) and the picture; any past the bound, and it refuses.
        const uint64_t guess = width * height * pixelBytes + height;
        if (!GatheredDataFits(m_layout.data, largestBuffer) || guess > largestBuffer ||
            !InflatedDataFits(guess, scanlineBytes, largestBuffer) || width * height * 4 > largestBuffer)
            return false;

        m_words = Allocate<uint32_t>(width * height);
        m_blockBytes = static_cast<size_t>(std::max<uint64_t>(kScanlineBlockBytes, widestRow + 1));
        m_block = Allocate<uint8_t>(m_blockBytes);
        m_previous = Allocate<uint8_t>(widestRow);
        m_passWords = Allocate<uint32_t>(widestRow / pixelBytes);
        if (!m_words || !m_block || !m_previous || !m_passWords) return false;

        DataInflater inflater(m_layout.data);
        if (!inflater.Start()) return false;
        for (const Pass& pass : passes) {
            if (!DecodePass(inflater, pass)) return false;
        }
        return inflater.EndsHereWithRoomBehind();
    }

    ImageBitmap TakeBitmap() {
        uint32_t* words = m_words.release();
        return ImageBitmap(
            words, static_cast<int>(m_header.width), static_cast<int>(m_header.height),
            [words] { std::free(words); }, nullptr);
    }
    bool HasAlpha() const { return m_hasAlpha; }

private:
    bool DecodePass(DataInflater& inflater, const Pass& pass) {
        const uint32_t columns = PassCount(m_header.width, pass.firstColumn, pass.columnStep);
        const uint32_t rows = PassCount(m_header.height, pass.firstRow, pass.rowStep);
        if (columns == 0 || rows == 0) return true;
        const size_t rowBytes = size_t{columns} * m_header.channels;
        const size_t scanline = rowBytes + 1;
        const size_t blockRows = m_blockBytes / scanline;
        // The row above the pass's first is zeros.
        std::memset(m_previous.get(), 0, rowBytes);
        const uint8_t* above = m_previous.get();
        for (uint32_t row = 0; row < rows;) {
            const size_t count = std::min<size_t>(blockRows, rows - row);
            uint8_t* block = m_block.get();
            if (!inflater.Read(block, count * scanline)) return false;
            for (size_t i = 0; i < count; ++i, ++row) {
                uint8_t* line = block + i * scanline;
                if (!UnfilterPngRow(line[0], line + 1, above, rowBytes, m_header.channels)) return false;
                StoreRow(line + 1, pass, columns, pass.firstRow + row * pass.rowStep);
                above = line + 1;
            }
            // The next block is inflated over this one: its last row moves aside first.
            std::memcpy(m_previous.get(), above, rowBytes);
            above = m_previous.get();
        }
        return true;
    }

    void StoreRow(const uint8_t* pixels, const Pass& pass, uint32_t columns, uint32_t y) {
        uint32_t* imageRow = m_words.get() + size_t{y} * m_header.width;
        uint32_t* target = pass.columnStep == 1 ? imageRow + pass.firstColumn : m_passWords.get();
        const bool blends = m_header.channels == 4 ? PremultiplyRgbaRow(pixels, target, columns, m_mask)
                                                   : OpaqueRgbRow(pixels, target, columns, m_mask);
        if (blends) m_hasAlpha = true;
        if (pass.columnStep == 1) return;
        for (uint32_t i = 0; i < columns; ++i) imageRow[pass.firstColumn + i * pass.columnStep] = target[i];
    }

    const PngLayout& m_layout;
    const Header m_header;
    const uint32_t m_mask;
    MallocPtr<uint32_t> m_words;
    size_t m_blockBytes = 0;
    MallocPtr<uint8_t> m_block;
    MallocPtr<uint8_t> m_previous;
    MallocPtr<uint32_t> m_passWords;
    bool m_hasAlpha = false;
};

}  // namespace

TrueColourPngResult DecodeTrueColourPng(const uint8_t* bytes, size_t length, uint32_t mask,
                                        ImageBitmap& bitmap, bool& hasAlpha, uint64_t largestBuffer) {
    PngLayout layout;
    if (!ReadLayout(bytes, length, layout)) return TrueColourPngResult::LeftToGeneralDecoder;
    TrueColourDecode decode(layout, mask);
    if (!decode.Run(largestBuffer)) return TrueColourPngResult::LeftToGeneralDecoder;
    bitmap = decode.TakeBitmap();
    hasAlpha = decode.HasAlpha();
    return TrueColourPngResult::Decoded;
}
