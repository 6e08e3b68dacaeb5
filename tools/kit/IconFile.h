#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "toolkit/core/image/ImageCache.h"
#include "tools/kit/IconImage.h"

// The picture of a Windows icon file (.ico) as premultiplied pixels, read without Windows:
// the entry the system would pick for an icon of `wanted` pixels (an entry of exactly that
// size, else the smallest larger one, else the largest; the deepest colour among equals),
// decoded from its PNG or from its DIB (1, 4 and 8 bits with a palette, 24 and 32 bits; a
// 32-bit DIB whose alpha is all 0 takes its transparency from the AND mask, as the system
// does, and every other depth always does). Fails with a KitFailure (exit 2) saying what is
// wrong with the file.
ImageBitmap ReadIconFile(const std::filesystem::path& path, int wanted);

// Every picture of the icon file whose bytes are given, each decoded as ReadIconFile decodes
// the one it picks (so that any picture the system may pick for some size is known to be
// sound), with its directory entry's fields as the file stores them. Fails as ReadIconFile
// does, naming `path`.
std::vector<IconImage> ReadIconFileImages(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
