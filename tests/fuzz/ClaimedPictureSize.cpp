#include "ClaimedPictureSize.h"

#include <climits>

#include "JpegHuffmanTables.h"

// Static, so this copy stays apart from the decoder's; the same formats as the decoder's.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

std::optional<int64_t> ClaimedPixelCount(const uint8_t* bytes, size_t length) {
    // The header reader itself would overrun its tables on these; the decoder refuses them.
    if (length > INT_MAX || HasOverfullJpegHuffmanTable(bytes, length)) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(length), &width, &height, &channels))
        return std::nullopt;
    return int64_t{width} * height;
}
