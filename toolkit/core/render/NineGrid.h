#pragma once

#include "toolkit/core/controls/Geometry.h"

// The cutting of a nine-grid: the source part and the destination rectangle are cut by the
// same four border widths. The corners keep their pixel size, the top and bottom bands
// stretch horizontally, the left and right bands vertically, the middle both ways.
struct NineGridPiece {
    RECT source;
    RECT dest;
    bool middle;
};

struct NineGrid {
    NineGridPiece pieces[9];
    int count = 0;  // pieces with area on both sides, in rows top to bottom
};

// Borders below 0 count as 0, and a border wider than the source part is cut to it, so that
// no piece ever reaches outside the source part. Pieces with no width or height on either
// side are left out. Without borders the one piece is the whole source over the whole
// destination (and is not a "middle").
NineGrid CutNineGrid(const RECT& source, const RECT& dest, const RECT& corners);
