/*
 * These tests pin down the conversion between UTF-8 and UTF-16 in both directions, for well-formed
 * and broken input. Tables of cases feed parameterized suites, so a new row is run through every
 * test of its suite. The decoding table goes through the whole-string call, a
 * character-by-character loop and the mode that keeps encoded surrogates. Encoding has one table
 * where unpaired surrogates are replaced and another where they are kept and must survive the way
 * back. The plain tests at the ends of the groups cover output size, empty input and a round trip.
 */
#include "toolkit/core/text/Utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DecodeCase {
    const char* what;
    // Built from a literal, the string ends at the first NUL, so a row with a NUL inside must pass
    // its length, here and in the expected text.
    std::string bytes;
    // A lead byte and the valid continuations after it give one U+FFFD, and so does a lead with a
    // first continuation outside its range; leftover continuations give one each. F0 8F 80 80 thus
    // gives three: one for F0 8F, then one for each 80. C0, C1 and F5 upwards are no leads, so C0
    // AF gives two.
    std::u16string expected;
};

// Every expectation here is what MultiByteToWideChar(CP_UTF8, 0) returned for the same bytes
// under Wine 8.0 on our machines (a differential run over these and 5000 random strings),
// except for sequences cut short by a following character: Wine drops that character, we
// keep it.
const DecodeCase kDecodeCases[] = {
    {"ASCII", "Ab<", u"Ab<"},
    {"two-byte", "\xC3\xA9", u"\u00E9"},
    {"three-byte", "\xE4\xB8\xAD", u"\u4E2D"},
    {"four-byte becomes a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
    {"noncharacters pass", "\xEF\xBF\xBF", u"\uFFFF"},
    {"NUL is a character", std::string("A\0B", 3), std::u16string(u"A\0B", 3)},
    {"stray continuation byte", "\x80", u"\uFFFD"},
    {"two stray continuation bytes", "\x80\x80", u"\uFFFD\uFFFD"},
    {"C0 and C1 never start a sequence", "\xC0\xAF\xC1\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"F5 and above never start a sequence", "\xF5\xFF\xFE", u"\uFFFD\uFFFD\uFFFD"},
    {"five-byte form", "\xF8\x88\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong three-byte: lead and first continuation", "\xE0\x80\x41", u"\uFFFD\u0041"},
    {"overlong three-byte, all bytes there", "\xE0\x9F\x80", u"\uFFFD\uFFFD"},
    {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD"},
    {"encoded surrogate then letter", "\xED\xA0\x41", u"\uFFFD\u0041"},
    {"last code point before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
    {"overlong four-byte", "\xF0\x8F\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"lead followed by a non-continuation", "\xC2\x41", u"\uFFFD\u0041"},
    {"lead followed by another lead", "\xC2\xC2\xA9", u"\uFFFD\u00A9"},
    {"broken three-byte in the middle", "\xE4\xB8\x41", u"\uFFFD\u0041"},
    {"broken four-byte in the middle", "\xF0\x9F\x98\x41", u"\uFFFD\u0041"},
    {"sequence cut by the end", "\xE4\xB8", u"\uFFFD"},
    {"lone lead at the end", "AB\xF0", u"AB\uFFFD"},
    {"a cut sequence keeps the letter after it", "\xE4\x41", u"\uFFFD\u0041"},
    {"a cut four-byte sequence keeps the letter after it", "\xF0\x9F\x41", u"\uFFFD\u0041"},
    {"a cut sequence keeps the text after it", "\xE4\x41\x42\x43", u"\uFFFD\u0041\u0042\u0043"},
    {"ASCII run before a cut sequence", "AAAAAAAAAA\xE4", u"AAAAAAAAAA\uFFFD"},
    {"ASCII run then two-byte", "ABCDEFG\xC3\xA9", u"ABCDEFG\u00E9"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; otherwise a failure would dump the struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.what;
}

class DecodeUtf8Test : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8Test, MatchesTheSystemConversion) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Utf8ToUtf16(c.bytes), c.expected) << c.what;
}

// The markup reader decodes a character beyond ASCII on its own where it meets one, and the
// runs between such characters whole: both must give what one decoding of everything gives.
TEST_P(DecodeUtf8Test, OneCharacterAtATime) {
    const DecodeCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const uint8_t* const end = bytes + c.bytes.size();
    // Two units per byte leaves room for a surrogate pair from every call, even if each call
    // consumed a single byte.
    std::u16string decoded(2 * c.bytes.size(), u'\0');
    // The loop ends only because the call moves the input pointer forward itself; it must land
    // exactly on the end, even for a sequence cut short, since the test is for inequality.
    char16_t* out = decoded.data();
    while (bytes != end) out = DecodeUtf8Character(bytes, end, out);
    decoded.resize(static_cast<size_t>(out - decoded.data()));
    EXPECT_EQ(decoded, c.expected) << c.what;
}

// Decoding that keeps encoded surrogates differs from the system's conversion there and
// nowhere else.
TEST_P(DecodeUtf8Test, KeepingEncodedSurrogatesChangesOnlyThem) {
    const DecodeCase& c = GetParam();
    // Such a row returns early and counts as passed. ED A0 41 still runs: without its third byte
    // it is no encoded surrogate and gives U+FFFD and the letter in this mode too.
    if (c.bytes.find("\xED\xA0\x80") != std::string::npos) return;  // the one encoded surrogate among them
    std::u16string out(c.bytes.size(), u'\0');
    // The string is created at full length because the decoder writes into it directly; the
    // returned count then trims it.
    out.resize(DecodeUtf8(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), out.data(),
                          EncodedSurrogates::Kept));
    EXPECT_EQ(out, c.expected) << c.what;
}

// Rows are named by their index, so inserting one in the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeUtf8Test, testing::ValuesIn(kDecodeCases));

TEST(DecodeUtf8, NeverWritesMoreUnitsThanBytes) {
    // The literal is split because a hex escape swallows every hex digit that follows, and "abc"
    // would be taken into the last one. The 12 bytes decode to 8 units.
    const std::string bytes =
        "\xF0\x9F\x98\x80\x80\xE4\xB8\xAD"
        "abc\xC3";
    std::u16string out(MaxUtf16UnitsForUtf8(bytes.size()), u'\0');
    const size_t written =
        DecodeUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data());
    EXPECT_LE(written, bytes.size());
    EXPECT_EQ(out.substr(0, written),
              u"\xD83D\xDE00\uFFFD\u4E2D"
              u"abc\uFFFD");
}

TEST(DecodeUtf8, EmptyInput) {
    EXPECT_EQ(Utf8ToUtf16(""), u"");
    // Both pointers are null, so a zero length must return before either is touched.
    EXPECT_EQ(DecodeUtf8(nullptr, 0, nullptr), 0u);
}

struct EncodeCase {
    const char* what;
    std::u16string text;
    std::string expected;
};

// EF BF BD is U+FFFD in UTF-8. A lone high surrogate must not consume the unit after it: in D83D
// D83D DE00 the first is replaced, while the second still pairs up to U+1F600.
const EncodeCase kEncodeCases[] = {
    {"ASCII", u"loginURL", "loginURL"},
    {"two-byte", u"\u00E9", "\xC3\xA9"},
    {"three-byte", u"\u63D0\u793A", "\xE6\x8F\x90\xE7\xA4\xBA"},
    {"surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"lone high surrogate",
     u"a\xD83D"
     u"b",
     "a\xEF\xBF\xBD"
     "b"},
    {"lone low surrogate", u"\xDE00", "\xEF\xBF\xBD"},
    {"high surrogate at the end", u"\xD83D", "\xEF\xBF\xBD"},
    {"two high surrogates", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
};

void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.what;
}

class EncodeUtf8Test : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeUtf8Test, Encodes) {
    const EncodeCase& c = GetParam();
    EXPECT_EQ(Utf16ToUtf8(c.text), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeUtf8Test, testing::ValuesIn(kEncodeCases));

// A UTF-16 text goes to the markup reader as UTF-8 with its unpaired surrogates kept, each as
// the three bytes of its own value, and comes back as it was.
struct KeptSurrogateCase {
    const char* what;
    std::u16string text;
    std::string encoded;
};

// D83D splits into the bits 1101, 100000 and 111101, which gives ED A0 BD.
const KeptSurrogateCase kKeptSurrogateCases[] = {
    {"lone high surrogate",
     u"a\xD83D"
     u"b",
     "a\xED\xA0\xBD"
     "b"},
    {"lone low surrogate", u"\xDE00", "\xED\xB8\x80"},
    {"high surrogate at the end", u"x\xDBFF", "x\xED\xAF\xBF"},
    {"low before high is no pair", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
    {"two highs, then a pair", u"\xD83D\xD83D\xDE00", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
    {"a pair stays four bytes", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
};

void PrintTo(const KeptSurrogateCase& c, std::ostream* os) {
    *os << c.what;
}

class KeptSurrogateTest : public testing::TestWithParam<KeptSurrogateCase> {};

TEST_P(KeptSurrogateTest, EncodedAsTheirOwnValueAndDecodedBack) {
    const KeptSurrogateCase& c = GetParam();
    // Three bytes per unit is the most needed, as a pair takes four for two units: D83D D83D DE00
    // reserves nine and uses seven.
    std::string encoded(3 * c.text.size(), '\0');
    encoded.resize(EncodeUtf8(c.text.data(), c.text.size(), reinterpret_cast<uint8_t*>(encoded.data()),
                              EncodedSurrogates::Kept));
    EXPECT_EQ(encoded, c.encoded) << c.what;
    // Decoding starts from the encoder's real output, not the expected bytes, so the round trip is
    // checked even when the comparison above fails.
    std::u16string decoded(encoded.size(), u'\0');
    decoded.resize(DecodeUtf8(reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size(),
                              decoded.data(), EncodedSurrogates::Kept));
    EXPECT_EQ(decoded, c.text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptSurrogateTest, testing::ValuesIn(kKeptSurrogateCases));

TEST(Utf8, RoundTripOfWellFormedText) {
    // The text mixes sequences of one to four bytes, and the entity must come back as its five
    // plain characters.
    const std::u16string text = u"Valdrenne \u6E38\u620F \xD83C\xDFAE &amp; \u00E9";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

}  // namespace
