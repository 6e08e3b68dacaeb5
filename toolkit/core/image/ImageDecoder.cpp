#include "toolkit/core/image/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/JpegHuffmanTables.h"
#include "toolkit/core/image/PngChunkLengths.h"
#include "toolkit/core/image/PngTrueColourDecoder.h"
#include "toolkit/core/image/PremultipliedRows.h"

namespace {

// The decoder fills its buffers from the file, but a damaged file can leave parts of them
// unwritten (a JPEG whose scans stop short, for one), and those parts come out as pixels:
// whatever the heap held before, different from one load to the next. Buffers that start
// zeroed make such a picture the same every time, with nothing of our memory in it. (What
// it grows with realloc, it reads only where it has written.)
//
// No buffer may grow past what the picture being decoded can need (LargestDecoderBuffer):
// the decoder itself would inflate whatever the data holds. Images are decoded on the GUI
// thread only, so the bound is a plain variable: thread-local storage costs the 32-bit build
// its emulation and per-thread clean-up.
size_t g_largestBuffer = SIZE_MAX;

void* ZeroedAllocation(size_t size) {
    if (size > g_largestBuffer) return nullptr;
    return std::calloc(1, size);
}

void* BoundedReallocation(void* block, size_t size) {
    if (size > g_largestBuffer) return nullptr;
    return std::realloc(block, size);
}

// The most any one buffer of the decoder may take for a picture of this many pixels.
size_t DecoderBufferLimit(int64_t pixelCount) {
    return static_cast<size_t>(std::min<int64_t>(LargestDecoderBuffer(pixelCount), SIZE_MAX / 2));
}

// Bounds the decoder's buffers for the length of one decode.
class DecoderBufferBound {
public:
    explicit DecoderBufferBound(int64_t pixelCount) { g_largestBuffer = DecoderBufferLimit(pixelCount); }
    ~DecoderBufferBound() { g_largestBuffer = SIZE_MAX; }
    DecoderBufferBound(const DecoderBufferBound&) = delete;
    DecoderBufferBound& operator=(const DecoderBufferBound&) = delete;
};

}  // namespace

#define STBI_MALLOC(size) ZeroedAllocation(size)
#define STBI_REALLOC(block, size) BoundedReallocation(block, size)
#define STBI_FREE(block) std::free(block)

// The one translation unit that holds stb_image.
#include "toolkit/core/image/StbImageImplementation.h"

namespace {

constexpr int kRgbaChannels = 4;

enum class PngRoute { QuickWhereItIsCertain, GeneralDecoderOnly };

bool Decode(const uint8_t* bytes, size_t length, uint32_t mask, ImageBitmap& bitmap, bool& hasAlpha,
            uint64_t largestBitmapBytes, PngRoute route) {
    bitmap = ImageBitmap();
    hasAlpha = false;
    if (!bytes || length == 0 || length > static_cast<size_t>(INT_MAX)) return false;
    const int byteCount = static_cast<int>(length);
    // Files the decoder must not be handed at all (each check says why); they are corrupt,
    // so they are missing like any other undecodable image.
    if (HasOverfullJpegHuffmanTable(bytes, length) || HasPngChunkPastTheEnd(bytes, length)) return false;

    // The header alone says how big the picture is; a lying or hostile one is turned away
    // before the decoder allocates anything for it.
    int width = 0;
    int height = 0;
    int channelsInFile = 0;
    if (!stbi_info_from_memory(bytes, byteCount, &width, &height, &channelsInFile)) return false;
    if (!IsImageSizeAccepted(width, height)) return false;
    const int64_t pixelCount = int64_t{width} * height;
    if (largestBitmapBytes / 4 < static_cast<uint64_t>(pixelCount)) return false;
    // Compressed data beyond what the declared pixels can need is refused before anything
    // is inflated.
    if (PngDataLength(bytes, length) > static_cast<uint64_t>(LargestDecoderBuffer(pixelCount))) return false;

    // The skin's own pictures take the quick way; every other file, and any the quick way is
    // not certain of, goes to stb_image as before.
    if (route == PngRoute::QuickWhereItIsCertain &&
        DecodeTrueColourPng(bytes, length, mask, bitmap, hasAlpha, DecoderBufferLimit(pixelCount)) ==
            TrueColourPngResult::Decoded)
        return true;

    stbi_uc* rgba = nullptr;
    {
        const DecoderBufferBound bound(pixelCount);
        rgba = stbi_load_from_memory(bytes, byteCount, &width, &height, &channelsInFile, kRgbaChannels);
    }
    if (!rgba) return false;
    if (!IsImageSizeAccepted(width, height)) {
        stbi_image_free(rgba);
        return false;
    }

    // stb_image's buffer holds four bytes a pixel, exactly the size of the bitmap, so the
    // bitmap keeps it instead of copying a possibly large picture a second time.
    uint32_t* words = reinterpret_cast<uint32_t*>(rgba);
    hasAlpha =
        PremultiplyRgbaRow(rgba, words, static_cast<size_t>(width) * static_cast<size_t>(height), mask);
    bitmap = ImageBitmap(
        words, width, height, [rgba] { stbi_image_free(rgba); }, nullptr);
    return true;
}

}  // namespace

bool DecodeImage(const uint8_t* bytes, size_t length, uint32_t mask, ImageBitmap& bitmap, bool& hasAlpha,
                 uint64_t largestBitmapBytes) {
    return Decode(bytes, length, mask, bitmap, hasAlpha, largestBitmapBytes, PngRoute::QuickWhereItIsCertain);
}

bool DecodeImageWithGeneralDecoderOnly(const uint8_t* bytes, size_t length, uint32_t mask,
                                       ImageBitmap& bitmap, bool& hasAlpha) {
    return Decode(bytes, length, mask, bitmap, hasAlpha, UINT64_MAX, PngRoute::GeneralDecoderOnly);
}
