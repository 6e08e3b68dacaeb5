/*
 * Checks the steps that turn raw bytes into a login and a service address, and the step that joins
 * two addresses back into one text. TrailerTextFrom cuts the text out of the bytes,
 * ChooseTrailerPiece picks one address from it by number, and DecodeTrailerPieceAsUtf8 turns a
 * piece into UTF-16 or declines. Most checks are table rows run one by one, so a new case needs
 * only a new row. The steps are tested separately; only the ComposeTrailerText test feeds one
 * function's result into another.
 */
#include "app/TrailerRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    const char* what;
    std::string text;
    std::string separator;
    Pieces expected;
};

// Empty pieces are dropped, not kept as "": "a||b" gives two pieces, not three. An empty separator
// yields no pieces at all, not the whole text. With "::" the search must resume two bytes on, or
// "a::b" would leave ":b".
const SplitCase kSplitCases[] = {
    {"two addresses", "a|b", "|", {"a", "b"}},
    {"three addresses", "a|b|c", "|", {"a", "b", "c"}},
    {"leading separator", "|a", "|", {"a"}},
    {"trailing separator", "a|", "|", {"a"}},
    {"doubled separator", "a||b", "|", {"a", "b"}},
    {"separators only", "|||", "|", {}},
    {"no separator", "abc", "|", {"abc"}},
    {"empty text", "", "|", {}},
    {"empty separator", "a|b", "", {}},
    {"longer separator advances past itself", "a::b::::c", "::", {"a", "b", "c"}},
    {"separator bytes inside UTF-8 are not split", "\xE4\xB8\xAD|x", "|", {"\xE4\xB8\xAD", "x"}},
};

// GoogleTest finds this overload through the argument's type, so it has to stay in the same
// namespace as SplitCase. A failing row is then reported by its name.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.what;
}

class SplitStringTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitStringTest, KeepsTheNonEmptyPiecesInOrder) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(SplitString(c.text, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitStringTest, testing::ValuesIn(kSplitCases));

struct PieceCase {
    const char* what;
    std::string text;
    std::optional<std::string> login;
    std::optional<std::string> service;
};

// The rows with a lone "L" and with "L|" differ on purpose: both hold one non-empty piece, but
// only a text that contains the separator yields a login. In "|L" the empty first piece is dropped
// before counting, so L is the login and no service is left.
const PieceCase kPieceCases[] = {
    {"login and service", "http://l/Client/login|http://l/", "http://l/Client/login", "http://l/"},
    {"a third address is ignored", "L|S|T", "L", "S"},
    {"leading separator moves the pieces up", "|L", "L", std::nullopt},
    {"trailing separator", "L|", "L", std::nullopt},
    {"doubled separator", "L||S", "L", "S"},
    {"a lone address is not taken without a separator", "L", std::nullopt, std::nullopt},
    {"only a separator", "|", std::nullopt, std::nullopt},
    {"only separators", "||", std::nullopt, std::nullopt},
    {"empty text", "", std::nullopt, std::nullopt},
};

void PrintTo(const PieceCase& c, std::ostream* os) {
    *os << c.what;
}

class ChooseTrailerPieceTest : public testing::TestWithParam<PieceCase> {};

TEST_P(ChooseTrailerPieceTest, PicksLoginAndService) {
    const PieceCase& c = GetParam();
    EXPECT_EQ(ChooseTrailerPiece(c.text, kLoginAddressPiece), c.login);
    EXPECT_EQ(ChooseTrailerPiece(c.text, kServiceAddressPiece), c.service);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChooseTrailerPieceTest, testing::ValuesIn(kPieceCases));

// Pieces count from zero, so 2 is the last valid number for "L|S|T"; 3 and -1 give nothing instead
// of reading out of range.
TEST(ChooseTrailerPiece, PieceNumbersOutsideTheListGiveNothing) {
    EXPECT_EQ(ChooseTrailerPiece("L|S|T", 2), "T");
    EXPECT_EQ(ChooseTrailerPiece("L|S|T", 3), std::nullopt);
    EXPECT_EQ(ChooseTrailerPiece("L|S|T", -1), std::nullopt);
}

std::vector<std::byte> Bytes(const std::string& text) {
    std::vector<std::byte> bytes;
    for (char c : text) bytes.push_back(static_cast<std::byte>(c));
    return bytes;
}

struct WindowCase {
    const char* what;
    // May hold zero bytes, so rows that embed one in a literal pass the length explicitly; without
    // it the string would end at the zero.
    std::string bytesAtOffset;
    std::string expected;
};

// The window is 256 bytes. A zero at index 255 still ends the text, giving 255 characters; with
// none inside the window all 256 are kept and whatever follows is ignored.
const WindowCase kWindowCases[] = {
    {"nothing at the offset", "", ""},
    {"ends at the first zero byte", std::string("L|S\0L2|S2", 9), "L|S"},
    {"zero bytes only", std::string(8, '\0'), ""},
    {"no zero byte before the end", "L|S", "L|S"},
    {"255 bytes and a zero byte", std::string(255, 'a') + '\0' + "b", std::string(255, 'a')},
    {"256 bytes without a zero byte end the text", std::string(256, 'a') + "bcd", std::string(256, 'a')},
    {"a zero byte right behind the window", std::string(256, 'a') + '\0', std::string(256, 'a')},
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.what;
}

class TrailerTextFromTest : public testing::TestWithParam<WindowCase> {};

TEST_P(TrailerTextFromTest, ReadsUpToTheFirstZeroWithinTheWindow) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(TrailerTextFrom(Bytes(c.bytesAtOffset)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailerTextFromTest, testing::ValuesIn(kWindowCases));

struct DecodeCase {
    const char* what;
    std::string piece;
    std::optional<std::u16string> expected;  // nothing: left to the ANSI code page
};

// A piece is taken whole or not at all: "x\xE4\xB8" gives nothing, not "x". The U+FFFD row means
// that a replacement character in the result cannot serve as the sign of failure. C0 AF would
// decode to "/" and ED A0 80 to U+D800, both forbidden in UTF-8.
const DecodeCase kDecodeCases[] = {
    {"ASCII address", "http://127.0.0.1:8080/", u"http://127.0.0.1:8080/"},
    {"Chinese path", "http://x/\xE7\x99\xBB\xE5\xBD\x95", u"http://x/\u767B\u5F55"},
    {"four-byte character", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"a real U+FFFD stays UTF-8", "\xEF\xBF\xBD", u"\uFFFD"},
    {"GBK bytes", "\xB5\xC7\xC2\xBC", std::nullopt},
    {"overlong slash", "http:\xC0\xAF", std::nullopt},
    {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
    {"sequence cut by the end", "x\xE4\xB8", std::nullopt},
    {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.what;
}

class DecodeTrailerPieceTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTrailerPieceTest, TakesWellFormedUtf8AsUtf8Only) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeTrailerPieceAsUtf8(c.piece), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTrailerPieceTest, testing::ValuesIn(kDecodeCases));

TEST(FindTrailerAddressProblem, NamesWhatTheLauncherWouldMisread) {
    EXPECT_EQ(FindTrailerAddressProblem("http://127.0.0.1:8080/"), TrailerAddressProblem::None);
    EXPECT_EQ(FindTrailerAddressProblem(""), TrailerAddressProblem::Empty);
    EXPECT_EQ(FindTrailerAddressProblem("http://a/?x=1|2"), TrailerAddressProblem::HoldsSeparator);
    EXPECT_EQ(FindTrailerAddressProblem(std::string("http://a/\0b", 11)),
              TrailerAddressProblem::HoldsZeroByte);
}

TEST(ComposeTrailerText, IsLoginSeparatorService) {
    const std::string text = ComposeTrailerText("http://l/Client/login", "http://l/");
    EXPECT_EQ(text, "http://l/Client/login|http://l/");
    EXPECT_EQ(ChooseTrailerPiece(text, kLoginAddressPiece), "http://l/Client/login");
    EXPECT_EQ(ChooseTrailerPiece(text, kServiceAddressPiece), "http://l/");
}

}  // namespace
