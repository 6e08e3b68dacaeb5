// `microclient-kit skin render`: the client area as its window paints it, its alpha where the
// window is transparent, buttons driven hot and pushed through the window's own input
// routing, and no file at all when the picture cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/unit/KitPicture.h"
#include "tests/unit/KitProcess.h"
#include "toolkit/core/image/ImageCache.h"

namespace {

using kit_test::RunKit;
using kit_test::ScratchFolder;

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// `extra` starts with the layout name and goes right after the subcommand. Every call writes the
// same out.png, but the picture has been read by the time it returns, so a test can render several
// times into one folder.
KitPicture Render(const ScratchFolder& scratch, const std::vector<std::string>& extra) {
    const std::string out = (scratch / "out.png").string();
    std::vector<std::string> args{"skin", "render"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-o", out});
    const kit_test::KitResult result = RunKit(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadKitPicture(out);
}

// Decodes the background with the launcher's own decoder and compares its alpha with the rendered
// window's, pixel by pixel.
TEST(KitSkinRender, ATransparentWindowKeepsTheAlphaOfWhatItPaints) {
    const ScratchFolder scratch;
    const KitPicture picture = Render(scratch, {"login.xml", "--size", "1080x623"});
    EXPECT_EQ(picture.width, 1080u);
    EXPECT_EQ(picture.height, 623u);
    EXPECT_EQ(picture.bitDepth, 8);
    EXPECT_EQ(picture.colourType, 6) << "RGBA";

    // At its own size the background is drawn pixel for pixel, so the window's alpha is the
    // picture's, partly transparent edges included. The layout's unplaced 8 x 8 minbtn sits in
    // the top-left corner.
    const std::string art = kit_test::ReadFile(std::string(MC_SOURCE_DIR) + "/skin/loginBg.png");
    ImageBitmap background;
    bool hasAlpha = false;
    // An ASSERT, because the loop below reads the decoded bits directly.
    ASSERT_TRUE(
        DecodeImage(reinterpret_cast<const uint8_t*>(art.data()), art.size(), 0, background, hasAlpha));
    int partlyTransparent = 0;
    int differing = 0;
    for (int y = 0; y < 623; ++y) {
        for (int x = 0; x < 1080; ++x) {
            if (x < 8 && y < 8) continue;
            // The bits are one word per pixel in rows of 1080 without padding, and the top byte is
            // the alpha.
            const uint32_t expected = background.Bits()[static_cast<size_t>(y) * 1080 + x];
            if (picture.AlphaAt(x, y) != expected >> 24) ++differing;
            if (picture.AlphaAt(x, y) > 0 && picture.AlphaAt(x, y) < 255) ++partlyTransparent;
        }
    }
    EXPECT_EQ(differing, 0);
    // Without soft edges in the picture, the comparison above would prove nothing about partial
    // alpha.
    EXPECT_GT(partlyTransparent, 0);
    // The bottom-left corner lies outside the window's shape and 540,300 well inside it.
    EXPECT_EQ(picture.AlphaAt(0, 623 - 1), 0u);
    EXPECT_EQ(picture.AlphaAt(540, 300), 255u);
}

TEST(KitSkinRender, AnyOtherWindowIsOpaqueOverBlack) {
    const ScratchFolder scratch;
    const KitPicture picture = Render(scratch, {"playGameWindow.xml", "--size", "637x523"});
    // Adds up the failing pixels, so a broken picture gives one failure with a count and not one
    // for each of its 637 x 523 pixels.
    int notOpaque = 0;
    for (int y = 0; y < 523; ++y)
        for (int x = 0; x < 637; ++x) notOpaque += picture.AlphaAt(x, y) != 255;
    EXPECT_EQ(notOpaque, 0);
    // The frame picture's transparent corner shows the black it is drawn over.
    EXPECT_EQ(picture.At(0, 0), kOpaqueBlack);
}

// Pixels of the rectangle (left, top, right, bottom) that differ between two pictures, and
// those outside it that differ.
struct Difference {
    int inside = 0;
    int outside = 0;
};

// Both pictures must have the same size, since the loops run over the size of `a` and read `b` at
// the same positions. `right` and `bottom` are exclusive.
Difference Compare(const KitPicture& a, const KitPicture& b, int left, int top, int right, int bottom) {
    Difference difference;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            if (a.At(x, y) == b.At(x, y)) continue;
            const bool inside = static_cast<int>(x) >= left && static_cast<int>(x) < right &&
                                static_cast<int>(y) >= top && static_cast<int>(y) < bottom;
            // The conditional yields the counter itself, not a copy, so the increment lands in
            // `difference`.
            ++(inside ? difference.inside : difference.outside);
        }
    }
    return difference;
}

// Each button is rendered normal, hot and pushed. Its own square must change between the states,
// and no other pixel may.
TEST(KitSkinRender, HotAndPushedChangeOnlyTheButtonsPixels) {
    struct ButtonCase {
        const char* name;
        int left;  // at a client width of 637, each 27 x 27 at the top
    };
    // The buttons are placed from the right: 637 - 27 = 610 for closebtn, and 637 - 5 * 27 = 502
    // for kefubtn.
    const ButtonCase buttons[] = {{"closebtn", 610}, {"kefubtn", 502}};
    for (const ButtonCase& button : buttons) {
        SCOPED_TRACE(button.name);
        const ScratchFolder scratch;
        const std::vector<std::string> base{"playGameWindow.xml", "--size", "637x523"};
        // Copies `base` before adding the option, so one call's option does not carry over into
        // the next.
        auto with = [&](const char* option) {
            std::vector<std::string> args = base;
            args.insert(args.end(), {option, button.name});
            return Render(scratch, args);
        };
        const KitPicture normal = Render(scratch, base);
        const KitPicture hot = with("--hot");
        const KitPicture pushed = with("--pushed");
        // The tuples hold pointers, so the pictures are not copied. The third pair is needed
        // because hot and pushed could each differ from normal and still look the same.
        for (const auto& [what, a, b] :
             {std::tuple{"normal and hot", &normal, &hot}, std::tuple{"normal and pushed", &normal, &pushed},
              std::tuple{"hot and pushed", &hot, &pushed}}) {
            SCOPED_TRACE(what);
            const Difference difference = Compare(*a, *b, button.left, 0, button.left + 27, 27);
            EXPECT_GT(difference.inside, 0);
            EXPECT_EQ(difference.outside, 0);
        }
    }
}

TEST(KitSkinRender, ARefusedRenderLeavesNoFileBehind) {
    const std::string fixtures = std::string(MC_FIXTURES_DIR) + "/kit/check-skin";
    struct Refusal {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* mentions;
    };
    // Exit code 2 covers wrong arguments, including a layout the skin does not have or a button
    // the mouse cannot reach. Exit code 1 is for a layout that is found but cannot be built.
    const std::vector<Refusal> refusals = {
        {"a size without height", {"playGameWindow.xml", "--size", "637x"}, 2, "WIDTHxHEIGHT"},
        {"a client area of no width", {"playGameWindow.xml", "--size", "0x523"}, 2, "from 1"},
        {"no such button", {"playGameWindow.xml", "--size", "637x523", "--hot", "nosuch"}, 2, "nosuch"},
        {"a control that is no button",
         {"playGameWindow.xml", "--size", "637x523", "--pushed", "logo"},
         2,
         "not a button"},
        {"a hidden button",
         {"playGameWindow.xml", "--size", "637x523", "--hot", "maxbtn"},
         2,
         "cannot reach"},
        {"hot and pushed on two buttons",
         {"playGameWindow.xml", "--size", "637x523", "--hot", "minbtn", "--pushed", "closebtn"},
         2,
         "cannot be over"},
        {"a layout the launcher cannot build",
         {"loginWebWnd.xml", "--size", "10x10", "--skin", fixtures},
         1,
         "Expected attribute value"},
        {"a layout the skin lacks", {"nosuch.xml", "--size", "10x10"}, 2, "nosuch.xml"},
        {"a button name holding an escape sequence",
         {"playGameWindow.xml", "--size", "637x523", "--hot", "\x1b[2Jx"},
         2,
         "--hot \\x1b[2Jx: the layout has no control"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const ScratchFolder scratch;
        // An earlier output is already in place, so the test also shows that a refused run neither
        // truncates, replaces nor deletes it.
        kit_test::WriteFile(scratch / "out.png", "an older picture");
        std::vector<std::string> args{"skin", "render"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.insert(args.end(), {"-o", (scratch / "out.png").string()});
        const kit_test::KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, r.exitCode);
        EXPECT_NE(result.err.find(r.mentions), std::string::npos) << result.err;
        // Compares the full list of names, so a temporary file beside the output fails too.
        EXPECT_EQ(scratch.Names(), std::vector<std::string>{"out.png"}) << "nothing else is left";
        EXPECT_EQ(kit_test::ReadFile(scratch / "out.png"), "an older picture");
    }
}

// The missing folder is not created on the way: the scratch folder must still be empty afterwards.
TEST(KitSkinRender, AnOutputFolderThatDoesNotExistIsRefused) {
    const ScratchFolder scratch;
    const kit_test::KitResult result = RunKit({"skin", "render", "playGameWindow.xml", "--size", "64x64",
                                               "-o", (scratch / "missing" / "out.png").string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("out.png"), std::string::npos) << result.err;
    EXPECT_TRUE(scratch.Names().empty());
}

// An empty output name is a wrong command line, refused before anything is drawn.
TEST(KitSkinRender, AnEmptyOutputNameIsRefused) {
    // Covers the short and the long spelling of the option on both subcommands; the message says
    // --output for either.
    const std::vector<std::vector<std::string>> commands = {
        {"skin", "render", "playGameWindow.xml", "--size", "64x64", "-o", ""},
        {"skin", "preview", "game", "--output", ""},
    };
    for (const std::vector<std::string>& args : commands) {
        // Names the subcommand, render or preview, in a failure.
        SCOPED_TRACE(args[1]);
        const kit_test::KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find("--output: names no file"), std::string::npos) << result.err;
    }
}

}  // namespace
