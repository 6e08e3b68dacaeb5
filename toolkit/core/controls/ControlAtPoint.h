#pragma once

#include "toolkit/core/controls/Geometry.h"

class CControlUI;

// The topmost visible control of the tree under point: children are found before their
// parents and later siblings before earlier ones. A child counts only where it lies inside
// its parent, as it is painted clipped to it. Null when the point misses the root.
CControlUI* FindControlAtPoint(CControlUI* root, POINT point);
