// The quick way for the skin's kind of PNG against the general decoder it stands in for: on
// every file it takes, the same pixels; every file it is not certain of, left to the general
// decoder, whose answer DecodeImage then gives as it always did.
#include "toolkit/core/image/PngTrueColourDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/ImageDecoder.h"
#include "toolkit/core/image/PngRowFilters.h"
#include "toolkit/core/image/PremultipliedRows.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The filters and the premultiplication, as the PNG standard and the cache define them --

int Paeth(int left, int above, int upperLeft) {
    // Each distance is measured from p, and ties go to left first, then above, then upperLeft.
    // With left 25, above 10 and upperLeft 20, p is 15 and the distances are 10, 5 and 5, so the
    // answer is above, 10. Another tie order would give other bytes.
    const int p = left + above - upperLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - above);
    const int pc = std::abs(p - upperLeft);
    if (pa <= pb && pa <= pc) return left;
    return pb <= pc ? above : upperLeft;
}

// Works on unfiltered bytes, with left and upperLeft a whole pixel back rather than one byte back.
// In the first pixel of a row there is nothing to the left, so both count as 0. The average is
// taken in int, so the sum does not wrap: 200 and 101 give 150.
int Predictor(int type, const Bytes& row, const Bytes& above, size_t i, size_t pixelBytes) {
    const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
    const int upperLeft = i >= pixelBytes ? above[i - pixelBytes] : 0;
    switch (type) {
        case 1:
            return left;
        case 2:
            return above[i];
        case 3:
            return (left + above[i]) / 2;
        case 4:
            return Paeth(left, above[i], upperLeft);
        default:
            return 0;
    }
}

// row (unfiltered) as filter type `type` writes it, given the unfiltered row above.
Bytes FilterRow(int type, const Bytes& row, const Bytes& above, size_t pixelBytes) {
    // The subtraction wraps modulo 256 through the cast, which is what lets unfiltering add the
    // predictor back. A byte of 5 with predictor 250 is stored as 11, and 11 + 250 = 261 comes
    // back as 5.
    Bytes out(row.size());
    for (size_t i = 0; i < row.size(); ++i)
        out[i] = static_cast<uint8_t>(row[i] - Predictor(type, row, above, i, pixelBytes));
    return out;
}

// Takes bytes in the order red, green, blue, alpha and packs them with alpha in the top byte. The
// division truncates: channel 200 at alpha 128 is 25600 / 255, stored as 100. A decoder that
// rounds to nearest would differ from this for some pairs.
uint32_t PremultipliedWord(const uint8_t* rgba) {
    const uint32_t a = rgba[3];
    const auto scale = [a](uint32_t c) { return a == 255 ? c : c * a / 255; };
    return a << 24 | scale(rgba[0]) << 16 | scale(rgba[1]) << 8 | scale(rgba[2]);
}

// The C++ standard fixes the sequence mt19937 gives for a seed, so the same count and seed yield
// the same bytes in each run and a failure can be repeated.
Bytes RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
}

// Filters a known row with the scalar code above, then asks UnfilterPngRow to restore it. Running
// through 1 to 41 pixels gives lengths on both sides of many multiples of a vector's width, so
// leftover bytes at the end of a row are tried as well as whole steps.
TEST(UnfilterPngRow, EveryFilterGivesTheRowBackForEveryLengthAndPixelSize) {
    for (size_t pixelBytes : {3u, 4u}) {
        for (size_t pixels = 1; pixels <= 41; ++pixels) {
            const size_t length = pixels * pixelBytes;
            const Bytes row = RandomBytes(length, static_cast<uint32_t>(length));
            for (const bool firstRow : {true, false}) {
                // The first row of an image is filtered against a row of zeros. Other rows get a
                // different seed from the row under test, so that above and row do not hold the
                // same bytes.
                const Bytes above =
                    firstRow ? Bytes(length, 0) : RandomBytes(length, static_cast<uint32_t>(length + 99));
                for (int type = 0; type <= 4; ++type) {
                    SCOPED_TRACE(testing::Message()
                                 << pixelBytes << "-byte pixels, " << pixels << " of them, filter " << type
                                 << (firstRow ? ", first row" : ""));
                    // UnfilterPngRow works in place: work goes in filtered and must come out equal
                    // to row.
                    Bytes work = FilterRow(type, row, above, pixelBytes);
                    ASSERT_TRUE(UnfilterPngRow(static_cast<uint8_t>(type), work.data(), above.data(), length,
                                               pixelBytes));
                    EXPECT_EQ(work, row);
                }
            }
        }
    }
}

// Both buffers are of valid length for 4-byte pixels, so the filter type is the one thing left to
// refuse.
TEST(UnfilterPngRow, RefusesFilterTypesAboveFour) {
    Bytes row(8, 1);
    const Bytes above(8, 2);
    for (int type : {5, 6, 255}) {
        EXPECT_FALSE(UnfilterPngRow(static_cast<uint8_t>(type), row.data(), above.data(), row.size(), 4))
            << type;
    }
}

TEST(PremultiplyRgbaRow, EveryChannelAtEveryAlphaAsTheScalarRule) {
    // Each (channel, alpha) pair once as red, green and blue, in one long row.
    Bytes rgba;
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int channel = 0; channel < 256; ++channel) {
            // Both 255 - channel and channel ^ 0x5A are one-to-one on 0 to 255, so green and blue
            // also run through each value at each alpha, while the three channels of a pixel
            // mostly differ and a swapped pair would show.
            rgba.insert(rgba.end(), {static_cast<uint8_t>(channel), static_cast<uint8_t>(255 - channel),
                                     static_cast<uint8_t>(channel ^ 0x5A), static_cast<uint8_t>(alpha)});
        }
    }
    const size_t count = rgba.size() / 4;
    std::vector<uint32_t> words(count);
    // The mask must match no pixel here, or a word would be cleared. A premultiplied channel is
    // never above its alpha, and 0x12345678 has red 0x34 over alpha 0x12. The row holds alphas
    // below 255, so the call reports blending.
    EXPECT_TRUE(PremultiplyRgbaRow(rgba.data(), words.data(), count, 0x12345678));
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(words[i], PremultipliedWord(&rgba[i * 4])) << i;
}

// Starts from a fully opaque row, which must report no blending, then changes one pixel at each
// position in turn. A change missed in a vector step or in the leftover pixels would show at some
// count and position. Count 0 must also report no blending.
TEST(PremultiplyRgbaRow, MasksAndTellsWhetherTheRowBlendsAtEveryLength) {
    const uint8_t opaque[4] = {10, 20, 30, 255};
    const uint32_t opaqueWord = 0xFF0A141E;
    for (size_t count = 0; count <= 13; ++count) {
        Bytes rgba;
        for (size_t i = 0; i < count; ++i) rgba.insert(rgba.end(), opaque, opaque + 4);
        // The filler differs from the expected word, so a pixel the call failed to write would be
        // noticed.
        std::vector<uint32_t> words(count, 0xDEADBEEF);
        EXPECT_FALSE(PremultiplyRgbaRow(rgba.data(), words.data(), count, 0)) << count;
        EXPECT_EQ(words, std::vector<uint32_t>(count, opaqueWord));
        for (size_t at = 0; at < count; ++at) {
            SCOPED_TRACE(testing::Message() << count << " pixels, the odd one at " << at);
            Bytes odd = rgba;
            // 254 is the alpha closest to opaque, so a test for blending that is off by one fails
            // here.
            odd[at * 4 + 3] = 254;
            EXPECT_TRUE(PremultiplyRgbaRow(odd.data(), words.data(), count, 0));
            // In place, and the mask matching one pixel.
            Bytes inPlace = rgba;
            // Changing red alone makes this pixel's word 0xFF63141E, unlike its neighbours'
            // 0xFF0A141E, so the mask hits one pixel. That pixel becomes 0, which is transparent,
            // and so the row must report blending although its source alphas are all 255.
            inPlace[at * 4] = 99;
            const uint32_t masked = PremultipliedWord(&inPlace[at * 4]);
            // Converting in place is possible because an RGBA pixel and its word both take four
            // bytes, so each word lands on the pixel it came from.
            auto* inPlaceWords = reinterpret_cast<uint32_t*>(inPlace.data());
            EXPECT_TRUE(PremultiplyRgbaRow(inPlace.data(), inPlaceWords, count, masked));
            for (size_t i = 0; i < count; ++i) EXPECT_EQ(inPlaceWords[i], i == at ? 0u : opaqueWord);
        }
    }
}

// ---- PNG files made to order ------------------------------------------------------------

struct PngShape {
    // At 13 by 11 none of the seven interlace passes is empty: they hold 4, 4, 4, 9, 21, 36 and 65
    // pixels, 143 in all, which is 13 * 11.
    uint32_t width = 13;
    uint32_t height = 11;
    uint8_t depth = 8;
    uint8_t colour = 6;  // RGBA
    bool interlaced = false;
    // Each scanline's filter type: its number (counted over all passes) plus filterShift,
    // modulo 5; or filterShift itself for every scanline when oneFilter is set.
    int filterShift = 0;
    bool oneFilter = false;
};

// Counts the positions first, first + step and so on that lie below size, rounding up. For size
// 13, first 4 and step 8 these are 4 and 12, so 2. The comparison comes first because size - first
// is unsigned and would wrap for a picture smaller than the pass's start.
uint32_t PassSize(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

// Each pass is {first column, first row, column step, row step}, in the order the passes are
// stored in the file.
constexpr uint32_t kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// The straight pixels of a PngShape picture: channels bytes a pixel, rows top-down.
Bytes PicturePixels(const PngShape& shape) {
    // Colour types other than 6 are laid out as three channels. For greyscale and palette shapes
    // the result has no meaning, and the cases using them ignore it and build their own scanlines.
    const size_t channels = shape.colour == 6 ? 4 : 3;
    Bytes pixels = RandomBytes(size_t{shape.width} * shape.height * channels, shape.width * 7919 + shape.height);
    // Opaque and fully transparent pixels too, as real art has them.
    if (channels == 4) {
        // Pixels 0, 3, 6 and so on become opaque, then pixels 1, 6, 11 and so on transparent.
        // Where both meet, as at pixel 6, the later loop wins. Pixel 0 stays opaque, and
        // transparent pixels keep random colours that premultiplying must clear.
        for (size_t i = 3; i < pixels.size(); i += 4 * 3) pixels[i] = 255;
        for (size_t i = 7; i < pixels.size(); i += 4 * 5) pixels[i] = 0;
    }
    return pixels;
}

// The filtered scanlines of a PngShape picture, every pass of it.
Bytes Scanlines(const PngShape& shape, const Bytes& pixels) {
    const size_t channels = shape.colour == 6 ? 4 : 3;
    // A picture without interlacing is treated as one pass that starts at the corner and steps by
    // one, so the same loop serves both kinds.
    const uint32_t whole[1][4] = {{0, 0, 1, 1}};
    const auto* passes = shape.interlaced ? kAdam7 : whole;
    const int passCount = shape.interlaced ? 7 : 1;
    Bytes out;
    int line = 0;
    for (int p = 0; p < passCount; ++p) {
        const uint32_t columns = PassSize(shape.width, passes[p][0], passes[p][2]);
        const uint32_t rows = PassSize(shape.height, passes[p][1], passes[p][3]);
        // An empty pass leaves no trace in the stream, not even a filter byte, and does not
        // advance the scanline count.
        if (columns == 0 || rows == 0) continue;
        // Each pass is filtered as a picture of its own, so its first row sees zeros above and not
        // the last row of the pass before.
        Bytes above(columns * channels, 0);
        for (uint32_t r = 0; r < rows; ++r, ++line) {
            Bytes row;
            const uint32_t y = passes[p][1] + r * passes[p][3];
            for (uint32_t c = 0; c < columns; ++c) {
                // Maps a pixel of the pass to its place in the full picture. In the second pass,
                // row 1 and column 1 are y = 8 and x = 12; at width 13 with four channels that is
                // (8 * 13 + 12) * 4 = 464.
                const size_t at = (size_t{y} * shape.width + passes[p][0] + c * passes[p][2]) * channels;
                row.insert(row.end(), pixels.begin() + at, pixels.begin() + at + channels);
            }
            const int type = shape.oneFilter ? shape.filterShift : (line + shape.filterShift) % 5;
            out.push_back(static_cast<uint8_t>(type));
            const Bytes filtered = FilterRow(type, row, above, channels);
            out.insert(out.end(), filtered.begin(), filtered.end());
            // The next row is predicted from unfiltered bytes, so row is kept here and not
            // filtered.
            above = row;
        }
    }
    return out;
}

// compressBound gives room for the worst case; compress2 then sets size to the length really
// written, and the resize drops the rest. Without it stray zeros would follow the checksum.
Bytes ZlibStream(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), 9), Z_OK);
    out.resize(size);
    return out;
}

void Put32(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data but not the length.
void PutChunk(Bytes& out, const std::string& type, const Bytes& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Comes to the 13 bytes IHDR requires: two 4-byte sizes, then depth, colour type, compression
// method 0, filter method 0 and the interlace flag.
Bytes HeaderData(const PngShape& shape) {
    Bytes header;
    Put32(header, shape.width);
    Put32(header, shape.height);
    header.insert(header.end(),
                  {shape.depth, shape.colour, 0, 0, static_cast<uint8_t>(shape.interlaced ? 1 : 0)});
    return header;
}

// A file: signature, the chunks given, in order.
struct Chunk {
    std::string type;
    Bytes data;
};

// Writes just the signature and what it is given, adding no IHDR or IEND, so that cases can leave
// chunks out or misplace them.
Bytes PngFile(const std::vector<Chunk>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk& chunk : chunks) PutChunk(file, chunk.type, chunk.data);
    return file;
}

// The usual file for a shape, its stream cut into data chunks of at most `piece` bytes.
std::vector<Chunk> UsualChunks(const PngShape& shape, const Bytes& stream, size_t piece = SIZE_MAX) {
    // piece must not be 0, or the loop would never advance. An empty stream gives no IDAT at all.
    std::vector<Chunk> chunks{{"IHDR", HeaderData(shape)}};
    for (size_t at = 0; at < stream.size(); at += piece) {
        // The inner min keeps at + piece from overflowing when piece is near SIZE_MAX. A stream of
        // 100 bytes in pieces of 7 becomes 14 full chunks and one of 2 bytes.
        const size_t end = std::min(stream.size(), at + std::min(piece, stream.size() - at));
        chunks.push_back({"IDAT", Bytes(stream.begin() + at, stream.begin() + end)});
    }
    chunks.push_back({"IEND", {}});
    return chunks;
}

// Reads four bytes without a bounds check; the caller makes sure that at + 4 is within the file.
uint32_t Big32At(const Bytes& file, size_t at) {
    return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 |
           file[at + 3];
}

// Reports just which way the file went; the bitmap is thrown away, and pixels are compared
// separately through DecodeImage.
TrueColourPngResult QuickWay(const Bytes& file, uint32_t mask = 0) {
    // The bound DecodeImage gives it: from the pixels the header declares, when the file
    // starts with one.
    const bool headerFirst = file.size() >= 24 && std::string(file.begin() + 12, file.begin() + 16) == "IHDR";
    // After the 8-byte signature come the chunk's length at 8, its type at 12, the width at 16 and
    // the height at 20, hence the check for 24 bytes. The product is taken in 64 bits. A file that
    // does not start with IHDR gets the bound for 0 pixels.
    const int64_t pixels = headerFirst ? int64_t{Big32At(file, 16)} * Big32At(file, 20) : 0;
    ImageBitmap bitmap;
    bool hasAlpha = false;
    return DecodeTrueColourPng(file.data(), file.size(), mask, bitmap, hasAlpha,
                               LargestDecoderBuffer(pixels));
}

// DecodeImage and the general decoder alone agree on the file: both refuse it, or both give
// the same bitmap and the same alpha flag.
void ExpectSameAsGeneralDecoder(const Bytes& file, uint32_t mask) {
    ImageBitmap ours;
    ImageBitmap general;
    bool oursHasAlpha = false;
    bool generalHasAlpha = false;
    const bool oursDecoded = DecodeImage(file.data(), file.size(), mask, ours, oursHasAlpha);
    const bool generalDecoded =
        DecodeImageWithGeneralDecoderOnly(file.data(), file.size(), mask, general, generalHasAlpha);
    ASSERT_EQ(oursDecoded, generalDecoded);
    // Both refused, which counts as agreement; there are no pixels to compare.
    if (!oursDecoded) return;
    // The sizes are asserted before the pixels are read, because count comes from our bitmap and
    // is used to read the general decoder's as well.
    ASSERT_EQ(ours.Width(), general.Width());
    ASSERT_EQ(ours.Height(), general.Height());
    EXPECT_EQ(oursHasAlpha, generalHasAlpha);
    const size_t count = size_t(ours.Width()) * size_t(ours.Height());
    EXPECT_EQ(std::vector<uint32_t>(ours.Bits(), ours.Bits() + count),
              std::vector<uint32_t>(general.Bits(), general.Bits() + count));
}

// Without a mask, and with the mask matching the first pixel.
void ExpectSameAsGeneralDecoder(const Bytes& file) {
    ExpectSameAsGeneralDecoder(file, 0);
    ImageBitmap first;
    bool hasAlpha = false;
    // The mask is taken from the general decoder's output, so it does not depend on the code under
    // test. A file that decoder refuses gets the unmasked comparison alone.
    if (DecodeImageWithGeneralDecoderOnly(file.data(), file.size(), 0, first, hasAlpha)) {
        ExpectSameAsGeneralDecoder(file, first.Bits()[0]);
    }
}

PngShape Shape(uint32_t width, uint32_t height, uint8_t colour = 6, bool interlaced = false) {
    PngShape shape;
    shape.width = width;
    shape.height = height;
    shape.colour = colour;
    shape.interlaced = interlaced;
    return shape;
}

// With oneFilter set, filterShift is no longer an offset but the filter type itself, so type must
// be 0 to 4 for a valid file.
PngShape OneFilter(PngShape shape, int type) {
    shape.oneFilter = true;
    shape.filterShift = type;
    return shape;
}

struct QuickCase {
    const char* what;
    PngShape shape;
    size_t piece = SIZE_MAX;  // the size of each data chunk
};

// Small interlaced shapes leave some passes empty: 3 x 2 fills four of the seven, as does 5 x 1.
// In the 9000-pixel case the last pass has a row of 36,000 bytes plus its filter byte, more than
// deflate's 32 KiB window.
const QuickCase kQuickCases[] = {
    {"RGBA, every filter in turn", Shape(13, 11)},
    {"RGB", Shape(13, 11, 2)},
    {"one pixel", Shape(1, 1)},
    {"one column", Shape(1, 9)},
    {"one row, past a vector step", Shape(37, 1)},
    {"RGBA interlaced", Shape(13, 11, 6, true)},
    {"RGB interlaced", Shape(13, 11, 2, true)},
    {"interlaced, one pixel: six passes empty", Shape(1, 1, 6, true)},
    {"interlaced, 3 x 2", Shape(3, 2, 6, true)},
    {"interlaced, 5 x 1", Shape(5, 1, 2, true)},
    {"None alone", OneFilter(Shape(37, 19), 0)},
    {"Sub alone", OneFilter(Shape(37, 19), 1)},
    {"Up alone", OneFilter(Shape(37, 19), 2)},
    {"Average alone", OneFilter(Shape(37, 19), 3)},
    {"Paeth alone", OneFilter(Shape(37, 19), 4)},
    {"Paeth alone, RGB", OneFilter(Shape(37, 19, 2), 4)},
    {"rows over many inflated blocks", Shape(700, 60)},
    {"rows over many inflated blocks, interlaced", Shape(700, 60, 6, true)},
    {"rows wider than a block", Shape(9000, 3, 6, true)},
    {"data in one-byte chunks", Shape(13, 11), 1},
    {"data in seven-byte chunks, interlaced", Shape(13, 11, 6, true), 7},
};

// GoogleTest finds this through the argument's namespace and shows the case's description in place
// of its raw bytes, so it has to stay in the same namespace as the type.
void PrintTo(const QuickCase& c, std::ostream* os) {
    *os << c.what;
}

class QuickWayTakes : public testing::TestWithParam<QuickCase> {};

// The first check is needed beside the comparison: if the quick way refused one of these files,
// DecodeImage would fall back to the general decoder and the pixels would still agree.
TEST_P(QuickWayTakes, AndGivesTheGeneralDecodersPixels) {
    const QuickCase& c = GetParam();
    const Bytes file =
        PngFile(UsualChunks(c.shape, ZlibStream(Scanlines(c.shape, PicturePixels(c.shape))), c.piece));
    EXPECT_EQ(QuickWay(file), TrueColourPngResult::Decoded);
    ExpectSameAsGeneralDecoder(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickWayTakes, testing::ValuesIn(kQuickCases));

// Files that differ from the usual one in their chunks or their stream.
struct VariantCase {
    const char* what;
    bool quick;  // whether the quick way takes it
    // The make function below gets this shape and its scanlines, filtered but not yet compressed,
    // so a case can damage either the scanlines or the finished stream.
    PngShape shape;
    // Changes the usual chunks (the stream, cut into chunks as the case likes).
    std::vector<Chunk> (*make)(const PngShape& shape, const Bytes& scanlines);
};

std::vector<Chunk> WithStream(const PngShape& shape, const Bytes& stream) {
    return UsualChunks(shape, stream);
}

// A zlib stream ends in a 4-byte checksum, so dropping up to 4 bytes leaves the deflate data
// whole, while dropping 30 also removes 26 bytes of it. The count must not exceed the stream's
// length, or the subtraction wraps.
Bytes StreamMinus(const Bytes& scanlines, size_t trailerBytesDropped) {
    Bytes stream = ZlibStream(scanlines);
    stream.resize(stream.size() - trailerBytesDropped);
    return stream;
}

// Position 0 is before IHDR and 1 is straight after it. The list is taken by value, so the
// caller's own stays as it was.
std::vector<Chunk> Insert(std::vector<Chunk> chunks, size_t at, Chunk chunk) {
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), std::move(chunk));
    return chunks;
}

// Rows of random samples, each behind filter byte 0, for formats Scanlines does not lay out. Row
// length rounds up to whole bytes: 13 pixels of 4 bits are 52 bits, so 7 bytes.
Bytes RawScanlines(const PngShape& shape, size_t bitsPerPixel) {
    Bytes out;
    const size_t rowBytes = (shape.width * bitsPerPixel + 7) / 8;
    const Bytes random = RandomBytes(rowBytes * shape.height, 17);
    for (uint32_t y = 0; y < shape.height; ++y) {
        out.push_back(0);
        out.insert(out.end(), random.begin() + y * rowBytes, random.begin() + (y + 1) * rowBytes);
    }
    return out;
}

PngShape Depth(PngShape shape, uint8_t depth, uint8_t colour) {
    shape.depth = depth;
    shape.colour = colour;
    return shape;
}

const VariantCase kVariantCases[] = {
    {"empty data chunks before and between", true, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         // The later position is filled first so that it is not shifted by the other insertion.
         // The order becomes IHDR, empty, data, empty, then the remaining data.
         std::vector<Chunk> chunks = UsualChunks(shape, ZlibStream(scanlines), 50);
         chunks = Insert(chunks, 2, {"IDAT", {}});
         return Insert(chunks, 1, {"IDAT", {}});
     }},
    {"a text chunk between data chunks, data after the end", true, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         std::vector<Chunk> chunks =
             Insert(UsualChunks(shape, ZlibStream(scanlines), 60), 2, {"tEXt", {'a', 0, 'b'}});
         chunks.push_back({"junk", {1, 2, 3}});
         return chunks;
     }},
    {"the checksum cut to two bytes", true, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) { return WithStream(shape, StreamMinus(scanlines, 2)); }},
    {"the checksum cut to one byte", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) { return WithStream(shape, StreamMinus(scanlines, 3)); }},
    {"no checksum", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) { return WithStream(shape, StreamMinus(scanlines, 4)); }},
    {"a stream with more than the pixels", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         Bytes more = scanlines;
         more.insert(more.end(), 100, 7);
         return WithStream(shape, ZlibStream(more));
     }},
    {"a stream with less than the pixels", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         // The stream itself is complete and its checksum right; it simply inflates to 10 bytes
         // too few.
         return WithStream(shape, ZlibStream(Bytes(scanlines.begin(), scanlines.end() - 10)));
     }},
    {"a stream cut short", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         return WithStream(shape, StreamMinus(scanlines, 30));
     }},
    {"a filter type of 5", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         Bytes bad = scanlines;
         // A scanline takes 13 * 4 + 1 = 53 bytes, so index 159 is the filter byte of the fourth
         // row.
         bad[(13 * 4 + 1) * 3] = 5;
         return WithStream(shape, ZlibStream(bad));
     }},
    {"a zlib header that fails its check", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         Bytes stream = ZlibStream(scanlines);
         // The first two bytes, read as one big-endian number, must be a multiple of 31. Changing
         // the lowest bit moves the number by one and so breaks that.
         stream[1] ^= 1;
         return WithStream(shape, stream);
     }},
    {"a zlib header asking for a dictionary", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         Bytes stream = ZlibStream(scanlines);
         stream[1] = 0xBB;  // 0x78BB: check bits right, preset dictionary set
         return WithStream(shape, stream);
     }},
    {"a damaged deflate block", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         Bytes stream = ZlibStream(scanlines);
         // Byte 2 is the first after the zlib header. Its lowest bit marks the last block and the
         // next two hold the block type, so 0x06 sets the type and leaves the mark alone.
         stream[2] |= 0x06;  // block type 3, which deflate does not have
         return WithStream(shape, stream);
     }},
    {"no IEND", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         std::vector<Chunk> chunks = UsualChunks(shape, ZlibStream(scanlines));
         chunks.pop_back();
         return chunks;
     }},
    {"no image data", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes&) {
         return std::vector<Chunk>{{"IHDR", HeaderData(shape)}, {"IEND", {}}};
     }},
    {"a text chunk before the header", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 0, {"tEXt", {'a', 0, 'b'}});
     }},
    {"a second header", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 1, {"IHDR", HeaderData(shape)});
     }},
    {"an unknown critical chunk", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         // A capital first letter marks a chunk as critical, meaning a decoder that does not know
         // it may not skip it.
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 1, {"ABCD", {1}});
     }},
    {"a suggested palette in an RGBA file", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 1, {"PLTE", {1, 2, 3}});
     }},
    {"a transparent colour in an RGB file", false, Shape(13, 11, 2),
     [](const PngShape& shape, const Bytes& scanlines) {
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 1, {"tRNS", {0, 1, 0, 2, 0, 3}});
     }},
    {"an Apple-style file", false, Shape(13, 11),
     [](const PngShape& shape, const Bytes& scanlines) {
         return Insert(UsualChunks(shape, ZlibStream(scanlines)), 1, {"CgBI", {0x50, 0, 0x20, 0x02}});
     }},
    {"16-bit RGBA", false, Depth(Shape(13, 11), 16, 6),
     [](const PngShape& shape, const Bytes&) { return UsualChunks(shape, ZlibStream(RawScanlines(shape, 64))); }},
    {"greyscale", false, Depth(Shape(13, 11), 8, 0),
     [](const PngShape& shape, const Bytes&) { return UsualChunks(shape, ZlibStream(RawScanlines(shape, 8))); }},
    {"greyscale and alpha", false, Depth(Shape(13, 11), 8, 4),
     [](const PngShape& shape, const Bytes&) { return UsualChunks(shape, ZlibStream(RawScanlines(shape, 16))); }},
    {"a palette of 4 bits", false, Depth(Shape(13, 11), 4, 3),
     [](const PngShape& shape, const Bytes&) {
         Bytes palette;
         // Sixteen entries of three bytes, so each 4-bit sample is a valid index. The largest
         // value is 47 * 5 = 235, which fits a byte.
         for (int i = 0; i < 16 * 3; ++i) palette.push_back(static_cast<uint8_t>(i * 5));
         return Insert(UsualChunks(shape, ZlibStream(RawScanlines(shape, 4))), 1, {"PLTE", palette});
     }},
};

void PrintTo(const VariantCase& c, std::ostream* os) {
    *os << c.what;
}

class QuickWayVariants : public testing::TestWithParam<VariantCase> {};

// A file left to the general decoder may still decode or be refused there; either way DecodeImage
// has to give the same answer as that decoder alone.
TEST_P(QuickWayVariants, TakeOnlyWhatItIsCertainOfAndDecodeAsTheGeneralDecoder) {
    const VariantCase& c = GetParam();
    const Bytes file = PngFile(c.make(c.shape, Scanlines(c.shape, PicturePixels(c.shape))));
    EXPECT_EQ(QuickWay(file),
              c.quick ? TrueColourPngResult::Decoded : TrueColourPngResult::LeftToGeneralDecoder);
    ExpectSameAsGeneralDecoder(file);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuickWayVariants, testing::ValuesIn(kVariantCases));

// The general decoder would grow its buffer of gathered image data past the bound for this
// file, though the data itself is within it: a data chunk just over half the bound, then one
// more byte, and the buffer doubles. The quick way leaves the file to it, and DecodeImage
// refuses it as it always did.
TEST(QuickWay, LeavesAFileWhoseGatheredDataWouldOutgrowTheBound) {
    const PngShape shape = Shape(13, 11);
    const Bytes stream = ZlibStream(Scanlines(shape, PicturePixels(shape)));
    const uint64_t bound = static_cast<uint64_t>(LargestDecoderBuffer(13 * 11));
    Bytes first = stream;
    // Zeros after the finished stream bring the chunk to just over half the bound. With the
    // one-byte chunk that follows, the data comes to bound / 2 + 2 bytes, so it is the growth of
    // the buffer and not the amount of data that passes the bound.
    first.resize(static_cast<size_t>(bound / 2 + 1), 0);
    std::vector<Chunk> chunks{{"IHDR", HeaderData(shape)}, {"IDAT", first}, {"IDAT", {0}}, {"IEND", {}}};
    const Bytes file = PngFile(chunks);
    EXPECT_EQ(QuickWay(file), TrueColourPngResult::LeftToGeneralDecoder);
    ImageBitmap bitmap;
    bool hasAlpha = false;
    EXPECT_FALSE(DecodeImage(file.data(), file.size(), 0, bitmap, hasAlpha));
    ExpectSameAsGeneralDecoder(file);
}

}  // namespace
