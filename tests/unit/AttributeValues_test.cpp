/*
 * Pins down how attribute texts turn into integers, rectangles, sizes, booleans and colours. Each
 * test feeds literal values to one or two parsing functions and compares the results, with the odd
 * inputs getting as much room as the usual ones. The common thread is that malformed text yields a
 * defined value instead of an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/core/markup/AttributeValues.h"
#include "toolkit/core/text/Utf8.h"

namespace {

struct IntegerCase {
    std::u16string value;
    int32_t expected;
};

// A sign counts only when a digit follows directly, so "- 5" reads 0. Values beyond the range stop
// at the nearest limit instead of wrapping. The lower limit is written as -2147483647 - 1 because
// 2147483648 does not fit in an int.
TEST(AttributeValues, IntegerReadsUpToTheFirstNonDigit) {
    const std::vector<IntegerCase> cases = {
        {u"27", 27},
        {u"  -40", -40},
        {u"+5", 5},
        {u"\t\r\n12", 12},
        {u"12px", 12},
        {u"3.9", 3},
        {u"", 0},
        {u"px", 0},
        {u"-", 0},
        {u"- 5", 0},
        {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},
        {u"2147483648", 2147483647},
        {u"-2147483648", -2147483647 - 1},
    };
    for (const IntegerCase& c : cases) {
        EXPECT_EQ(ParseInteger(c.value), c.expected) << Utf16ToUtf8(c.value);
    }
}

struct ListCase {
    std::u16string value;
    RECT expected;
};

// In "1,  ,3,4" the 1 is read and its comma skipped. The next two reads each find blanks and then
// a comma, give 0 and skip one blank, and the last read stops at the comma, hence {1, 0, 0, 0}.
TEST(AttributeValues, NumberListSkipsExactlyOneCharacterAfterEachNumber) {
    const std::vector<ListCase> cases = {
        {u"0,0,27,27", {0, 0, 27, 27}},
        {u"4;4;6;6", {4, 4, 6, 6}},
        {u"1, 2, 3, 4", {1, 2, 3, 4}},  // the space after each comma is leading whitespace
        {u"1,,3,4", {1, 0, 3, 4}},      // no digits read 0 and leave the comma to be skipped
        {u"1,  ,3,4", {1, 0, 0, 0}},    // no digits: the whitespace stays, one character at a time
        {u"10 20 30 40", {10, 20, 30, 40}},
        {u"-30,-20,-10,-5", {-30, -20, -10, -5}},
        {u"1x2", {1, 2, 0, 0}},  // any one character separates
    };
    for (const ListCase& c : cases) {
        const RECT r = ParseRectValue(c.value);
        const std::string label = Utf16ToUtf8(c.value);
        EXPECT_EQ(r.left, c.expected.left) << label;
        EXPECT_EQ(r.top, c.expected.top) << label;
        EXPECT_EQ(r.right, c.expected.right) << label;
        EXPECT_EQ(r.bottom, c.expected.bottom) << label;
    }
}

TEST(AttributeValues, ShortNumberListReadsTheMissingNumbersAsZeroWithoutReadingPastTheEnd) {
    // The value is handed over as a view of exactly its characters: whatever lies behind it
    // must not be read as further numbers.
    const std::u16string storage = u"5,7|99,99";
    // Three characters cover "5,7"; the bar and the 99s lie directly behind the view in the same
    // buffer.
    const std::u16string_view value(storage.data(), 3);
    const RECT r = ParseRectValue(value);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);

    const SIZE single = ParseSizeValue(u"637");
    EXPECT_EQ(single.cx, 637);
    EXPECT_EQ(single.cy, 0);
}

// Unlike the numbers, a boolean gets no trimming: a blank on either side already makes it false.
TEST(AttributeValues, BooleanIsExactlyLowerCaseTrue) {
    EXPECT_TRUE(ParseBoolean(u"true"));
    for (const char16_t* other : {u"TRUE", u"True", u"1", u"yes", u" true", u"true ", u""}) {
        EXPECT_FALSE(ParseBoolean(other)) << Utf16ToUtf8(other);
    }
}

struct ColourCase {
    std::u16string value;
    uint32_t expected;
};

// Reading stops at the first character that is no hex digit, so "#12G4" gives 0x12. Too many
// digits end at 0xFFFFFFFF.
TEST(AttributeValues, ColourIsHexadecimalAfterAnOptionalHash) {
    const std::vector<ColourCase> cases = {
        {u"#FF000000", 0xFF000000u},
        {u"#FFA7A6AA", 0xFFA7A6AAu},
        {u"#00FFFBF0", 0x00FFFBF0u},
        {u"#ffff00ff", 0xFFFF00FFu},
        {u"0xffff00ff", 0xFFFF00FFu},
        {u"#0xFF00FF00", 0xFF00FF00u},
        {u"FF00", 0xFF00u},
        {u"#12G4", 0x12u},
        {u"#", 0u},
        {u"", 0u},
        {u"#1FFFFFFFFF", 0xFFFFFFFFu},
    };
    for (const ColourCase& c : cases) {
        EXPECT_EQ(ParseColour(c.value), c.expected) << Utf16ToUtf8(c.value);
    }
}

}  // namespace
