#include "toolkit/core/image/JpegHuffmanTables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/FixtureFile.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kStartOfImage{0xFF, 0xD8};
const Bytes kEndOfImage{0xFF, 0xD9};

// A marker segment: 0xFF, the code, the length (which counts itself), the payload.
Bytes Segment(uint8_t code, const Bytes& payload) {
    const size_t length = payload.size() + 2;
    return Bytes{0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)} + payload;
}

// One Huffman table as a DHT segment holds it: class and id, the symbol count of each code
// length from 1 to 16 bits, then the symbols.
Bytes Table(uint8_t classAndId, const std::vector<int>& countsFromLength1) {
    Bytes table{classAndId};
    int symbols = 0;
    for (int length = 0; length < 16; ++length) {
        const int count = length < static_cast<int>(countsFromLength1.size()) ? countsFromLength1[length] : 0;
        table.push_back(static_cast<uint8_t>(count));
        symbols += count;
    }
    return table + Bytes(static_cast<size_t>(symbols), 0x01);
}

Bytes Huffman(const Bytes& tables) {
    return Segment(0xC4, tables);
}

// 256 symbols, the most a table holds, and one more.
const Bytes kFullTable = Table(0x00, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 255});
const Bytes kOverfullTable = Table(0x13, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 255});

// The frame header of a 1 x 1 picture of one component.
const Bytes kFrame = Segment(0xC0, {0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00});

// A scan header for one component, then entropy-coded data holding a stuffed 0xFF and a
// restart marker, neither of which ends it.
const Bytes kScan = Segment(0xDA, {0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}) +
                    Bytes{0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56, 0xFF, 0xFF, 0x00, 0x78};

struct Case {
    const char* what;
    Bytes bytes;
    bool overfull;
};

const std::vector<Case> kCases = {
    {"256 symbols fill a table", kStartOfImage + Huffman(kFullTable) + kEndOfImage, false},
    {"257 overfill it", kStartOfImage + Huffman(kOverfullTable) + kEndOfImage, true},
    {"the second table of a segment", kStartOfImage + Huffman(kFullTable + kOverfullTable), true},
    {"a later segment", kStartOfImage + Huffman(kFullTable) + Huffman(kOverfullTable), true},
    {"between two scans", kStartOfImage + kFrame + kScan + Huffman(kOverfullTable) + kScan + kEndOfImage,
     true},
    {"behind fill bytes and stray bytes",
     kStartOfImage + Bytes{'x', 'y', 0xFF, 0xFF} + Huffman(kOverfullTable), true},
    {"counts cut off by the end read as 0",
     kStartOfImage + Bytes{0xFF, 0xC4, 0x01, 0x15, 0x00} + Bytes(14, 0x00) + Bytes{0xFF}, false},
    {"symbols cut off still count",
     kStartOfImage + Bytes{0xFF, 0xC4, 0x01, 0x15, 0x00} + Bytes(14, 0x00) + Bytes{0x02, 0xFF}, true},
    {"a table's bytes inside an application segment are no table",
     kStartOfImage + Segment(0xE1, Huffman(kOverfullTable)) + kEndOfImage, false},
    {"nothing counts after the end of the image", kStartOfImage + kEndOfImage + Huffman(kOverfullTable),
     false},
    {"no JPEG at all", Bytes{0x89, 'P', 'N', 'G'} + Huffman(kOverfullTable), false},
    {"nothing", Bytes{}, false},
};

TEST(JpegHuffmanTables, FindsEveryTableTheDecoderWouldRead) {
    for (const Case& c : kCases) {
        EXPECT_EQ(HasOverfullJpegHuffmanTable(c.bytes.data(), c.bytes.size()), c.overfull) << c.what;
    }
}

// Found by fuzz_image: a progressive JPEG whose second AC table claims 257 symbols. The
// decoder would write past its tables while reading the header.
TEST(JpegHuffmanTables, AnOverfullTableMakesTheImageMissing) {
    const std::string file = ReadFixture("images/overfull-huffman-table.jpg");
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    EXPECT_TRUE(HasOverfullJpegHuffmanTable(bytes, file.size()));
    ImageBitmap bitmap;
    bool hasAlpha = true;
    EXPECT_FALSE(DecodeImage(bytes, file.size(), 0, bitmap, hasAlpha));
    EXPECT_TRUE(bitmap.IsEmpty());
}

// The test pattern as ImageMagick writes it (-strip -quality 90, and -interlace JPEG).
TEST(JpegHuffmanTables, WellFormedFilesStillDecode) {
    for (const char* name : {"images/pattern-13x11.jpg", "images/pattern-13x11-progressive.jpg"}) {
        const std::string file = ReadFixture(name);
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        EXPECT_FALSE(HasOverfullJpegHuffmanTable(bytes, file.size())) << name;
        ImageBitmap bitmap;
        bool hasAlpha = true;
        ASSERT_TRUE(DecodeImage(bytes, file.size(), 0, bitmap, hasAlpha)) << name;
        EXPECT_EQ(bitmap.Width(), 13);
        EXPECT_EQ(bitmap.Height(), 11);
        EXPECT_FALSE(hasAlpha);
    }
}

}  // namespace
