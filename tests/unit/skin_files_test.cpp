// The skin folder as we ship it: every picture in the size, format and transparency that its
// layout draws it with, the layouts byte for byte as the package reader expects them, and the
// two agreeing on which pictures there are.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/ClientConfig.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/image/ImageDescriptor.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// The path is relative to the source root, so the shipped settings are read through it too. Binary
// mode keeps CR LF and every other byte as stored. A missing file is recorded as a failure and
// gives an empty vector.
std::vector<uint8_t> ReadSkinFile(const std::string& relativePath) {
    std::ifstream file(std::string(MC_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing " << relativePath;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What IHDR says, read straight from the bytes: the decoder hides whether a file is interlaced.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
};

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
// overflow an int. The bytes 00 00 04 38 give 1024 + 56 = 1080.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// IHDR must be the first chunk, right after the signature, and 13 bytes long.
std::optional<PngHeader> ReadPngHeader(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8), the chunk's length and type (4 + 4), its data (13) and its
    // checksum (4). Checking the size first keeps every index below in range, also for the empty
    // result of a missing file.
    if (bytes.size() < 33 || !std::equal(kSignature, kSignature + 8, bytes.begin())) return std::nullopt;
    if (BigEndian32(&bytes[8]) != 13 || std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return std::nullopt;
    PngHeader header;
    // The chunk's data starts at byte 16: width, height, then one byte each for depth and colour
    // type. Bytes 26 and 27, compression and filter, are not read.
    header.width = BigEndian32(&bytes[16]);
    header.height = BigEndian32(&bytes[20]);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    header.interlace = bytes[28];
    return header;
}

// Straight (not premultiplied) RGBA, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // Four bytes per pixel without row padding: at a width of 31, pixel 2,1 starts at (31 + 2) * 4
    // = 132. There is no bounds check, so tests assert the size before they read pixels.
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    int Alpha(int x, int y) const { return At(x, y)[3]; }
    // Magenta is the colour that the layout's mask makes transparent, so an opaque pixel of it
    // would turn into a hole.
    bool IsOpaqueMagenta(int x, int y) const {
        const uint8_t* p = At(x, y);
        return p[0] == 0xFF && p[1] == 0x00 && p[2] == 0xFF && p[3] == 0xFF;
    }
    // Leaves the alpha out. Vectors compare by value, so two colours can be tested with == and !=.
    std::vector<uint8_t> Colour(int x, int y) const { return {At(x, y)[0], At(x, y)[1], At(x, y)[2]}; }
    // Brightness as the eye weighs it, scaled by coverage, summed over a rectangle.
    double Brightness(int x0, int y0, int x1, int y1) const {
        // `x1` and `y1` are exclusive. The weights add up to 1, so an opaque white pixel counts
        // 255 and a fully transparent one 0.
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = At(x, y);
                sum += (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * p[3] / 255.0;
            }
        return sum;
    }
};

// Decodes with stb_image directly, independently of the launcher's decoder. The last argument
// forces four channels whatever the file holds. On failure the pixel vector stays empty.
Picture LoadPicture(const std::string& name) {
    const std::vector<uint8_t> bytes = ReadSkinFile("skin/" + name);
    Picture picture;
    int channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), int(bytes.size()), &picture.width, &picture.height, &channels, 4);
    EXPECT_NE(pixels, nullptr) << name << " does not decode";
    if (pixels) {
        // Copied out first, because the decoder's buffer has to be released with stbi_image_free.
        picture.rgba.assign(pixels, pixels + size_t(picture.width) * picture.height * 4);
        stbi_image_free(pixels);
    }
    return picture;
}

struct ImageCase {
    const char* name;
    int width;
    int height;
    // Adam7 is PNG's interlace method 1; false stands for method 0.
    bool adam7;
};

const ImageCase kImages[] = {
    {"loginBg.png", 1080, 623, true},  {"minimize_n.png", 31, 32, false},   {"minimize_h.png", 31, 32, false},
    {"minimize_p.png", 31, 32, false}, {"close_n.png", 41, 42, false},      {"close_h.png", 41, 42, false},
    {"close_p.png", 41, 42, false},    {"PlayGameBg.png", 126, 101, false}, {"kefubtn.png", 81, 27, false},
    {"refreshbtn.png", 81, 27, false}, {"minibtn.png", 81, 27, false},      {"maxbtn.png", 81, 27, false},
    {"closebtn.png", 81, 27, false},
};

TEST(SkinImages, EachIsEightBitRgbaOfItsSizeAndOnlyTheLoginFaceIsInterlaced) {
    for (const ImageCase& image : kImages) {
        SCOPED_TRACE(image.name);
        const std::optional<PngHeader> header =
            ReadPngHeader(ReadSkinFile(std::string("skin/") + image.name));
        // An ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(header.has_value()) << "not a PNG starting with IHDR";
        EXPECT_EQ(header->width, uint32_t(image.width));
        EXPECT_EQ(header->height, uint32_t(image.height));
        EXPECT_EQ(header->bitDepth, 8);
        EXPECT_EQ(header->colourType, 6) << "red, green, blue and alpha";
        EXPECT_EQ(header->interlace, image.adam7 ? 1 : 0);

        // The header was read from raw bytes, so this checks that the decoder arrives at the same
        // size.
        const Picture picture = LoadPicture(image.name);
        EXPECT_EQ(picture.width, image.width);
        EXPECT_EQ(picture.height, image.height);
    }
}

// Every picture's pixels, recorded: the straight RGBA the files hold (colours under fully
// transparent pixels included) and the premultiplied bitmap the launcher's decoder makes of
// them, each as the CRC-32 of its bytes. Recompressing the files or changing the decoder
// must leave both as they are.
struct RecordedPixels {
    const char* name;
    uint32_t straightRgba;
    uint32_t premultiplied;  // the bitmap's 0xAARRGGBB words, little-endian
};

const RecordedPixels kRecordedPixels[] = {
    {"loginBg.png", 0xD504A00B, 0x0D06CE31},    {"minimize_n.png", 0x42B74646, 0x3697BD6C},
    {"minimize_h.png", 0x0043DD9A, 0x21550610}, {"minimize_p.png", 0x6E238831, 0x504180D4},
    {"close_n.png", 0x5781A286, 0x59A29BE4},    {"close_h.png", 0x276E841A, 0x7C7342FE},
    {"close_p.png", 0x571E798E, 0xE1FF2F9F},    {"PlayGameBg.png", 0xADA6E3C8, 0xF5F8B3B3},
    {"kefubtn.png", 0xCE53A8CF, 0x8294493F},    {"refreshbtn.png", 0xD71C4677, 0xA1A79AA7},
    {"minibtn.png", 0x5E1FF312, 0x6D995645},    {"maxbtn.png", 0xD5BDDA87, 0x84DC7E68},
    {"closebtn.png", 0xF4A22685, 0xC75B58A6},
};

// Starts from zlib's initial value 0. The length is narrowed to uInt, which is ample here: the
// largest picture is 1080 * 623 * 4 = 2691360 bytes.
uint32_t Crc32Of(const void* bytes, size_t length) {
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

TEST(SkinImages, DecodeToTheirRecordedPixels) {
    // A picture added to one table and forgotten in the other fails here.
    ASSERT_EQ(std::size(kRecordedPixels), std::size(kImages));
    for (const RecordedPixels& recorded : kRecordedPixels) {
        SCOPED_TRACE(recorded.name);
        const Picture picture = LoadPicture(recorded.name);
        EXPECT_EQ(Crc32Of(picture.rgba.data(), picture.rgba.size()), recorded.straightRgba);

        const std::vector<uint8_t> bytes = ReadSkinFile(std::string("skin/") + recorded.name);
        ImageBitmap bitmap;
        bool hasAlpha = false;
        ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), 0, bitmap, hasAlpha));
        // The loop below runs over the bitmap's own dimensions, so a wrong size is reported here
        // and not as a puzzling checksum.
        ASSERT_EQ(bitmap.Width(), picture.width);
        ASSERT_EQ(bitmap.Height(), picture.height);
        // Each word is split low byte first, which makes the checksum independent of the machine's
        // byte order: 0xFF112233 becomes 33 22 11 FF.
        std::vector<uint8_t> words;
        for (int i = 0; i < bitmap.Width() * bitmap.Height(); ++i) {
            for (int shift = 0; shift < 32; shift += 8) words.push_back(uint8_t(bitmap.Bits()[i] >> shift));
        }
        EXPECT_EQ(Crc32Of(words.data(), words.size()), recorded.premultiplied);
    }
}

// The shipped settings: the login face is drawn at the client size they give, with the two
// buttons and the login web frame over the rectangles they give.
CMicroClientConfig ShippedSettings() {
    const std::vector<uint8_t> bytes = ReadSkinFile("res/settings.xml");
    CMarkup reader;
    CMicroClientConfig config;
    // Loading fills the reader that `ParseConfig` then walks, so the order matters. Both use
    // EXPECT, because the function returns a value.
    EXPECT_TRUE(LoadConfigBytes(reader, bytes.data(), bytes.size()));
    EXPECT_TRUE(ParseConfig(reader, config));
    return config;
}

TEST(SkinImages, LoginFaceIsShapedWithinItsFrameAndSolidUnderEverythingLaidOverIt) {
    const Picture face = LoadPicture("loginBg.png");
    ASSERT_EQ(face.width, 1080);
    ASSERT_EQ(face.height, 623);
    const CMicroClientConfig config = ShippedSettings();
    EXPECT_EQ(config.GetLoginFrameSize().cx, face.width) << "the face would be stretched";
    EXPECT_EQ(config.GetLoginFrameSize().cy, face.height) << "the face would be stretched";

    // The bounds start inside out, so the first visible pixel sets all four. A completely clear
    // picture would leave right and bottom at -1 and fail below.
    int left = face.width, top = face.height, right = -1, bottom = -1;
    int clear = 0, partial = 0;
    for (int y = 0; y < face.height; ++y)
        for (int x = 0; x < face.width; ++x) {
            ASSERT_FALSE(face.IsOpaqueMagenta(x, y))
                << "the layout's mask would punch a hole at " << x << "," << y;
            const int alpha = face.Alpha(x, y);
            // Clear pixels do not widen the bounds; partly transparent ones do.
            if (alpha == 0) {
                ++clear;
                continue;
            }
            if (alpha < 255) ++partial;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    // Both corners are inclusive. The margins are equal on opposite sides: 36 on the left and 1079
    // - 1043 = 36 on the right, 11 at the top and 622 - 611 = 11 at the bottom.
    EXPECT_EQ(std::make_pair(left, top), std::make_pair(36, 11));
    EXPECT_EQ(std::make_pair(right, bottom), std::make_pair(1043, 611));
    // Clicks fall through the clear surround; a hard cut would look jagged on the desktop.
    EXPECT_GT(clear, face.width * face.height / 10);
    EXPECT_GT(partial, 0);

    const std::pair<const char*, RECT> laidOver[] = {
        {"loginWebRect", config.GetLoginWebRect()},
        {"miniRect", config.GetMiniRect()},
        {"closeRect", config.GetCloseRect()},
    };
    for (const auto& [name, rect] : laidOver) {
        SCOPED_TRACE(name);
        // An empty or inverted rectangle would skip the loops below and pass without looking at a
        // single pixel.
        ASSERT_LT(rect.left, rect.right);
        ASSERT_LT(rect.top, rect.bottom);
        int holes = 0;
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x) holes += face.Alpha(x, y) != 255;
        EXPECT_EQ(holes, 0) << "the face must be solid under it";
    }
}

// The stem gets _n, _h or _p and .png appended, for the normal, hot and pressed picture.
struct RoundButtonCase {
    const char* stem;
    int width;
    int height;
};

TEST(SkinImages, RoundButtonsShareOneOutlineAndThePressedOneSitsAPixelLower) {
    for (const RoundButtonCase& button :
         {RoundButtonCase{"minimize", 31, 32}, RoundButtonCase{"close", 41, 42}}) {
        SCOPED_TRACE(button.stem);
        const std::string stem = button.stem;
        const Picture normal = LoadPicture(stem + "_n.png");
        const Picture hot = LoadPicture(stem + "_h.png");
        const Picture pressed = LoadPicture(stem + "_p.png");
        // The three pictures are compared position by position below, so their sizes must match
        // first.
        for (const Picture* picture : {&normal, &hot, &pressed}) {
            ASSERT_EQ(picture->width, button.width);
            ASSERT_EQ(picture->height, button.height);
        }
        const int w = button.width, h = button.height;

        // A circle: clear in the corners, solid in the middle, soft at its rim.
        int partial = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) partial += normal.Alpha(x, y) > 0 && normal.Alpha(x, y) < 255;
        EXPECT_GT(partial, 0);
        // Pressed is checked in the corners as well, because its circle reaches into the bottom
        // row that normal leaves clear.
        for (auto [x, y] :
             std::initializer_list<std::pair<int, int>>{{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
            EXPECT_EQ(normal.Alpha(x, y), 0) << x << "," << y;
            EXPECT_EQ(pressed.Alpha(x, y), 0) << x << "," << y;
        }
        EXPECT_EQ(normal.Alpha(w / 2, h / 2), 255);

        int outlineDiffers = 0, shiftDiffers = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Only alpha is compared, so the hot picture may change its colours but not its
                // shape.
                outlineDiffers += hot.Alpha(x, y) != normal.Alpha(x, y);
                // Pressed at row 5 must equal normal at row 4. Row 0 has nothing above it and must
                // be clear.
                const int above = y == 0 ? 0 : normal.Alpha(x, y - 1);
                shiftDiffers += pressed.Alpha(x, y) != above;
            }
        EXPECT_EQ(outlineDiffers, 0) << "hovering must not change the button's shape";
        EXPECT_EQ(shiftDiffers, 0) << "pressed is the same circle one pixel lower";
        // A visible pixel in the last row would be cut off by the shift down.
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(normal.Alpha(x, h - 1), 0) << "room below for the pressed circle";

        // The three shapes have the same coverage by now, so a difference in the sums comes from
        // the colours.
        EXPECT_GT(hot.Brightness(0, 0, w, h), normal.Brightness(0, 0, w, h));
        EXPECT_LT(pressed.Brightness(0, 0, w, h), normal.Brightness(0, 0, w, h));
    }
}

constexpr int kFrameW = 126, kFrameH = 101;
// These borders leave a middle of 126 - 20 = 106 by 101 - 42 = 59 pixels.
constexpr int kBorderLeft = 10, kBorderTop = 32, kBorderRight = 10, kBorderBottom = 10;

// The corners are described row by row as a number of clear pixels at each end. Everything else
// must be fully opaque, with no soft edge anywhere.
TEST(SkinImages, GameFrameIsClearOnlyInItsRoundedCornersAndBlackInTheMiddle) {
    const Picture frame = LoadPicture("PlayGameBg.png");
    ASSERT_EQ(frame.width, kFrameW);
    ASSERT_EQ(frame.height, kFrameH);

    // How many pixels are clear at each end of a row: 3, 2, 1 at the top, 1, 2 at the bottom.
    auto clearAtEachEnd = [](int y) {
        switch (y) {
            case 0:
                return 3;
            case 1:
                return 2;
            case 2:
                return 1;
            case kFrameH - 2:
                return 1;
            case kFrameH - 1:
                return 2;
            default:
                return 0;
        }
    };
    int clear = 0;
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            const int n = clearAtEachEnd(y);
            // For n = 3 this covers columns 0 to 2 and 123 to 125. For n = 0 neither side can be
            // true.
            const bool inCorner = x < n || x >= kFrameW - n;
            EXPECT_EQ(frame.Alpha(x, y), inCorner ? 0 : 255) << x << "," << y;
            EXPECT_FALSE(frame.IsOpaqueMagenta(x, y)) << x << "," << y;
            clear += frame.Alpha(x, y) == 0;
        }
    // Two ends times 3 + 2 + 1 + 1 + 2 pixels.
    EXPECT_EQ(clear, 18);

    // Covers columns 10 to 115 and rows 32 to 90. Alpha is left out here because the loop above
    // has already checked it.
    int notBlack = 0;
    for (int y = kBorderTop; y < kFrameH - kBorderBottom; ++y)
        for (int x = kBorderLeft; x < kFrameW - kBorderRight; ++x)
            notBlack += frame.Colour(x, y) != std::vector<uint8_t>{0, 0, 0};
    EXPECT_EQ(notBlack, 0) << "the 106 x 59 middle stretches behind the browser";
}

// Side of one square button state. A strip holds three next to each other, 81 pixels in all, in
// the order normal, mouse over, pressed.
constexpr int kStripFrame = 27;

TEST(SkinImages, TitleButtonStripsMeltIntoTheTitleBand) {
    const Picture frame = LoadPicture("PlayGameBg.png");
    ASSERT_EQ(frame.width, kFrameW);
    // The band stretches sideways in the nine-grid, so each of its rows is one colour across
    // the middle, and the buttons' own backgrounds must be that colour.
    std::vector<std::vector<uint8_t>> band;
    // A strip's 27 rows lie within the frame's 32-pixel top border. Each row's colour is taken at
    // column 10 and then required of every column up to 115.
    for (int y = 0; y < kStripFrame; ++y) {
        band.push_back(frame.Colour(kBorderLeft, y));
        for (int x = kBorderLeft; x < kFrameW - kBorderRight; ++x)
            ASSERT_EQ(frame.Colour(x, y), band[y]) << "band not even at " << x << "," << y;
    }

    for (const char* name : {"kefubtn.png", "refreshbtn.png", "minibtn.png", "maxbtn.png", "closebtn.png"}) {
        SCOPED_TRACE(name);
        const Picture strip = LoadPicture(name);
        ASSERT_EQ(strip.width, 3 * kStripFrame);
        ASSERT_EQ(strip.height, kStripFrame);
        double brightness[3];
        // State 1 starts at column 27 and state 2 at column 54. All three are measured before
        // their brightness is compared.
        for (int state = 0; state < 3; ++state) {
            const int x0 = state * kStripFrame;
            int seams = 0, glyph = 0, seeThrough = 0;
            for (int y = 0; y < kStripFrame; ++y)
                for (int x = x0; x < x0 + kStripFrame; ++x) {
                    seeThrough += strip.Alpha(x, y) != 255;
                    // The outermost ring of the square. It must have exactly the band's colour, or
                    // the button would show an outline against the title bar.
                    const bool edge = x == x0 || x == x0 + kStripFrame - 1 || y == 0 || y == kStripFrame - 1;
                    const bool onBand = strip.Colour(x, y) == band[y];
                    // Pixels off the band's colour are seams on the ring and part of the symbol
                    // inside it. The symbol needs at least 20 of the 25 x 25 inner pixels.
                    if (edge)
                        seams += !onBand;
                    else
                        glyph += !onBand;
                }
            EXPECT_EQ(seeThrough, 0) << "state " << state;
            EXPECT_EQ(seams, 0) << "state " << state << " shows its edge on the band";
            EXPECT_GE(glyph, 20) << "state " << state << " has no symbol";
            brightness[state] = strip.Brightness(x0, 0, x0 + kStripFrame, kStripFrame);
        }
        EXPECT_GT(brightness[1], brightness[0]) << "mouse over lights the button";
        EXPECT_LT(brightness[2], brightness[0]) << "pressing darkens it";
    }
}

struct LayoutCase {
    const char* name;
    bool byteOrderMark;
};

// Both layout tests below run over this table, so a new layout has to be added here to be checked
// at all.
const LayoutCase kLayouts[] = {
    {"login.xml", false}, {"loginWebWnd.xml", false}, {"playGameWindow.xml", true}};

TEST(SkinLayoutFiles, DeclarationMarkAndLineEndsAreAsThePackageReaderExpects) {
    const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\" ?>\r\n";
    // The UTF-8 byte order mark.
    const std::string kMark = "\xEF\xBB\xBF";
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<uint8_t> bytes = ReadSkinFile(std::string("skin/") + layout.name);
        std::string text(bytes.begin(), bytes.end());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.compare(0, 3, kMark) == 0, layout.byteOrderMark);
        // Removed only when it is both expected and present, so the declaration check starts at
        // the right byte and a failure above does not cut real text. Any mark found afterwards is
        // a stray one.
        if (layout.byteOrderMark && text.compare(0, 3, kMark) == 0) text.erase(0, 3);
        EXPECT_EQ(text.compare(0, kDeclaration.size(), kDeclaration), 0) << "declaration";
        EXPECT_EQ(text.find(kMark), std::string::npos) << "a mark in the middle";

        int bare = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // Counts an LF without a CR before it; the next line counts a CR without an LF after
            // it, including one at the very end. A proper pair adds nothing.
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bare;
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++bare;
        }
        EXPECT_EQ(bare, 0) << "every line ends in CR LF";
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
}

// Every image named anywhere in the layouts, with the parts of it that are drawn.
void CollectImages(const CMarkupNode& node, std::set<std::string>& names,
                   std::vector<std::pair<std::string, RECT>>& sources) {
    for (int i = 0; i < node.GetAttributeCount(); ++i) {
        const std::u16string attribute = node.GetAttributeName(i);
        // Only these four attributes are searched. A picture named in any other one would be
        // missing from `names`.
        if (attribute != u"bkimage" && attribute != u"normalimage" && attribute != u"hotimage" &&
            attribute != u"pushedimage")
            continue;
        ImageDescriptorReader reader(node.GetAttributeValue(i), u"");
        ImageDrawAttributes draw;
        // One attribute value can describe several images, so the reader is drained and not asked
        // just once.
        while (reader.Next(draw)) {
            // The set drops repeated names, while `sources` keeps every use, because each may draw
            // a different part of the same picture.
            names.insert(Utf16ToUtf8(draw.file));
            sources.emplace_back(Utf16ToUtf8(draw.file), draw.source);
        }
    }
    // Recurses into the children only; siblings of the node passed in are left to the caller.
    for (CMarkupNode child = node.GetChild(); child.IsValid(); child = child.GetSibling())
        CollectImages(child, names, sources);
}

TEST(SkinLayoutFiles, LayoutsNameExactlyTheShippedImagesAndDrawOnlyWhatTheyHold) {
    // Filled across all three layouts, because a picture needs to be named in just one of them.
    std::set<std::string> named;
    std::vector<std::pair<std::string, RECT>> sources;
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        const std::vector<uint8_t> bytes = ReadSkinFile(std::string("skin/") + layout.name);
        CMarkup markup;
        ASSERT_TRUE(markup.LoadFromMem(bytes.data(), bytes.size(), kMarkupEncodingUtf8))
            << Utf16ToUtf8(markup.GetLastErrorMessage().View());
        CollectImages(markup.GetRoot(), named, sources);
    }
    std::set<std::string> shipped;
    for (const ImageCase& image : kImages) shipped.insert(image.name);
    // Works in both directions: a layout naming a picture that is not shipped fails, and so does a
    // shipped picture that no layout names.
    EXPECT_EQ(named, shipped);

    for (const auto& [name, source] : sources) {
        SCOPED_TRACE(name);
        for (const ImageCase& image : kImages) {
            // A name without a table entry matches nothing here and has already failed the
            // comparison above.
            if (name != image.name) continue;
            EXPECT_GE(source.left, 0);
            EXPECT_GE(source.top, 0);
            // Right and bottom are exclusive, so they may equal the picture's size: the third
            // state of a strip covers columns 54 to 81 of 81.
            EXPECT_LE(source.right, image.width);
            EXPECT_LE(source.bottom, image.height);
        }
    }
}

}  // namespace
