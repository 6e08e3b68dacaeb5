#include "toolkit/core/image/PngChunkLengths.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>

#include "tests/unit/FixtureFile.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

const std::string kSignature = "\x89PNG\r\n\x1A\n";

std::string Big32(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A chunk that claims `claimed` data bytes and holds `data` (the CRC is not checked here).
std::string Chunk(const std::string& type, const std::string& data, uint32_t claimed) {
    return Big32(claimed) + type + data + "CRC!";
}
std::string Chunk(const std::string& type, const std::string& data) {
    return Chunk(type, data, static_cast<uint32_t>(data.size()));
}

const std::string kHeader = Chunk("IHDR", std::string("\0\0\0\x0D\0\0\0\x0B\x08\x06\0\0\0", 13));

bool PastTheEnd(const std::string& file) {
    return HasPngChunkPastTheEnd(reinterpret_cast<const uint8_t*>(file.data()), file.size());
}

TEST(PngChunkLengths, EveryChunkBeforeTheEndMustFit) {
    struct Case {
        const char* what;
        std::string file;
        bool pastTheEnd;
    };
    const Case cases[] = {
        {"chunks that fit", kSignature + kHeader + Chunk("IDAT", "xyz") + Chunk("IEND", ""), false},
        {"data claiming a gigabyte", kSignature + kHeader + Chunk("IDAT", "xyz", 1u << 30), true},
        {"one byte more than there is", kSignature + kHeader + Chunk("IDAT", "xyz", 4), true},
        {"no room for the CRC", kSignature + kHeader + Big32(3) + "IDATxyz", true},
        {"an ancillary chunk too", kSignature + kHeader + Chunk("tEXt", "a", 0x7FFFFFFF), true},
        {"the end chunk may claim anything", kSignature + kHeader + Chunk("IEND", "", 0xFFFFFFFF), false},
        {"nothing after the end chunk is read",
         kSignature + kHeader + Chunk("IEND", "") + Chunk("IDAT", "", 1u << 30), false},
        {"a file cut inside a chunk header", kSignature + kHeader + Big32(1u << 30) + "ID", false},
        {"not a PNG", "GIF89a" + Chunk("IDAT", "", 1u << 30), false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PastTheEnd(c.file), c.pastTheEnd) << c.what;
    EXPECT_FALSE(PastTheEnd(ReadFixture("images/pattern-13x11.png")));
    EXPECT_FALSE(PastTheEnd(ReadFixture("images/pattern-13x11-adam7.png")));
}

// Found by fuzz_image: a 1 KiB PNG whose data chunk claims 1.6 GB, for which the decoder
// would have asked for 2 GiB before finding the data missing.
TEST(PngChunkLengths, AChunkPastTheEndMakesTheImageMissing) {
    const std::string file = ReadFixture("images/chunk-past-the-end.png");
    EXPECT_TRUE(PastTheEnd(file));
    ImageBitmap bitmap;
    bool hasAlpha = true;
    EXPECT_FALSE(
        DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0, bitmap, hasAlpha));
    EXPECT_TRUE(bitmap.IsEmpty());
}

// A real 1 x 1 PNG whose image data inflates to its one row followed by `extra` zero bytes:
// the pixel and then data no pixel needs. Chunks carry their true CRCs.
std::string OnePixelPngInflatingTo(size_t extra) {
    std::string raw(5 + extra, '\0');
    raw[1] = '\x40';  // filter 0, then one RGBA pixel
    raw[4] = '\xFF';
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    const auto chunk = [](const std::string& type, const std::string& data) {
        const std::string typed = type + data;
        const uLong crc =
            crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return Big32(static_cast<uint32_t>(data.size())) + typed + Big32(static_cast<uint32_t>(crc));
    };
    return kSignature + chunk("IHDR", std::string("\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 13)) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

bool Decodes(const std::string& file) {
    ImageBitmap bitmap;
    bool hasAlpha = false;
    return DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0, bitmap, hasAlpha);
}

// A few kilobytes of zeros can stand for gigabytes of image data: the decoder would inflate
// all of it, for a picture of one pixel. Data past what the declared pixels can need, with
// room to spare, makes the image missing; the bound is on what is inflated, so it holds
// however well the data packs.
TEST(PngChunkLengths, ImageDataBeyondWhatThePixelsNeedMakesTheImageMissing) {
    EXPECT_TRUE(Decodes(OnePixelPngInflatingTo(0)));
    EXPECT_TRUE(Decodes(OnePixelPngInflatingTo(256 << 10))) << "slack within the bound is tolerated";
    const std::string bomb = OnePixelPngInflatingTo(size_t{64} << 20);
    EXPECT_LT(bomb.size(), 100'000u);
    EXPECT_FALSE(Decodes(bomb));
}

TEST(PngChunkLengths, DataLengthAddsUpTheImageDataChunks) {
    const std::string twoChunks = kSignature + kHeader + Chunk("IDAT", "xyz") + Chunk("tEXt", "abcd") +
                                  Chunk("IDAT", "uv") + Chunk("IEND", "");
    const auto length = [](const std::string& file) {
        return PngDataLength(reinterpret_cast<const uint8_t*>(file.data()), file.size());
    };
    EXPECT_EQ(length(twoChunks), 5u);
    EXPECT_EQ(length(kSignature + kHeader + Chunk("IEND", "") + Chunk("IDAT", "xyz")), 0u) << "after the end";
    EXPECT_EQ(length("GIF89a" + Chunk("IDAT", "xyz")), 0u);
}

}  // namespace
