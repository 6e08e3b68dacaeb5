#pragma once

#include <cstdint>

#include "toolkit/core/controls/Geometry.h"

class CControlUI;

// Answers of the window hit test, with the values of the Windows HT* codes so the Win32
// side returns them from WM_NCHITTEST as they are.
enum class HitTestCode : int32_t {
    Client = 1,
    Caption = 2,
    Left = 10,
    Right = 11,
    Top = 12,
    TopLeft = 13,
    TopRight = 14,
    Bottom = 15,
    BottomLeft = 16,
    BottomRight = 17,
};

// What the hit test knows of a window: its client size (the client rectangle is (0, 0, cx,
// cy)), its resize borders and caption band as the layout gave them, and whether it is
// maximized.
struct HitTestFrame {
    SIZE client{0, 0};
    RECT sizeBox{0, 0, 0, 0};  // widths of the resize borders inside the client area
    RECT caption{0, 0, 0, 0};  // left/right: insets from the sides; top/bottom: from the top
    bool maximized = false;
};

// Controls of these classes ("ButtonUI", "OptionUI", "TextUI", any letter case) take their
// clicks even inside the caption band.
bool TakesClicksInCaption(const CControlUI& control);

// The hit test of a point in client coordinates, root being the window's control tree:
//   1. unless maximized, the resize borders: y < top, y > H - bottom, x < left, x > W - right,
//      all strict, so the right and bottom bands are one pixel narrower than their values;
//   2. inside the caption band (left <= x < W - right, top <= y < bottom), a point over a
//      control that is not a button drags the window;
//   3. everything else is client area.
HitTestCode HitTestWindow(const HitTestFrame& frame, POINT point, CControlUI* root);
