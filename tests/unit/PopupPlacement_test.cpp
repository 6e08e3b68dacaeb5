/*
 * Runs PlacePopup over a table of requests and compares the window rectangle it returns, edge by
 * edge, with the one the row expects. Each row gives what was asked, the window to centre over and
 * the work area, while the frame and the least window size are the same for all rows. A page size
 * that is asked for grows by the frame, the default 1024 x 768 is already the whole window, and
 * the result is then kept inside the work area.
 */
#include "launcher/PopupPlacement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace {

// Wine's desktop of 1920 x 1080 with its taskbar: the work area the launcher's windows meet.
constexpr RECT kWorkArea = {0, 0, 1920, 1060};
// The game window restored, in the middle of the screen.
constexpr RECT kGameWindow = {317, 146, 1603, 914};
// Borders of 8 pixels and a caption of 23 above the top border.
constexpr RECT kFrame = {8, 31, 8, 8};
// The smallest resizable window with a caption that Windows 10 makes.
constexpr SIZE kLeastWindow = {136, 39};

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();

struct PlacementCase {
    const char* what;
    // Left, top, width and height in that order; an empty one was not asked for.
    PopupAsked asked;
    RECT anchor;
    RECT workArea;
    RECT placed;
};

// A 640 x 480 page becomes 640 + 8 + 8 = 656 by 480 + 31 + 8 = 519. Centred over (960, 530) that
// gives left 960 - 328 = 632 and top 530 - 259 = 271. In the last row the centre (-600, 400) gives
// left -1112 and top 16, which is then moved down to the work area's 40.
const PlacementCase kPlacementCases[] = {
    {"nothing asked: 1024 x 768 centred over the window that opened it",
     {},
     kGameWindow,
     kWorkArea,
     {448, 146, 1472, 914}},
    {"centred over a window smaller than itself (the login page's frame)",
     {},
     {618, 401, 1301, 819},
     kWorkArea,
     {447, 226, 1471, 994}},
    {"centred over a window at the screen's edge, then pushed back inside",
     {},
     {1500, 100, 1900, 400},
     kWorkArea,
     {896, 0, 1920, 768}},
    {"the page's size is the page's: the frame goes around it",
     {{}, {}, 640, 480},
     kGameWindow,
     kWorkArea,
     {632, 271, 1288, 790}},
    {"a position asked for, at the default size",
     {100, 50, {}, {}},
     kGameWindow,
     kWorkArea,
     {100, 50, 1124, 818}},
    {"everything asked for", {10, 20, 300, 200}, kGameWindow, kWorkArea, {10, 20, 326, 259}},
    {"asked to lie past the right and bottom edges",
     {1800, 1000, 400, 300},
     kGameWindow,
     kWorkArea,
     {1504, 721, 1920, 1060}},
    {"asked to lie before the left and top edges",
     {-500, -300, {}, {}},
     kGameWindow,
     kWorkArea,
     {0, 0, 1024, 768}},
    {"larger than the work area: shrunk to it",
     {{}, {}, 5000, 3000},
     kGameWindow,
     kWorkArea,
     {0, 0, 1920, 1060}},
    {"no size or less: the smallest page, in the smallest window",
     {{}, {}, 0, -40},
     kGameWindow,
     kWorkArea,
     {892, 461, 1028, 600}},
    {"the largest and smallest numbers a page can give",
     {kMost, kLeast, kMost, kLeast},
     kGameWindow,
     kWorkArea,
     {0, 0, 1920, 139}},
    {"a work area away from the origin (a monitor on the left, a taskbar at the top)",
     {},
     {-1000, 100, -200, 700},
     {-1280, 40, 0, 1064},
     {-1112, 40, -88, 808}},
};

// gtest calls this to name a failing row instead of dumping the struct's bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << c.what;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") - (" + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

class PopupPlacementTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(PopupPlacementTest, PlacesThePopupInsideTheWorkArea) {
    const PlacementCase& c = GetParam();
    const RECT placed = PlacePopup(c.asked, c.anchor, c.workArea, kFrame, kLeastWindow);
    EXPECT_TRUE(placed.left == c.placed.left && placed.top == c.placed.top &&
                placed.right == c.placed.right && placed.bottom == c.placed.bottom)
        << "placed at " << Describe(placed) << ", expected " << Describe(c.placed);
    // These hold for any input, so a row whose expected rectangle lies outside the work area fails
    // too.
    EXPECT_GE(placed.left, c.workArea.left);
    EXPECT_GE(placed.top, c.workArea.top);
    EXPECT_LE(placed.right, c.workArea.right);
    EXPECT_LE(placed.bottom, c.workArea.bottom);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupPlacementTest, testing::ValuesIn(kPlacementCases));

}  // namespace
