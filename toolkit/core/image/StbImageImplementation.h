#pragma once
// stb_image's implementation as the toolkit compiles it: only the formats the toolkit promises
// (no TGA, HDR or PNM), and nothing that reads files behind our back: bytes come from the skin
// package or from our own file reader. Include it in exactly one translation unit of a program;
// a program that needs a second, private copy defines STB_IMAGE_STATIC first.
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
// Images are decoded on the GUI thread only; its thread-local failure reason would bring the
// 32-bit build's emulated thread-local storage and its per-thread clean-up for nothing.
#define STBI_NO_THREAD_LOCALS
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
