/*
 * Checks what ImageDescriptorReader makes of a descriptor, which is either a bare image name or a
 * run of key='value' pairs, with an optional second text read after the first. ReadAll calls Next
 * until it returns false and collects one set of attributes per draw. For the table of cases,
 * Summarise then cuts each draw down to file, source, corner and mask, so a single comparison
 * covers the number of draws, their order and those four values. The later tests cover the
 * remaining attributes, the splitting of number lists and the forms of a mask colour.
 */
#include "toolkit/core/image/ImageDescriptor.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "toolkit/core/text/Utf8.h"

namespace {

// What one draw of a descriptor uses, with the views copied out.
struct Draw {
    std::u16string file;
    RECT source{0, 0, 0, 0};
    RECT corner{0, 0, 0, 0};
    uint32_t mask = 0;
};

// RECT lives outside our namespace, so it is compared as its four sides.
std::array<int32_t, 4> Sides(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

bool operator==(const Draw& a, const Draw& b) {
    return a.file == b.file && Sides(a.source) == Sides(b.source) && Sides(a.corner) == Sides(b.corner) &&
           a.mask == b.mask;
}
// GoogleTest finds this by argument-dependent lookup when a comparison fails. The stream is set
// back to decimal after the mask, or the sides of the next draw in the list would print in hex.
void PrintTo(const Draw& d, std::ostream* os) {
    const auto print = [os](const RECT& r) {
        *os << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    };
    *os << "{" << Utf16ToUtf8(d.file) << " source ";
    print(d.source);
    *os << " corner ";
    print(d.corner);
    *os << " mask " << std::hex << d.mask << std::dec << "}";
}

// The attributes hold views, so the texts passed in should outlive the returned vector. One
// ImageDrawAttributes object serves all calls, and push_back keeps a copy of its state after each
// successful one.
std::vector<ImageDrawAttributes> ReadAll(std::u16string_view descriptor, std::u16string_view modify = {}) {
    std::vector<ImageDrawAttributes> draws;
    ImageDescriptorReader reader(descriptor, modify);
    ImageDrawAttributes draw;
    while (reader.Next(draw)) draws.push_back(draw);
    EXPECT_FALSE(reader.Next(draw)) << "stays finished";
    return draws;
}

std::vector<Draw> Summarise(const std::vector<ImageDrawAttributes>& all) {
    std::vector<Draw> draws;
    for (const ImageDrawAttributes& a : all)
        draws.push_back(Draw{std::u16string(a.file), a.source, a.corner, a.mask});
    return draws;
}

// Members left out of an expected Draw keep their defaults, so {u"a.png"} also demands zero
// source, zero corner and mask 0.
struct DescriptorCase {
    const char* what;
    std::u16string descriptor;
    std::u16string modify;
    std::vector<Draw> expected;
};

// Fills the source or corner position in a Draw when a later member has to be given.
const RECT kNone{0, 0, 0, 0};

// Two rules explain most rows. A space must follow a closing quote for reading to go on, and what
// was read before a stop still counts: a tab after file='a.png' leaves a.png without its source. A
// further file completes the draw before it: in the row with a.png and b.png, a.png is drawn with
// source 1,1,2,2 and no corner, then b.png keeps that source and gains corner 3,3,3,3.
const DescriptorCase kDescriptorCases[] = {
    {"a bare name is the image name", u"close_n.png", u"", {{u"close_n.png"}}},
    {"file and source", u"file='kefubtn.png' source='27,0,54,27'", u"", {{u"kefubtn.png", {27, 0, 54, 27}}}},
    {"a source glued to the closing quote is never read",
     u"file='kefubtn.png'source='27,0,54,27'",
     u"",
     {{u"kefubtn.png", kNone}}},
    {"two spaces between pairs",
     u"file='loginBg.png'  mask='0xffff00ff'",
     u"",
     {{u"loginBg.png", kNone, kNone, 0xFFFF00FF}}},
    {"the game frame's background",
     u"file='PlayGameBg.png' corner='10,32,10,10' mask='0xffff00ff'",
     u"",
     {{u"PlayGameBg.png", kNone, {10, 32, 10, 10}, 0xFFFF00FF}}},
    {"an empty file value is ignored: the name stays the whole text",
     u"file='' source='1,2,3,4'",
     u"",
     {{u"file='' source='1,2,3,4'", {1, 2, 3, 4}}}},
    {"an empty mask value is ignored",
     u"file='a.png' mask='' corner='1,1,1,1'",
     u"",
     {{u"a.png", kNone, {1, 1, 1, 1}}}},
    {"an empty second file is no second file", u"file='a.png' file=''", u"", {{u"a.png"}}},
    {"a second file draws the first; settings carry over",
     u"file='a.png' source='1,1,2,2' file='b.png' corner='3,3,3,3'",
     u"",
     {{u"a.png", {1, 1, 2, 2}}, {u"b.png", {1, 1, 2, 2}, {3, 3, 3, 3}}}},
    {"whitespace around the equals sign",
     u"  file \t= \n'a.png' source =  '1,2,3,4'",
     u"",
     {{u"a.png", {1, 2, 3, 4}}}},
    {"whitespace after the separating space",
     u"file='a.png' \r\n\tsource='1,2,3,4'",
     u"",
     {{u"a.png", {1, 2, 3, 4}}}},
    {"a tab after the closing quote ends the reading", u"file='a.png'\tsource='1,2,3,4'", u"", {{u"a.png"}}},
    {"no equals sign: nothing is read", u"file 'a.png'", u"", {{u"file 'a.png'"}}},
    {"no opening quote: nothing is read", u"file=a.png", u"", {{u"file=a.png"}}},
    {"no closing quote: nothing is read", u"file='a.png", u"", {{u"file='a.png"}}},
    {"a word that is no pair ends the reading", u"file='a.png' junk source='1,2,3,4'", u"", {{u"a.png"}}},
    {"unknown keys are read past",
     u"file='a.png' fancy='yes' mask='#FF00FF'",
     u"",
     {{u"a.png", kNone, kNone, 0xFF00FF}}},
    {"a name may hold spaces", u"file='my picture.png'", u"", {{u"my picture.png"}}},
    {"an empty descriptor names nothing", u"", u"", {{u""}}},
    {"the second text overrides",
     u"file='kefubtn.png' source='0,0,27,27'",
     u"source='27,0,54,27'",
     {{u"kefubtn.png", {27, 0, 54, 27}}}},
    {"the second text adds to a bare name",
     u"kefubtn.png",
     u"corner='1,2,3,4'",
     {{u"kefubtn.png", kNone, {1, 2, 3, 4}}}},
    {"a file in the second text draws the first image",
     u"file='a.png'",
     u"file='b.png'",
     {{u"a.png"}, {u"b.png"}}},
    {"a stop in the first text does not stop the second",
     u"file='a.png'x",
     u"mask='FF000000'",
     {{u"a.png", kNone, kNone, 0xFF000000}}},
};

void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << c.what;
}

class ImageDescriptorTest : public testing::TestWithParam<DescriptorCase> {};

TEST_P(ImageDescriptorTest, Reads) {
    const DescriptorCase& c = GetParam();
    EXPECT_EQ(Summarise(ReadAll(c.descriptor, c.modify)), c.expected) << c.what;
}

// Each row becomes a test of its own, named by its index, so a row inserted in the middle
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ImageDescriptorTest, testing::ValuesIn(kDescriptorCases));

TEST(ImageDescriptor, ReadsTheOtherKeys) {
    const auto draws = ReadAll(
        u"res='logo' restype='PNG' dest='1,2,3,4' fade='128' hole='true' xtiled='true' "
        u"ytiled='TRUE'");
    // ASSERT rather than EXPECT, because draws[0] must exist for the checks below.
    ASSERT_EQ(draws.size(), 1u);
    const ImageDrawAttributes& a = draws[0];
    EXPECT_EQ(a.file, u"logo");
    EXPECT_EQ(a.resourceType, u"PNG");
    EXPECT_EQ(Sides(a.dest), Sides(RECT{1, 2, 3, 4}));
    EXPECT_EQ(a.fade, 128);
    EXPECT_TRUE(a.hole);
    EXPECT_TRUE(a.xTiled);
    EXPECT_FALSE(a.yTiled) << "a boolean is exactly \"true\"";

    // Fade is held to 0..255: 300 becomes 255 and -5 becomes 0. Without the key it is 255.
    EXPECT_EQ(ReadAll(u"file='a' fade='300'")[0].fade, 255);
    EXPECT_EQ(ReadAll(u"file='a' fade='-5'")[0].fade, 0);
    EXPECT_EQ(ReadAll(u"file='a'")[0].fade, 255);
    EXPECT_EQ(ReadAll(u"file='a' res='b'").size(), 2u) << "res names an image as file does";
}

struct NumberListCase {
    const char16_t* text;
    RECT expected;
};

// source and corner are number lists: a number, then exactly one character skipped.
TEST(ImageDescriptor, SourceAndCornerAreNumberLists) {
    // Where no number stands, the value is 0 and one character is still skipped. "12ab,3,4,5"
    // gives 12 and skips a, gives 0 and skips b, gives 0 and skips the comma, then gives 3; the
    // rest is not needed. A list that ends early leaves zeros, and numbers too large for 32 bits
    // stop at the limits.
    const NumberListCase cases[] = {
        {u"10,32,10,10", {10, 32, 10, 10}},
        {u" 1, 2,\t3,4", {1, 2, 3, 4}},  // whitespace before each number is skipped
        {u"1 ,2,3,4", {1, 0, 2, 3}},     // but exactly one character after it
        {u"1,,2,3", {1, 0, 2, 3}},
        {u"1;2x3 4", {1, 2, 3, 4}},  // any one character separates
        {u"12ab,3,4,5", {12, 0, 0, 3}},
        {u"1,2", {1, 2, 0, 0}},
        {u"-5,+6,7,8", {-5, 6, 7, 8}},
        {u"99999999999,-99999999999,0,0", {INT32_MAX, INT32_MIN, 0, 0}},
    };
    for (const NumberListCase& c : cases) {
        // A named string, not a temporary in the call, so that views in draws stay valid through
        // the checks.
        const std::u16string descriptor =
            u"file='a' source='" + std::u16string(c.text) + u"' corner='" + std::u16string(c.text) + u"'";
        const auto draws = ReadAll(descriptor);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(Sides(draws[0].source), Sides(c.expected)) << Utf16ToUtf8(c.text);
        EXPECT_EQ(Sides(draws[0].corner), Sides(c.expected)) << Utf16ToUtf8(c.text);
    }
}

struct MaskCase {
    const char16_t* descriptor;
    uint32_t expected;
};

TEST(ImageDescriptor, MaskColoursTakeAnOptionalHashAndAnOptional0x) {
    // Digits are read up to the first character that is not hexadecimal, so "#12zz" gives 0x12.
    // Short values are not filled up: "ff00ff" leaves the top byte 0.
    const MaskCase cases[] = {
        {u"file='a' mask='#FFFF00FF'", 0xFFFF00FF}, {u"file='a' mask='0xffff00ff'", 0xFFFF00FF},
        {u"file='a' mask='FFFF00FF'", 0xFFFF00FF},  {u"file='a' mask='#0XFFFF00FF'", 0xFFFF00FF},
        {u"file='a' mask='ff00ff'", 0x00FF00FF},    {u"file='a' mask='#12zz'", 0x12},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(ReadAll(c.descriptor)[0].mask, c.expected) << Utf16ToUtf8(c.descriptor);
    }
}

}  // namespace
