#pragma once

#include <optional>
#include <string>

#include "toolkit/core/image/ImageCache.h"

// A picture file decoded by the toolkit's own decoder, as the launcher decodes its skin:
// pixels 0xAARRGGBB, premultiplied. Nothing, and the reason in whyNot, when the file cannot
// be read or decoded.
std::optional<ImageBitmap> DecodePictureFile(const std::wstring& path, std::wstring& whyNot);
