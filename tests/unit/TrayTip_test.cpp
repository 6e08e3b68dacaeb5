/*
 * Checks that FitTrayTip shortens a name to the tray tip's field by returning a view of its start.
 * The limit counts UTF-16 units, not characters, so the rows cluster around the place where a cut
 * could fall inside a surrogate pair.
 */
#include "launcher/TrayTip.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One unit below the capacity, which leaves room for a terminating zero.
constexpr size_t kMaxUnits = kTrayTipCapacity - 1;
constexpr char16_t kHigh = 0xD83C;  // U+1F3AE, a game controller: two units
constexpr char16_t kLow = 0xDFAE;

std::u16string Letters(size_t count) {
    return std::u16string(count, u'x');
}

struct TipCase {
    const char* what;
    std::u16string tip;
    std::u16string expected;
};

// A unit is given up only when the cut falls between a high and a low surrogate, which makes the
// result kMaxUnits - 1 long. A high surrogate followed by "y" is no pair, so it stays and the full
// length is used.
const TipCase kTipCases[] = {
    {"empty", u"", u""},
    {"short name", u"Valdrenne", u"Valdrenne"},
    {"exactly the field", Letters(kMaxUnits), Letters(kMaxUnits)},
    {"one unit too long", Letters(kMaxUnits + 1), Letters(kMaxUnits)},
    {"far too long", Letters(1000), Letters(kMaxUnits)},
    {"pair ends right at the limit", Letters(kMaxUnits - 2) + kHigh + kLow + u"yy",
     Letters(kMaxUnits - 2) + kHigh + kLow},
    {"cut would split a pair", Letters(kMaxUnits - 1) + kHigh + kLow, Letters(kMaxUnits - 1)},
    {"pair that fits whole is kept", Letters(kMaxUnits - 2) + kHigh + kLow,
     Letters(kMaxUnits - 2) + kHigh + kLow},
    {"lone high surrogate at the limit is cut like any unit", Letters(kMaxUnits - 1) + kHigh + u"y",
     Letters(kMaxUnits - 1) + kHigh},
    {"Chinese name", u"\u5FAE\u7AEF", u"\u5FAE\u7AEF"},
};

void PrintTo(const TipCase& c, std::ostream* os) {
    *os << c.what;
}

class TrayTipTest : public testing::TestWithParam<TipCase> {};

TEST_P(TrayTipTest, FitsTheFieldWithoutSplittingACharacter) {
    const TipCase& c = GetParam();
    const std::u16string_view fitted = FitTrayTip(c.tip);
    EXPECT_EQ(std::u16string(fitted), c.expected);
    EXPECT_LE(fitted.size(), kMaxUnits);
    // The view must point into the caller's string even for an empty tip, so it is valid only as
    // long as that string lives unchanged.
    EXPECT_EQ(fitted.data(), c.tip.data()) << "the fitted tip is the start of the name";
}

INSTANTIATE_TEST_SUITE_P(Cases, TrayTipTest, testing::ValuesIn(kTipCases));

}  // namespace
