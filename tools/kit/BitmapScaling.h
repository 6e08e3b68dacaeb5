#pragma once

#include "toolkit/core/image/ImageCache.h"

// The bitmap resampled to width x height by area averaging: each new pixel is the mean of the
// old pixels it covers, weighted by how much of each it covers. Done on premultiplied pixels,
// so transparent pixels lend no colour to their neighbours, which is how an icon shrinks to
// its small size without a dark fringe. Enlarging repeats pixels.
ImageBitmap ScaleByArea(const ImageBitmap& source, int width, int height);
