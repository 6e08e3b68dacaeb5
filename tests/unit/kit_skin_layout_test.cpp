// `microclient-kit skin layout` and `skin hittest`: the game window's geometry and its hit
// test as an operator sees them through the kit, against the launcher's geometry table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/unit/KitProcess.h"

namespace {

using kit_test::RunKit;
using Rect = std::array<int, 4>;

// Gives no --skin, so the layout comes from the kit's default skin. The exit code is an EXPECT
// because GoogleTest's ASSERT macros cannot be used in a function that returns a value. After a
// failed run with no output, the parse throws and ends the test.
nlohmann::json Layout(const std::string& layout, const std::string& size) {
    const kit_test::KitResult result = RunKit({"skin", "layout", layout, "--size", size});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

// Returns a reference into the document passed in, so that document must outlive the result. The
// first control of that name wins.
const nlohmann::json& Named(const nlohmann::json& layout, const std::string& name) {
    for (const nlohmann::json& control : layout["controls"]) {
        if (control["name"] == name) return control;
    }
    ADD_FAILURE() << "no control " << name;
    // Static, so that the reference handed back after a miss still refers to a live object.
    static const nlohmann::json none = nlohmann::json::object();
    return none;
}

// The unnamed flexible spacer: the title bar's second child, right after the icon group.
const nlohmann::json& Spacer(const nlohmann::json& layout) {
    // The spacer has no name to search for, so it is found by position: the controls are listed
    // parent first and in layout order, which puts it straight after the title label, the last
    // control of the icon group. A control added between the two in the layout would be returned
    // instead.
    const nlohmann::json& controls = layout["controls"];
    for (size_t i = 0; i < controls.size(); ++i) {
        if (controls[i]["name"] == "titelLabel") return controls[i + 1];
    }
    ADD_FAILURE() << "no title label";
    return controls[0];
}

// The rectangle is left, top, right, bottom, with right and bottom just outside the control: the
// logo's 10, 9, 26, 25 is 16 x 16 pixels.
struct PlaceCase {
    const char* name;
    Rect rect;
};

TEST(KitSkinLayout, GameWindowAtItsRestoredSize) {
    // The size given is the area to lay out. The "size" checked next is the one the layout itself
    // names, 637 x 523, and does not follow the argument.
    const nlohmann::json layout = Layout("playGameWindow.xml", "1286x768");
    EXPECT_EQ(layout["window"],
              nlohmann::json::parse(R"({"size": [637, 523], "caption": [0, 0, 0, 98], "sizebox": [4, 4, 6, 6],
                                        "roundcorner": [5, 5], "bktrans": false})"));
    // Controls are listed from the root down, so the first one is the root and fills the whole
    // area.
    const nlohmann::json& root = layout["controls"][0];
    EXPECT_EQ(root["class"], "ContainerUI");
    EXPECT_EQ(root["depth"], 0);
    EXPECT_EQ(root["rect"].get<Rect>(), (Rect{0, 0, 1286, 768}));
    EXPECT_EQ(layout["controls"].size(), 23u) << "every control, hidden ones too";

    // The five visible buttons are 27 pixels wide and end at the right edge, so the first starts
    // at 1286 - 5 * 27 = 1151. The browser starts below the 32 pixel title bar and keeps 2 pixels
    // free on its other three sides: 1286 - 2 = 1284 and 768 - 2 = 766.
    const PlaceCase cases[] = {
        {"logo", {10, 9, 26, 25}},         {"titelLabel", {30, 0, 330, 32}},
        {"kefubtn", {1151, 0, 1178, 27}},  {"refreshbtn", {1178, 0, 1205, 27}},
        {"minbtn", {1205, 0, 1232, 27}},   {"restorebtn", {1232, 0, 1259, 27}},
        {"closebtn", {1259, 0, 1286, 27}}, {"WebBrowser", {2, 32, 1284, 766}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Named(layout, c.name)["rect"].get<Rect>(), c.rect);
        EXPECT_EQ(Named(layout, c.name)["visible"], true);
    }
    EXPECT_EQ(Spacer(layout)["rect"].get<Rect>(), (Rect{330, 0, 1151, 32})) << "821 pixels wide";
    // Hidden controls are listed but take no room, which is why restorebtn directly follows
    // minbtn.
    EXPECT_EQ(Named(layout, "maxbtn")["visible"], false);
    EXPECT_EQ(Named(layout, "closebtn")["class"], "ButtonUI");
    EXPECT_EQ(Named(layout, "closebtn")["depth"], 4);
    EXPECT_EQ(Named(layout, "titelLabel")["class"], "LabelUI");
    EXPECT_EQ(Named(layout, "WebBrowser")["class"], "WebBrowserUI");
}

TEST(KitSkinLayout, BelowAWidthOf465TheButtonGroupRunsPastTheRightEdge) {
    // The icon group ends at 330 and the buttons need 135 pixels, hence the 465. At 400 the spacer
    // shrinks to nothing and stops there, so the buttons start at 330 and the last one ends 65
    // pixels outside. The browser does not depend on them and still follows the window.
    const nlohmann::json layout = Layout("playGameWindow.xml", "400x300");
    EXPECT_EQ(Spacer(layout)["rect"].get<Rect>(), (Rect{330, 0, 330, 32})) << "no room left for the spacer";
    const PlaceCase cases[] = {
        {"kefubtn", {330, 0, 357, 27}},
        {"restorebtn", {411, 0, 438, 27}},
        {"closebtn", {438, 0, 465, 27}},
        {"WebBrowser", {2, 32, 398, 298}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Named(layout, c.name)["rect"].get<Rect>(), c.rect);
    }
}

TEST(KitSkinLayout, TheLoginLayoutAsReadBeforeTheLauncherPlacesItsButtons) {
    // The preview tests cover the same window after the buttons are placed. Here minbtn is still
    // the layout's 8 x 8 square in the corner and closebtn has no area at all.
    const nlohmann::json layout = Layout("login.xml", "1080x623");
    EXPECT_EQ(layout["window"]["bktrans"], true);
    EXPECT_EQ(layout["window"]["size"], nlohmann::json::parse("[0, 0]")) << "the login layout names no size";
    EXPECT_EQ(Named(layout, "minbtn")["rect"].get<Rect>(), (Rect{0, 0, 8, 8}));
    EXPECT_EQ(Named(layout, "minbtn")["float"], true);
    EXPECT_EQ(Named(layout, "closebtn")["rect"].get<Rect>(), (Rect{0, 0, 0, 0}));
}

TEST(KitSkinLayout, ALayoutFileByPathAndBadArguments) {
    const std::string fixtures = std::string(MC_FIXTURES_DIR) + "/kit/check-skin/";
    const kit_test::KitResult byPath =
        RunKit({"skin", "layout", fixtures + "playGameWindow.xml", "--size", "100x50"});
    EXPECT_EQ(byPath.exitCode, 0) << byPath.err;
    EXPECT_EQ(nlohmann::json::parse(byPath.out)["window"]["size"], nlohmann::json::parse("[100, 50]"));

    // The text in "mentions" has to appear on standard error, so that the operator learns which
    // argument or file was refused.
    struct Refusal {
        std::vector<std::string> args;
        int exitCode;
        const char* mentions;
    };
    // Exit code 2 stands for arguments that are malformed, out of range or name something that
    // cannot be found. Exit code 1 is kept for a layout that was found but does not parse.
    const Refusal refusals[] = {
        {{"skin", "layout", "playGameWindow.xml", "--size", "1286*768"}, 2, "WIDTHxHEIGHT"},
        {{"skin", "layout", "playGameWindow.xml", "--size", "99999x768"}, 2, "8192"},
        {{"skin", "layout", "nosuch.xml", "--size", "10x10"}, 2, "nosuch.xml"},
        {{"skin", "layout", fixtures + "loginWebWnd.xml", "--size", "10x10"}, 1, "Expected attribute value"},
        {{"skin", "layout", "login.xml", "--size", "10x10", "--skin", fixtures + "nowhere"}, 2, "nowhere"},
    };
    for (const Refusal& r : refusals) {
        // Reads the layout and the size by position, so each argument list must keep them at
        // indexes 2 and 4.
        SCOPED_TRACE(r.args[2] + " " + r.args[4]);
        const kit_test::KitResult result = RunKit(r.args);
        EXPECT_EQ(result.exitCode, r.exitCode);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(r.mentions), std::string::npos) << result.err;
    }
}

// Control names come from the layout: the JSON writer escapes C0 controls but would print
// DEL and the C1 controls (some terminals take U+009B for ESC [) as they are.
TEST(KitSkinLayout, ControlNamesCannotWorkOnTheTerminal) {
    const kit_test::ScratchFolder scratch;
    kit_test::WriteFile(
        scratch / "names.xml",
        "<Window><VerticalLayout name=\"a\x7f\xc2\x9b[2J\x1b]0;X\x07\xe4\xb8\xad\"/></Window>");
    const kit_test::KitResult result =
        RunKit({"skin", "layout", (scratch / "names.xml").string(), "--size", "10x10"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find(R"("name":"a\u007f\u009b[2J\u001b]0;X\u0007中")"), std::string::npos)
        << result.out;
    EXPECT_EQ(nlohmann::json::parse(result.out)["controls"][0]["name"], "a\x7f\xc2\x9b[2J\x1b]0;X\x07中")
        << "the escapes are JSON's own: the name reads back as it was";
}

// Coordinates are kept as text because they go onto a command line. The expected text includes the
// line break the kit prints.
struct HitCase {
    const char* what;
    std::vector<std::string> point;
    const char* expected;
};

std::string HitTest(const std::string& size, const std::vector<std::string>& point, bool maximized = false) {
    std::vector<std::string> args{"skin", "hittest", "playGameWindow.xml", "--size", size};
    if (maximized) args.push_back("--maximized");
    // Ends the options: without it a coordinate such as -1 could be taken for one. Options
    // therefore have to be added before this point.
    args.push_back("--");
    args.insert(args.end(), point.begin(), point.end());
    const kit_test::KitResult result = RunKit(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// The right band starts at 637 - 6 + 1 = 632 and the bottom band at 523 - 6 + 1 = 518. The caption
// covers rows 0 to 97. Resize bands win over the caption, as the corner at 0,0 shows, and buttons
// win over the caption: closebtn spans 610 to 637 here, so 623,13 is its middle.
TEST(KitSkinHitTest, TheGameWindowAtItsLayoutSize) {
    // Size box 4,4,6,6 in a 637 x 523 client area: the left and top bands are as wide as
    // their values, the right and bottom bands one pixel narrower.
    const HitCase cases[] = {
        {"left band's last column", {"3", "300"}, "HTLEFT\n"},
        {"first column past the left band", {"4", "300"}, "HTCLIENT\n"},
        {"last column before the right band", {"631", "300"}, "HTCLIENT\n"},
        {"right band's first column", {"632", "300"}, "HTRIGHT\n"},
        {"top band", {"300", "3"}, "HTTOP\n"},
        {"bottom band's first row", {"300", "518"}, "HTBOTTOM\n"},
        {"above the bottom band", {"300", "517"}, "HTCLIENT\n"},
        {"top-left corner", {"0", "0"}, "HTTOPLEFT\n"},
        {"top-right corner", {"636", "0"}, "HTTOPRIGHT\n"},
        {"bottom-left corner", {"0", "522"}, "HTBOTTOMLEFT\n"},
        {"bottom-right corner", {"636", "522"}, "HTBOTTOMRIGHT\n"},
        {"caption band over the title label", {"100", "16"}, "HTCAPTION\n"},
        {"caption band over the close button", {"623", "13"}, "HTCLIENT\n"},
        {"caption band over the spacer", {"400", "16"}, "HTCAPTION\n"},
        {"caption band over the browser, which is no button", {"300", "97"}, "HTCAPTION\n"},
        {"below the caption band", {"300", "98"}, "HTCLIENT\n"},
        {"left of the client area", {"-1", "300"}, "HTLEFT\n"},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HitTest("637x523", c.point), c.expected);
    }
}

// The same kinds of point as above with the resize bands gone. The top-left corner falls through
// to the caption, while the left band and the bottom-right corner become plain client area. The
// close button spans 1259 to 1286 at this width, so 1272 is its middle.
TEST(KitSkinHitTest, AMaximizedWindowHasNoResizeBorders) {
    const HitCase cases[] = {
        {"left band", {"3", "300"}, "HTCLIENT\n"},
        {"top-left corner, over the icon group", {"0", "0"}, "HTCAPTION\n"},
        {"bottom-right corner", {"1285", "767"}, "HTCLIENT\n"},
        {"the close button still takes the click", {"1272", "13"}, "HTCLIENT\n"},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HitTest("1286x768", c.point, true), c.expected);
    }
}

// A coordinate is decimal digits with an optional '-', nothing else: the parser alone would
// read an empty one as 0 and 0x10 as 16. Every wrong command line exits 2.
TEST(KitSkinHitTest, BadCoordinatesAndCommandLinesAreRefused) {
    struct Refusal {
        std::vector<std::string> point;
        const char* mentions;
    };
    const Refusal refusals[] = {
        {{"", "5"}, "X '': expected a whole number"},
        {{"0x10", "5"}, "X '0x10': expected a whole number"},
        {{"5", "+5"}, "Y '+5': expected a whole number"},
        {{"1e3", "5"}, "X '1e3'"},
        {{" 5", "5"}, "X ' 5'"},
        {{"5", "--5"}, "Y '--5'"},
        {{"99999999999", "5"}, "X '99999999999': out of range"},
        {{"5", "\x1b[2J"}, "Y '\\x1b[2J'"},
        {{"5"}, "Y is required"},
        {{"5", "5", "6"}, "not expected: 6"},
        {{"5", "5", "\x1b[2J"}, "not expected: \\x1b[2J"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.mentions);
        std::vector<std::string> args{"skin", "hittest", "playGameWindow.xml", "--size", "637x523", "--"};
        args.insert(args.end(), r.point.begin(), r.point.end());
        const kit_test::KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(r.mentions), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos) << "no raw escape character";
    }
    const kit_test::KitResult unknown =
        RunKit({"skin", "hittest", "playGameWindow.xml", "--size", "637x523", "--sise", "1", "2"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--sise"), std::string::npos) << unknown.err;
}

}  // namespace
