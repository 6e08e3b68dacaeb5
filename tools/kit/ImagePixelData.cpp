#include "tools/kit/ImagePixelData.h"

#include <algorithm>
#include <climits>
#include <cstring>

// A private copy of the decoder, with the formats of the launcher's, read through callbacks
// so that a read past the end can be seen.
#define STB_IMAGE_STATIC
#include "toolkit/core/image/StbImageImplementation.h"

namespace {

struct BoundedReader {
    const std::uint8_t* bytes;
    std::size_t length;
    std::size_t at = 0;
    bool readPastTheEnd = false;
};

// Past the end the decoder is handed zeros, a whole buffer at a time, as it reads zeros past
// the end of memory: the same picture, without a call for every missing byte.
int Read(void* user, char* buffer, int size) {
    BoundedReader& reader = *static_cast<BoundedReader*>(user);
    if (size <= 0) return 0;
    const std::size_t wanted = static_cast<std::size_t>(size);
    if (reader.at >= reader.length) {
        reader.readPastTheEnd = true;
        std::memset(buffer, 0, wanted);
        return size;
    }
    const std::size_t count = std::min(wanted, reader.length - reader.at);
    std::memcpy(buffer, reader.bytes + reader.at, count);
    reader.at += count;
    return static_cast<int>(count);
}

// A negative count steps back (the decoder's "unget").
void Skip(void* user, int count) {
    BoundedReader& reader = *static_cast<BoundedReader*>(user);
    if (count < 0) {
        const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(count));
        reader.at = back > reader.at ? 0 : reader.at - back;
        return;
    }
    reader.at = std::min(reader.length, reader.at + static_cast<std::size_t>(count));
}

int AtTheEnd(void* user) {
    const BoundedReader& reader = *static_cast<const BoundedReader*>(user);
    return reader.at >= reader.length ? 1 : 0;
}

constexpr int kRgbaChannels = 4;

}  // namespace

bool ImageDataEndsBeforeItsPixels(const std::uint8_t* bytes, std::size_t length) {
    if (!bytes || length == 0 || length > static_cast<std::size_t>(INT_MAX)) return false;
    BoundedReader reader{bytes, length};
    const stbi_io_callbacks callbacks{Read, Skip, AtTheEnd};
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_callbacks(&callbacks, &reader, &width, &height, &channels, kRgbaChannels);
    stbi_image_free(pixels);
    return reader.readPastTheEnd;
}
