// `microclient-kit skin preview`: the login and game windows with the launcher's own
// initialisation applied, compared with the bare layout that `skin render` draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/unit/EncodedTestImage.h"
#include "tests/unit/KitPicture.h"
#include "tests/unit/KitProcess.h"

namespace {

using kit_test::RunKit;
using kit_test::ScratchFolder;

const std::string kFixtures = std::string(MC_FIXTURES_DIR) + "/kit";

// Colours are 0xAARRGGBB words, so a shift right by 24 leaves the alpha. Both the icon builders
// and the comparisons with `KitPicture::At` use this order.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kClear = 0x00000000u;
constexpr uint32_t kMarkerOutline = 0xFFFF00FFu;

// Where the game layout puts its 16 x 16 logo.
constexpr int kLogoLeft = 10;
// Added to a logo pixel to find it in the client area: logo pixel 3,3 is looked up at 13,12.
constexpr int kLogoTop = 9;

// Takes `args` by value because it appends the output option to them. The picture is read back
// before returning, so a later call may reuse the same `name` and overwrite the file. A failed run
// is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value, and
// reading is still attempted.
KitPicture RunToPicture(const ScratchFolder& scratch, std::vector<std::string> args,
                        const std::string& name) {
    const std::string out = (scratch / name).string();
    args.insert(args.end(), {"-o", out});
    const kit_test::KitResult result = RunKit(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadKitPicture(out);
}

// --- Icon files, written field by field -----------------------------------------------------

struct IconImage {
    int size;                  // square
    int bitCount;              // 1, 4, 8, 24 or 32; 0 for a PNG image
    bool alphaInMask = false;  // 32 bits with the alpha bytes left 0: the AND mask decides
    // Holds size * size pixels, rows top-down. `Dib` and `Png` index it as row * size + x without
    // checking its length.
    std::vector<uint32_t> argb;
};

// Little-endian, and bits above the low 16 are dropped: 0x0120 is written as 20 01. Appending a
// char keeps zero bytes, which a C string append would lose.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
// Low half first, so 40 becomes 28 00 00 00.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Builds the bitmap form of an icon image: header, palette, colour rows, then the AND mask, with
// no bitmap file header in front. `IconFile` calls it for every depth but 0. At 8 bits or fewer
// the image must not hold more than 1 << bitCount different colours, or the indexes would not fit.
std::string Dib(const IconImage& image) {
    const int n = image.size;
    std::vector<uint32_t> palette;
    std::map<uint32_t, uint32_t> indexOf;
    if (image.bitCount <= 8) {
        for (uint32_t pixel : image.argb) {
            // The palette carries no alpha, so a clear pixel and an opaque black one would share
            // an entry. The AND mask is what tells them apart.
            const uint32_t colour = pixel & 0xFFFFFF;
            // Indexes follow first appearance. A repeated colour makes emplace return false, which
            // keeps the map and the palette in step. `RedWithClearCorner` begins with a clear
            // pixel, so black gets index 0 and red index 1, which fits even 1 bit.
            if (indexOf.emplace(colour, static_cast<uint32_t>(palette.size())).second)
                palette.push_back(colour);
        }
        // The colour count in the header is left 0, which stands for a full palette, so it is
        // padded to 2, 16 or 256 entries. A shorter one would shift the pixel rows that follow.
        palette.resize(size_t{1} << image.bitCount, 0);
    }
    std::string out;
    // The header's own length: three 32-bit fields, two 16-bit ones and six more 32-bit ones make
    // 12 + 4 + 24 = 40 bytes.
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(n));
    Put32(out, static_cast<uint32_t>(2 * n));  // picture and AND mask
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(image.bitCount));
    for (int i = 0; i < 6; ++i) Put32(out, 0);  // compression, sizes, resolutions, colours
    for (uint32_t colour : palette) Put32(out, colour);
    // Rows are padded to a multiple of 4 bytes. Sixteen pixels of 24 bits are 384 bits, or 48
    // bytes; sixteen of 1 bit still take 4 bytes.
    const size_t colourStride = (static_cast<size_t>(n) * image.bitCount + 31) / 32 * 4;
    const size_t maskStride = (static_cast<size_t>(n) + 31) / 32 * 4;
    for (int row = n - 1; row >= 0; --row) {  // bottom-up
        // Starts zeroed, so the padding is 0, packed pixels can be OR-ed in, and an alpha byte
        // that is not written stays 0.
        std::string line(colourStride, '\0');
        for (int x = 0; x < n; ++x) {
            const uint32_t pixel = image.argb[static_cast<size_t>(row) * n + x];
            if (image.bitCount >= 24) {
                // Whole-byte pixels are stored blue, green, red, and then alpha at 32 bits. At 24
                // bits pixel 1 starts at byte 3.
                const size_t at = static_cast<size_t>(x) * (image.bitCount / 8);
                line[at] = static_cast<char>(pixel & 0xFF);
                line[at + 1] = static_cast<char>((pixel >> 8) & 0xFF);
                line[at + 2] = static_cast<char>((pixel >> 16) & 0xFF);
                if (image.bitCount == 32 && !image.alphaInMask) line[at + 3] = static_cast<char>(pixel >> 24);
            } else {
                // Smaller pixels are packed with the leftmost in the highest bits. At 4 bits,
                // pixel 2 starts at bit 8 and is shifted left by 4 into byte 1, and pixel 3 at bit
                // 12 goes unshifted into the low half of the same byte.
                const size_t bit = static_cast<size_t>(x) * image.bitCount;
                const uint32_t index = indexOf[pixel & 0xFFFFFF];
                line[bit / 8] = static_cast<char>(static_cast<uint8_t>(line[bit / 8]) |
                                                  (index << (8 - image.bitCount - bit % 8)));
            }
        }
        out += line;
    }
    // The mask follows all the colour rows, bottom-up like them, and is written at every depth.
    for (int row = n - 1; row >= 0; --row) {
        std::string line(maskStride, '\0');
        for (int x = 0; x < n; ++x) {
            // A set bit means transparent, and only alpha 0 sets it; partial alpha counts as
            // opaque here. Four clear pixels at the start of a row give 0xF0.
            if ((image.argb[static_cast<size_t>(row) * n + x] >> 24) == 0)
                line[x / 8] = static_cast<char>(static_cast<uint8_t>(line[x / 8]) | (0x80 >> (x % 8)));
        }
        out += line;
    }
    return out;
}

std::string Png(const IconImage& image) {
    RgbaPixels pixels(image.size, image.size);
    for (int y = 0; y < image.size; ++y)
        for (int x = 0; x < image.size; ++x)
            pixels.Set(x, y, image.argb[static_cast<size_t>(y) * image.size + x]);
    const std::vector<uint8_t> file = EncodeTestImage(pixels);
    return std::string(file.begin(), file.end());
}

// The images are encoded before anything is written, because each directory entry needs the length
// and position of its data.
std::string IconFile(const std::vector<IconImage>& images) {
    std::vector<std::string> data;
    for (const IconImage& image : images) data.push_back(image.bitCount == 0 ? Png(image) : Dib(image));
    std::string out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(images.size()));
    // Offsets count from the start of the file. The data follows the 6-byte header and one 16-byte
    // entry per image, so with three images the first starts at 54.
    size_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        // Width and height have one byte each. A side of 256 wraps to 0, which is how the format
        // writes it.
        out += static_cast<char>(images[i].size % 256);
        out += static_cast<char>(images[i].size % 256);
        out += '\0';
        out += '\0';
        Put16(out, 1);
        // A PNG image has `bitCount` 0 here, but its entry declares 32 bits.
        Put16(out, static_cast<uint32_t>(images[i].bitCount == 0 ? 32 : images[i].bitCount));
        Put32(out, static_cast<uint32_t>(data[i].size()));
        Put32(out, static_cast<uint32_t>(offset));
        offset += data[i].size();
    }
    // Must run in the order of the directory loop, since the offsets were added up in that order.
    for (const std::string& bytes : data) out += bytes;
    return out;
}

// Red, with a transparent square of a quarter of the side in the top-left corner: the logo
// then shows the title bar through its top-left 4 x 4 pixels.
IconImage RedWithClearCorner(int size, int bitCount, bool alphaInMask = false) {
    IconImage image{size, bitCount, alphaInMask,
                    std::vector<uint32_t>(static_cast<size_t>(size) * size, kRed)};
    // The corner scales with the side: 4 pixels of 16, 8 of 32 and 16 of 64. Shrunk to 16 x 16,
    // each one covers the same 4 x 4 pixels.
    for (int y = 0; y < size / 4; ++y)
        for (int x = 0; x < size / 4; ++x) image.argb[static_cast<size_t>(y) * size + x] = kClear;
    return image;
}

// Serves as the decoy among several images: a blue logo means that the wrong one was chosen.
IconImage Plain(int size, int bitCount, uint32_t colour) {
    return IconImage{size, bitCount, false, std::vector<uint32_t>(static_cast<size_t>(size) * size, colour)};
}

// --- The tests -------------------------------------------------------------------------------

TEST(KitSkinPreview, DefaultsGiveEachWindowItsFirstSize) {
    const ScratchFolder scratch;
    struct SizeCase {
        std::vector<std::string> args;
        uint32_t width;
        uint32_t height;
    };
    const SizeCase cases[] = {
        {{"skin", "preview", "login"}, 1080, 623},  // loginFrameSize of the shipped settings
        {{"skin", "preview", "game"}, 1286, 768},   // the restored size the game window gives itself
        {{"skin", "preview", "game", "--size", "800x600"}, 800, 600},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.args.back());
        const KitPicture picture = RunToPicture(scratch, c.args, "preview.png");
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        // Eight bits per channel and PNG colour type 6, which is RGBA.
        EXPECT_EQ(picture.bitDepth, 8);
        EXPECT_EQ(picture.colourType, 6);
    }
}

TEST(KitSkinPreview, TheLoginWindowPlacesItsButtonsAndMarksTheWebFrame) {
    // The settings fixture: a 400 x 300 window, minbtn at 100,100 (32 x 31), closebtn at
    // 200,100 (31 x 31), the web frame over 250,200 to 350,260.
    const ScratchFolder scratch;
    const KitPicture preview =
        RunToPicture(scratch, {"skin", "preview", "login", "--settings", kFixtures + "/settings-small.xml"},
                     "preview.png");
    // Rendered at the size the settings fixture gives, so that pixels at the same position can be
    // compared.
    const KitPicture bare =
        RunToPicture(scratch, {"skin", "render", "login.xml", "--size", "400x300"}, "bare.png");
    ASSERT_EQ(preview.width, 400u);
    ASSERT_EQ(preview.height, 300u);

    struct PixelCase {
        const char* what;
        int x, y;
        // True expects the two pictures to agree at this pixel, false expects them to differ.
        bool likeTheBareLayout;
    };
    // Each button is probed inside and just past its edge. minbtn starts at 100 and is 32 wide, so
    // its last column is 131 and 133 lies outside; it is 31 high, so its last row is 130 and 132
    // lies outside.
    const PixelCase cases[] = {
        {"the middle of minbtn", 116, 115, false},
        {"just right of minbtn: its width is right - left", 133, 115, true},
        {"just below minbtn: its height is bottom - top", 116, 132, true},
        {"the middle of closebtn", 215, 115, false},
        {"between the buttons", 160, 115, true},
        {"the corner the layout's 8 x 8 minbtn has left", 4, 4, false},
        {"inside the web frame's area", 300, 230, false},
        {"just outside the web frame's area", 249, 230, true},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(preview.At(c.x, c.y) == bare.At(c.x, c.y), c.likeTheBareLayout)
            << std::hex << preview.At(c.x, c.y) << " against " << bare.At(c.x, c.y);
    }
    // The frame's right and bottom are exclusive, so an area ending at 350,260 has its last pixel
    // at 349,259.
    EXPECT_EQ(preview.At(250, 200), kMarkerOutline);
    EXPECT_EQ(preview.At(349, 259), kMarkerOutline);
}

TEST(KitSkinPreview, TheLogoIsTheIconAtTheSmallIconSize) {
    struct IconCase {
        const char* what;
        std::vector<IconImage> images;
    };
    // Where there are several images, the expected one is never first in the list, so simply
    // taking the first would show blue.
    const std::vector<IconCase> cases = {
        {"32 bits with alpha", {RedWithClearCorner(16, 32)}},
        {"32 bits whose alpha is left to the AND mask", {RedWithClearCorner(16, 32, true)}},
        {"24 bits", {RedWithClearCorner(16, 24)}},
        {"8 bits with a palette", {RedWithClearCorner(16, 8)}},
        {"4 bits with a palette", {RedWithClearCorner(16, 4)}},
        {"1 bit with a palette", {RedWithClearCorner(16, 1)}},
        {"a PNG image", {RedWithClearCorner(16, 0)}},
        {"64 x 64, shrunk to 16 x 16", {RedWithClearCorner(64, 32)}},
        {"the 16 x 16 image of three",
         {Plain(32, 32, kBlue), RedWithClearCorner(16, 32), Plain(48, 32, kBlue)}},
        {"the smallest larger image when none is 16 x 16",
         {Plain(48, 32, kBlue), RedWithClearCorner(32, 32)}},
        {"the deeper of two 16 x 16 images", {Plain(16, 8, kBlue), RedWithClearCorner(16, 32)}},
    };
    const ScratchFolder scratch;
    // The layout without a logo, for what the title bar looks like behind it.
    const KitPicture bare =
        RunToPicture(scratch, {"skin", "render", "playGameWindow.xml", "--size", "1286x768"}, "bare.png");
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same icon file is rewritten for each case, before the run that reads it.
        kit_test::WriteFile(scratch / "icon.ico", IconFile(c.images));
        const KitPicture preview = RunToPicture(
            scratch, {"skin", "preview", "game", "--icon", (scratch / "icon.ico").string()}, "preview.png");
        // Probes both sides of the clear corner's edge: 3,3 is its last pixel, while 4,3 and 3,4
        // are already red. The pixels at 15 show that the logo fills its whole 16 x 16 area.
        const struct {
            int x, y;
            bool clear;
        } pixels[] = {{0, 0, true},  {3, 3, true},    {4, 3, false}, {3, 4, false},
                      {4, 4, false}, {15, 15, false}, {0, 15, false}};
        for (const auto& p : pixels) {
            const int x = kLogoLeft + p.x;
            const int y = kLogoTop + p.y;
            SCOPED_TRACE(testing::Message() << "logo pixel " << p.x << "," << p.y);
            // A transparent pixel of the icon shows the title bar, not a dark square.
            EXPECT_EQ(preview.At(x, y), p.clear ? bare.At(x, y) : kRed) << std::hex << preview.At(x, y);
        }
    }
}

// Two previews that differ only in their title are compared pixel by pixel, so every difference
// comes from the title text.
TEST(KitSkinPreview, TheTitleGoesIntoTheTitleLabelOnly) {
    const ScratchFolder scratch;
    const KitPicture untitled =
        RunToPicture(scratch, {"skin", "preview", "game", "--title", ""}, "untitled.png");
    const KitPicture titled =
        RunToPicture(scratch, {"skin", "preview", "game", "--title", "Valdrenne WWWW"}, "titled.png");
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1286; ++x) {
            if (untitled.At(x, y) == titled.At(x, y)) continue;
            // The conditional picks one of the two counters and the increment applies to it. The
            // label covers columns 30 to 329 and rows 0 to 31.
            ++(x >= 30 && x < 330 && y < 32 ? inside : outside);
        }
    }
    // Needed next to the zero below: a title that was never drawn would also leave nothing changed
    // outside the label.
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(KitSkinPreview, TheGameWindowsRoundedCornersAreCutAway) {
    const ScratchFolder scratch;
    const KitPicture preview =
        RunToPicture(scratch, {"skin", "preview", "game", "--size", "200x100"}, "preview.png");
    // The layout's 5 x 5 corner ellipses take the one corner pixel each, as the system's region
    // does, and leave their neighbours.
    const struct {
        int x, y;
        uint32_t alpha;
    } pixels[] = {{0, 0, 0},   {199, 0, 0},    {0, 99, 0},     {199, 99, 0},  {1, 0, 255},
                  {0, 1, 255}, {198, 99, 255}, {199, 98, 255}, {100, 50, 255}};
    // The neighbours along both edges are probed at the top-left and bottom-right corners, and the
    // pixel at 100,50 makes sure that the middle is still opaque.
    for (const auto& p : pixels) EXPECT_EQ(preview.AlphaAt(p.x, p.y), p.alpha) << p.x << "," << p.y;
}

TEST(KitSkinPreview, ARefusedPreviewLeavesNoFileBehind) {
    // The bad input files have a folder of their own, so that the output folder checked below
    // holds only what the command itself leaves.
    const ScratchFolder inputs;
    kit_test::WriteFile(inputs / "not-an-icon.ico", "plain text");
    kit_test::WriteFile(inputs / "no-size.xml", "<microClient><clientName value=\"x\"/></microClient>");
    // The closing tag contains an escape character. The expected message spells it out as the text
    // \x1b, so the raw control must not reach the error output.
    kit_test::WriteFile(inputs / "controls.xml", "<microClient>\r\n</x\x1b[2J>");
    struct Refusal {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* mentions;
    };
    // Exit code 2 goes with a wrong window, option or icon file, and 1 with settings or a skin
    // that cannot be used.
    const std::vector<Refusal> refusals = {
        // The command line parser's refusal, with the exit code of every bad argument.
        {"an unknown window", {"lobby"}, 2, "lobby"},
        {"a title for the login window", {"login", "--title", "x"}, 2, "--title"},
        {"settings for the game window",
         {"game", "--settings", kFixtures + "/settings-small.xml"},
         2,
         "--settings"},
        {"settings the launcher's reader rejects",
         {"login", "--settings", std::string(MC_FIXTURES_DIR) + "/settings/unclosed.xml"},
         1,
         "rejected"},
        {"settings rejected where the text holds controls",
         {"login", "--settings", (inputs / "controls.xml").string()},
         1,
         "Unmatched closing tag at: x\\x1b[2J> ("},
        {"settings without a login window size",
         {"login", "--settings", (inputs / "no-size.xml").string()},
         1,
         "loginFrameSize"},
        {"a file that is no icon",
         {"game", "--icon", (inputs / "not-an-icon.ico").string()},
         2,
         "not an icon file"},
        {"a skin without the game layout",
         {"game", "--skin", inputs.Path().string()},
         1,
         "Could not find ziped file"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // A new, empty folder for each case, so a file left by one refusal cannot be blamed on the
        // next.
        const ScratchFolder scratch;
        std::vector<std::string> args{"skin", "preview"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        args.insert(args.end(), {"-o", (scratch / "preview.png").string()});
        const kit_test::KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, r.exitCode);
        EXPECT_NE(result.err.find(r.mentions), std::string::npos) << result.err;
        // Looks at the whole folder and not just preview.png, so a leftover temporary file in it
        // fails as well.
        EXPECT_TRUE(scratch.Names().empty());
    }
}

}  // namespace
