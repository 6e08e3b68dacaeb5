#pragma once

#include <vector>

#include "toolkit/core/image/ImageCache.h"
#include "tools/kit/IconImage.h"

// The sizes, in pixels, of the pictures an icon made from one picture holds: the system's
// small and large icon (16, 32), the large icon at 150 % (48), and the one Explorer shows
// largest (256).
inline constexpr int kIconPictureSizes[] = {16, 32, 48, 256};

// An icon made from one square picture (premultiplied, as the decoder gives it), scaled to each
// of kIconPictureSizes by area: 32-bit pictures, the three small ones as DIBs with an AND mask
// set where they are fully transparent, the largest as a PNG, as the system's own icons store
// that size.
std::vector<IconImage> IconImagesFromPicture(const ImageBitmap& picture);
