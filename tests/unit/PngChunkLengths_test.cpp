#include "toolkit/core/image/PngChunkLengths.h"

#include <gtest/gtest.h>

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

}  // namespace
