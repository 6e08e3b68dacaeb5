#include "tools/kit/PngFile.h"

#include <cstdint>
#include <vector>

#include "tools/kit/FileReplacement.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/StraightAlpha.h"

// The one translation unit of the kit that holds stb_image_write; it writes to memory only.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kRgbaChannels = 4;

constexpr fs::perms kPictureMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// Appending keeps the result right whether the encoder delivers its output in one piece or
// several; context is EncodePng's string.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string EncodePng(const Surface& surface) {
    if (surface.IsEmpty())
        throw KitFailure{kExitBadInput, "there is nothing to draw: the client area is empty"};
    // Widened before multiplying, since 30000 x 30000 x 4 would overflow an int.
    std::vector<uint8_t> rgba(static_cast<std::size_t>(surface.width) *
                              static_cast<std::size_t>(surface.height) * kRgbaChannels);
    uint8_t* out = rgba.data();
    for (int y = 0; y < surface.height; ++y) {
        const uint32_t* row = surface.Row(y);
        for (int x = 0; x < surface.width; ++x, out += kRgbaChannels) {
            // A pixel 0x80402010 splits into alpha 128 and colours 64, 32, 16, written as 128, 64,
            // 32, 128.
            const uint32_t pixel = row[x];
            const uint32_t red = (pixel >> 16) & 0xFF;
            const uint32_t green = (pixel >> 8) & 0xFF;
            const uint32_t blue = pixel & 0xFF;
            const uint32_t alpha = pixel >> 24;
            // Handled apart because Unpremultiplied divides by alpha.
            if (alpha == 0) {
                out[0] = out[1] = out[2] = out[3] = 0;
                continue;
            }
            out[0] = Unpremultiplied(red, alpha);
            out[1] = Unpremultiplied(green, alpha);
            out[2] = Unpremultiplied(blue, alpha);
            out[3] = static_cast<uint8_t>(alpha);
        }
    }
    std::string png;
    if (!stbi_write_png_to_func(AppendBytes, &png, surface.width, surface.height, kRgbaChannels, rgba.data(),
                                surface.width * kRgbaChannels)) {
        throw KitFailure{kExitBadInput, "cannot encode a PNG of " + std::to_string(surface.width) + "x" +
                                            std::to_string(surface.height) + " pixels"};
    }
    return png;
}

void WritePngFile(const fs::path& path, const Surface& surface) {
    ReplaceFileContents(path, EncodePng(surface), FileMode{kPictureMode});
}
