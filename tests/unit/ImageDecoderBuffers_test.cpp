#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/FixtureFile.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

// Leaves freed blocks of many sizes, all filled with one byte, where the next allocations
// are likely to be served from.
void LeaveHeapFilledWith(unsigned char fill) {
    std::vector<std::unique_ptr<unsigned char[]>> blocks;
    for (size_t size = 8; size <= 64 * 1024; size += size / 4 + 8) {
        for (int copies = 0; copies < 16; ++copies) {
            blocks.push_back(std::make_unique<unsigned char[]>(size));
            std::memset(blocks.back().get(), fill, size);
        }
    }
}

// Leaves the stack below the caller filled with one byte, where the decoder's locals will lie.
[[gnu::noinline]] void LeaveStackFilledWith(unsigned char fill) {
    volatile unsigned char area[64 * 1024];
    for (unsigned char& byte : const_cast<unsigned char(&)[64 * 1024]>(area)) byte = fill;
}

std::vector<uint32_t> DecodedPixels(const std::string& file) {
    ImageBitmap bitmap;
    bool hasAlpha = false;
    EXPECT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0, bitmap, hasAlpha));
    return std::vector<uint32_t>(bitmap.Bits(), bitmap.Bits() + bitmap.Width() * bitmap.Height());
}

// Found by fuzz_image: a JPEG whose scan data stops short still decodes, but the blocks no
// scan reached were taken from the decoder's buffers as the heap left them. The picture
// must be the same whatever the heap held before. Also found by it: a progressive scan with
// no data at all, where the decoder's bit reader runs dry at once (under the sanitizers, the
// decoder's harmless oversized shift of a zero there is not counted; see toolkit/core).
TEST(ImageDecoderBuffers, ADamagedFileDecodesTheSameWhateverTheHeapHeld) {
    for (const char* fixture : {"images/short-scan.jpg", "images/empty-progressive-scan.jpg"}) {
        SCOPED_TRACE(fixture);
        const std::string file = ReadFixture(fixture);
        LeaveHeapFilledWith(0x00);
        const std::vector<uint32_t> overZeros = DecodedPixels(file);
        LeaveHeapFilledWith(0xA5);
        const std::vector<uint32_t> overPattern = DecodedPixels(file);
        ASSERT_EQ(overZeros.size(), 13u * 11u);
        EXPECT_EQ(overZeros, overPattern);
    }
}

// Found by fuzz_image: a BMP's pixels may name palette entries the file does not give. The
// decoder keeps its palette on the stack, so such pixels showed whatever lay there; they are
// opaque black instead.
TEST(ImageDecoderBuffers, PaletteEntriesTheFileDoesNotGiveAreBlack) {
    std::string bmp = "BM";
    const auto put32 = [&bmp](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) bmp += static_cast<char>(value >> shift);
    };
    const auto put16 = [&bmp](uint16_t value) {
        bmp += static_cast<char>(value);
        bmp += static_cast<char>(value >> 8);
    };
    put32(66);  // file size
    put32(0);
    put32(62);  // pixels start behind the two palette entries
    put32(40);  // BITMAPINFOHEADER
    put32(2);   // 2 x 1 pixels
    put32(1);
    put16(1);
    put16(8);                                                           // one palette index a pixel
    for (int field = 0; field < 6; ++field) put32(field == 4 ? 2 : 0);  // 2 colours used
    bmp += std::string("\x28\x32\x3C\0\x0A\x14\x1E\0", 8);              // blue, green, red, 0
    bmp += std::string("\x00\xC8\0\0", 4);                              // entry 0, entry 200
    for (unsigned char fill : {0x00, 0xA5}) {
        LeaveStackFilledWith(fill);
        EXPECT_EQ(DecodedPixels(bmp), (std::vector<uint32_t>{0xFF3C3228, 0xFF000000}))
            << "over " << int{fill};
    }
}

}  // namespace
