#include "tests/fuzz/ClaimedPictureSize.h"

#include <climits>

#include "toolkit/core/image/JpegHuffmanTables.h"

// Static, so this copy stays apart from the decoder's; the same formats as the decoder's.
#define STB_IMAGE_STATIC
#include "toolkit/core/image/StbImageImplementation.h"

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
