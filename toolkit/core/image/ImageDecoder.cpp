#include "toolkit/core/image/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/JpegHuffmanTables.h"
#include "toolkit/core/image/PngChunkLengths.h"

namespace {

// The decoder fills its buffers from the file, but a damaged file can leave parts of them
// unwritten (a JPEG whose scans stop short, for one), and those parts come out as pixels:
// whatever the heap held before, different from one load to the next. Buffers that start
// zeroed make such a picture the same every time, with nothing of our memory in it. (What
// it grows with realloc, it reads only where it has written.)
//
// No buffer may grow past what the picture being decoded can need (LargestDecoderBuffer):
// the decoder itself would inflate whatever the data holds.
thread_local size_t t_largestBuffer = SIZE_MAX;

void* ZeroedAllocation(size_t size) {
    if (size > t_largestBuffer) return nullptr;
    return std::calloc(1, size);
}

void* BoundedReallocation(void* block, size_t size) {
    if (size > t_largestBuffer) return nullptr;
    return std::realloc(block, size);
}

// Bounds the decoder's buffers for the length of one decode.
class DecoderBufferBound {
public:
    explicit DecoderBufferBound(int64_t pixelCount) {
        t_largestBuffer =
            static_cast<size_t>(std::min<int64_t>(LargestDecoderBuffer(pixelCount), SIZE_MAX / 2));
    }
    ~DecoderBufferBound() { t_largestBuffer = SIZE_MAX; }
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
constexpr uint32_t kOpaqueAlpha = 255;

// RGBA bytes as stb_image hands them out become 0xAARRGGBB words in place: a pixel of alpha
// 255 keeps its colour, any other has each channel times alpha / 255, truncated. Then a pixel
// equal to the mask becomes fully transparent. Returns whether the image needs blending.
bool PremultiplyAndMask(uint8_t* rgba, uint32_t* words, size_t pixelCount, uint32_t mask) {
    bool hasAlpha = false;
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* p = rgba + i * kRgbaChannels;
        uint32_t red = p[0];
        uint32_t green = p[1];
        uint32_t blue = p[2];
        const uint32_t alpha = p[3];
        if (alpha != kOpaqueAlpha) {
            red = red * alpha / 255;
            green = green * alpha / 255;
            blue = blue * alpha / 255;
            hasAlpha = true;
        }
        uint32_t word = (alpha << 24) | (red << 16) | (green << 8) | blue;
        if (word == mask) {
            word = 0;
            hasAlpha = true;
        }
        // The word replaces exactly the four bytes it was made from, so writing in place
        // never overtakes the reading.
        words[i] = word;
    }
    return hasAlpha;
}

}  // namespace

bool DecodeImage(const uint8_t* bytes, size_t length, uint32_t mask, ImageBitmap& bitmap, bool& hasAlpha,
                 uint64_t largestBitmapBytes) {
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
        PremultiplyAndMask(rgba, words, static_cast<size_t>(width) * static_cast<size_t>(height), mask);
    bitmap = ImageBitmap(
        words, width, height, [rgba] { stbi_image_free(rgba); }, nullptr);
    return true;
}
