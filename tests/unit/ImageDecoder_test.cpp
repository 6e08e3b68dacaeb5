/*
 * Tests decoding of image files into 32-bit ARGB bitmaps with premultiplied alpha. Small pictures
 * are encoded in memory, decoded, and compared word by word; two tables cover premultiplication
 * and the colour mask, which is applied after it. Fixture files check that interlaced and plain
 * PNGs give the same pixels, and a hand-built PNG checks the pixel-count limit. Failure cases
 * check that a refused file leaves the bitmap empty and the alpha flag false, whatever they held
 * before.
 */
#include "toolkit/core/image/ImageDecoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/unit/EncodedTestImage.h"
#include "tests/unit/FixtureFile.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

bool Decode(const std::vector<uint8_t>& file, uint32_t mask, ImageBitmap& bitmap, bool& hasAlpha) {
    return DecodeImage(file.data(), file.size(), mask, bitmap, hasAlpha);
}

struct PremultiplyCase {
    const char* what;
    uint32_t rgba;      // as stored: 0xRRGGBBAA
    uint32_t expected;  // the bitmap word, 0xAARRGGBB
    bool hasAlpha;
};

// Each colour channel becomes channel * alpha / 255 in integer arithmetic. For alpha 128 a full
// channel gives 255 * 128 / 255 = 128, or 0x80; for alpha 1 a channel of 200 gives 200 / 255,
// which truncates to 0.
const PremultiplyCase kPremultiplyCases[] = {
    {"opaque keeps its colour", 0x0A141EFF, 0xFF0A141E, false},
    {"opaque white", 0xFFFFFFFF, 0xFFFFFFFF, false},
    {"alpha 254 scales", 0xFF00FFFE, 0xFEFE00FE, true},
    {"alpha 128 halves, truncated", 0xFFFFFF80, 0x80808080, true},
    {"truncation, not rounding", 0x644D03C8, 0xC84E3C02, true},  // 78.4, 60.4, 2.35
    {"alpha 1 leaves nothing of the colour", 0xC8643201, 0x01000000, true},
    {"alpha 0 is all zero", 0xFFFFFF00, 0x00000000, true},
};

void PrintTo(const PremultiplyCase& c, std::ostream* os) {
    *os << c.what;
}

class PremultiplyTest : public testing::TestWithParam<PremultiplyCase> {};

TEST_P(PremultiplyTest, OnePixel) {
    const PremultiplyCase& c = GetParam();
    RgbaPixels pixels(1, 1);
    // The table stores red in the top byte, so the channels are passed one by one; the single-word
    // form of Set used elsewhere takes alpha on top.
    pixels.Set(0, 0, c.rgba >> 24, (c.rgba >> 16) & 0xFF, (c.rgba >> 8) & 0xFF, c.rgba & 0xFF);
    ImageBitmap bitmap;
    // Starts as the opposite of the expected value, so a decoder that never writes the flag fails.
    bool hasAlpha = !c.hasAlpha;
    ASSERT_TRUE(Decode(EncodeTestImage(pixels), 0, bitmap, hasAlpha));
    ASSERT_EQ(bitmap.Width(), 1);
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.Bits()[0], c.expected);
    EXPECT_EQ(hasAlpha, c.hasAlpha);
}

INSTANTIATE_TEST_SUITE_P(Cases, PremultiplyTest, testing::ValuesIn(kPremultiplyCases));

struct MaskCase {
    const char* what;
    uint32_t pixel;  // 0xAARRGGBB as drawn into the file
    uint32_t mask;
    uint32_t expected;
    bool hasAlpha;
};

// The order of the two steps shows in the second and third rows: magenta with alpha 254 is
// premultiplied to 0xFEFE00FE first, so a mask of 0xFFFF00FF misses it and one of 0xFEFE00FE
// clears it. The comparison covers all 32 bits, alpha included.
const MaskCase kMaskCases[] = {
    {"opaque magenta vanishes", 0xFFFF00FF, 0xFFFF00FF, 0x00000000, true},
    {"magenta with alpha 254 stays: premultiplied it is another value", 0xFEFF00FF, 0xFFFF00FF, 0xFEFE00FE,
     true},
    {"the mask compares the premultiplied value", 0xFEFF00FF, 0xFEFE00FE, 0x00000000, true},
    {"a mask that matches nothing leaves an opaque image opaque", 0xFF123456, 0xFFFF00FF, 0xFF123456, false},
    {"the alpha byte is part of the compared value", 0xFFFF00FF, 0x00FF00FF, 0xFFFF00FF, false},
    {"mask 0 changes no opaque pixel", 0xFF000000, 0x00000000, 0xFF000000, false},
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.what;
}

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, Applies) {
    const MaskCase& c = GetParam();
    // The second pixel is opaque and unmatched, so has-alpha can only come from the first.
    RgbaPixels pixels(2, 1);
    pixels.Set(0, 0, c.pixel);
    pixels.Set(1, 0, 0xFF102030);
    ImageBitmap bitmap;
    bool hasAlpha = false;
    ASSERT_TRUE(Decode(EncodeTestImage(pixels), c.mask, bitmap, hasAlpha));
    EXPECT_EQ(bitmap.Bits()[0], c.expected);
    // The neighbour must come through unchanged, so the mask clears matching pixels and nothing
    // else.
    EXPECT_EQ(bitmap.Bits()[1], 0xFF102030u);
    EXPECT_EQ(hasAlpha, c.hasAlpha);
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskTest, testing::ValuesIn(kMaskCases));

// The committed pattern, premultiplied by hand, against both PNG files ImageMagick made of it.
TEST(DecodeImage, InterlacedAndPlainPngDecodeToTheSamePixels) {
    const std::string raw = ReadFixture("images/pattern-13x11.rgba");
    const std::string plain = ReadFixture("images/pattern-13x11.png");
    const std::string adam7 = ReadFixture("images/pattern-13x11-adam7.png");
    constexpr size_t kInterlaceByte = 8 + 8 + 12;  // signature, chunk head, IHDR fields before it
    // Without these two checks, a pair of plain files would pass the comparison and prove nothing
    // about interlacing.
    ASSERT_EQ(adam7[kInterlaceByte], 1) << "the fixture must really be interlaced";
    ASSERT_EQ(plain[kInterlaceByte], 0);
    ASSERT_EQ(raw.size(), 13u * 11u * 4u);

    std::vector<uint32_t> expected;
    for (size_t i = 0; i < raw.size(); i += 4) {
        // The cast to uint8_t comes first because char may be signed, and a byte such as 0xC8
        // would otherwise widen to a huge value.
        uint32_t r = static_cast<uint8_t>(raw[i]);
        uint32_t g = static_cast<uint8_t>(raw[i + 1]);
        uint32_t b = static_cast<uint8_t>(raw[i + 2]);
        const uint32_t a = static_cast<uint8_t>(raw[i + 3]);
        if (a != 255) {
            r = r * a / 255;
            g = g * a / 255;
            b = b * a / 255;
        }
        const uint32_t word = a << 24 | r << 16 | g << 8 | b;
        // The mask is applied here to the premultiplied word, in the same order as the decoder,
        // because the files below are decoded with this mask.
        expected.push_back(word == 0xFFFF00FF ? 0 : word);
    }

    for (const std::string* file : {&plain, &adam7}) {
        ImageBitmap bitmap;
        bool hasAlpha = false;
        ASSERT_TRUE(Decode(Bytes(*file), 0xFFFF00FF, bitmap, hasAlpha));
        ASSERT_EQ(bitmap.Width(), 13);
        ASSERT_EQ(bitmap.Height(), 11);
        EXPECT_TRUE(hasAlpha);
        EXPECT_EQ(std::vector<uint32_t>(bitmap.Bits(), bitmap.Bits() + expected.size()), expected)
            << (file == &adam7 ? "interlaced" : "plain");
    }
}

// Writes one PNG chunk: a big-endian length, a four-letter type, the data and a checksum. The
// length counts the data alone, while the checksum covers type and data but not the length, which
// is why those two are joined first. The type must have at least four characters.
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    const auto length = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(length >> shift));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    const uLong crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
}

// A complete, valid, all-black PNG of one bit per pixel: tiny in the file, width * height * 4
// bytes once decoded.
std::vector<uint8_t> MakeBlackBilevelPng(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(value >> shift));
    header.insert(header.end(), {1, 0, 0, 0, 0});  // bit depth 1, greyscale, no interlace
    AppendChunk(png, "IHDR", header);
    // The bits of a row are rounded up to whole bytes: width 16 gives 1 + 2 = 3 bytes, and width
    // 9000 gives 1 + 1125 = 1126.
    const size_t rowBytes = 1 + (width + 7) / 8;  // filter byte, then the bits
    // Zero serves both purposes: as a filter byte it means no filtering, and as pixel bits it
    // means black.
    const std::vector<uint8_t> raw(rowBytes * height, 0);
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    // packedSize is the buffer's capacity going in and the compressed length coming out, so the
    // buffer is trimmed to it afterwards.
    EXPECT_EQ(compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

TEST(DecodeImage, RefusesAPictureAboveTheLargestPixelCountFromItsHeader) {
    // The same kind of file decodes at a small size, so only the size can refuse the big one.
    ImageBitmap bitmap;
    bool hasAlpha = true;
    ASSERT_TRUE(Decode(MakeBlackBilevelPng(16, 9), 0, bitmap, hasAlpha));
    EXPECT_EQ(bitmap.Bits()[0], 0xFF000000u);
    EXPECT_FALSE(hasAlpha);

    const std::vector<uint8_t> huge = MakeBlackBilevelPng(9000, 9000);  // 81 million pixels
    // The raw rows come to about 10 million bytes but compress to under 64 KiB, so the file's
    // length gives no hint of the 324 million bytes its pixels would take.
    ASSERT_LT(huge.size(), 64u * 1024u);
    EXPECT_FALSE(Decode(huge, 0, bitmap, hasAlpha));
    // The bitmap still held the 16 by 9 picture before this call, so a refusal must clear it and
    // not just return false.
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_FALSE(hasAlpha);
}

struct SizeCase {
    int64_t width;
    int64_t height;
    bool accepted;
};

TEST(DecodeImage, SizeRule) {
    // The limit is on the product, 64,000,000 pixels, and not on either side, so a picture one row
    // high may be 64 million wide. Both sides must also be positive by themselves: -1 times -1 is
    // 1, which the product alone would accept.
    const SizeCase cases[] = {
        {1, 1, true},
        {8000, 8000, true},  // exactly the limit
        {8000, 8001, false},
        {64'000'000, 1, true},
        {1, 64'000'001, false},
        {0, 10, false},
        {10, 0, false},
        {-1, -1, false},
        {int64_t{1} << 31, int64_t{1} << 31, false},  // the product would not fit 32 bits
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(IsImageSizeAccepted(c.width, c.height), c.accepted) << c.width << " x " << c.height;
    }
}

struct FormatCase {
    const char* what;
    TestImageFormat format;
    bool accepted;
};

TEST(DecodeImage, ReadsTheToolkitsFormatsOnly) {
    RgbaPixels pixels(4, 3);
    pixels.Fill(0xFF808080);
    const FormatCase cases[] = {
        {"PNG", TestImageFormat::Png, true},
        {"BMP", TestImageFormat::Bmp, true},
        {"baseline JPEG", TestImageFormat::Jpeg, true},
        {"TGA is not among them", TestImageFormat::Tga, false},
    };
    for (const FormatCase& c : cases) {
        ImageBitmap bitmap;
        bool hasAlpha = false;
        // Only success and size are compared, since JPEG is lossy and need not give back the exact
        // grey.
        EXPECT_EQ(Decode(EncodeTestImage(pixels, c.format), 0, bitmap, hasAlpha), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(bitmap.Width(), 4) << c.what;
            EXPECT_EQ(bitmap.Height(), 3) << c.what;
        }
    }
}

TEST(DecodeImage, UndecodableBytesLeaveNoImage) {
    std::vector<uint8_t> truncated = EncodeSolidImage(8, 8, 0xFF00FF00);
    // Half the file keeps a valid start, so the decoder gets past the signature and fails later
    // than it does on plain text.
    truncated.resize(truncated.size() / 2);
    const std::vector<uint8_t> inputs[] = {
        {},
        Bytes("not an image at all"),
        truncated,
    };
    for (const std::vector<uint8_t>& input : inputs) {
        // Bitmap and flag start out filled, so the checks below show that a failed decode resets
        // both.
        ImageBitmap bitmap(std::vector<uint32_t>{1, 2, 3, 4}, 2, 2);
        bool hasAlpha = true;
        EXPECT_FALSE(Decode(input, 0, bitmap, hasAlpha)) << input.size() << " bytes";
        EXPECT_TRUE(bitmap.IsEmpty());
        EXPECT_FALSE(hasAlpha);
    }
    ImageBitmap bitmap;
    bool hasAlpha = false;
    // A null pointer with a length that is not zero must be refused without being read.
    EXPECT_FALSE(DecodeImage(nullptr, 10, 0, bitmap, hasAlpha));
}

}  // namespace
