#pragma once

#include <filesystem>
#include <string>

#include "toolkit/core/render/Surface.h"

// The surface (premultiplied BGRA) as an 8-bit RGBA PNG with straight alpha: each colour
// channel times 255 / alpha, rounded; a fully transparent pixel is written as 0, 0, 0, 0.
std::string EncodePng(const Surface& surface);

// Writes EncodePng's result to path as a whole (a temporary file renamed into place), so a
// failure leaves no file behind. Fails with a KitFailure naming the path.
void WritePngFile(const std::filesystem::path& path, const Surface& surface);
