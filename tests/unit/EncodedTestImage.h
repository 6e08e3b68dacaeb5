#pragma once

// Image files made on the fly for tests, with stb_image_write. Each test file that includes
// this gets its own private copy of the writer, so no two can clash at link time.

#include <cstdint>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-variable"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Pixels as an image file holds them: red, green, blue, alpha bytes, rows top-down.
struct RgbaPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    RgbaPixels(int w, int h)
        : width(w), height(h), bytes(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        uint8_t* p =
            &bytes[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = a;
    }
    // Sets a pixel from 0xAARRGGBB.
    void Set(int x, int y, uint32_t argb) {
        Set(x, y, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24));
    }
    void Fill(uint32_t argb) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) Set(x, y, argb);
    }
};

enum class TestImageFormat { Png, Bmp, Tga, Jpeg };

inline void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

inline std::vector<uint8_t> EncodeTestImage(const RgbaPixels& pixels,
                                            TestImageFormat format = TestImageFormat::Png) {
    std::vector<uint8_t> file;
    const int w = pixels.width;
    const int h = pixels.height;
    const void* data = pixels.bytes.data();
    switch (format) {
        case TestImageFormat::Png:
            stbi_write_png_to_func(AppendBytes, &file, w, h, 4, data, w * 4);
            break;
        case TestImageFormat::Bmp:
            stbi_write_bmp_to_func(AppendBytes, &file, w, h, 4, data);
            break;
        case TestImageFormat::Tga:
            stbi_write_tga_to_func(AppendBytes, &file, w, h, 4, data);
            break;
        case TestImageFormat::Jpeg:
            stbi_write_jpg_to_func(AppendBytes, &file, w, h, 4, data, 100);
            break;
    }
    return file;
}

// A one-colour image file.
inline std::vector<uint8_t> EncodeSolidImage(int width, int height, uint32_t argb) {
    RgbaPixels pixels(width, height);
    pixels.Fill(argb);
    return EncodeTestImage(pixels);
}
