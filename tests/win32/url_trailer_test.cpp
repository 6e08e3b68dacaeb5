// The URL trailer as the launcher reads it, in a program that carries none: it is linked
// stripped, so nothing lies behind its last section, as with a launcher nobody stamped.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "app/PeHeaderView.h"
#include "app/TrailerRules.h"
#include "app/UrlTrailer.h"
#include "tests/win32/ScriptedMessageBoxes.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/text/WideText.h"

namespace {

// ExpectUnreadableFileBox compares the box text with this string directly followed by the path, so
// a change of wording or an added separator in the message has to be made here too.
const std::wstring kUnreadableFileText = L"资源文件不存在，打开错误";

std::wstring Wide(const CDuiString& text) {
    return text.WideData();
}

// Binary mode keeps the bytes as they lie on disk, which offsets into the image depend on. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadWholeFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of the test's own in the temporary folder, deleted again at the end.
class TemporaryFile {
public:
    // GetTempFileNameW with 0 as its number picks an unused name and creates the file, which the
    // stream then overwrites. The stream is a temporary, closed at the end of its statement, so no
    // handle of ours is left open when a test tries sharing modes on the file.
    explicit TemporaryFile(const std::string& bytes) {
        wchar_t folder[MAX_PATH] = {};
        wchar_t name[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        ::GetTempFileNameW(folder, L"mct", 0, name);
        m_path = name;
        std::ofstream(m_path.c_str(), std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~TemporaryFile() { ::DeleteFileW(m_path.c_str()); }
    // A copy would delete the same file a second time, and perhaps while the first object still
    // needs it.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::wstring& Path() const { return m_path; }
    CDuiString Text() const { return CDuiString(AsUtf16(m_path.c_str())); }

private:
    std::wstring m_path;
};

TEST(GetTrailerUrl, AnUnstampedProgramGetsNothingAndSeesNoBox) {
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(boxes.Installed());
    EXPECT_FALSE(GetTrailerUrl(kLoginAddressPiece).has_value());
    EXPECT_FALSE(GetTrailerUrl(kServiceAddressPiece).has_value());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(GetTrailerOffset, IsTheEndOfOurOwnLastSectionAsTheFileSaysIt) {
    // The same file is measured in two ways: PeHeaderView works from these bytes, GetTrailerOffset
    // from the running program. Both must agree, or a trailer would be looked for in the wrong
    // place.
    const std::string file = ReadWholeFile(Wide(GetModulePath()));
    ASSERT_FALSE(file.empty());
    const std::optional<uint32_t> fromFile = PeHeaderView(std::as_bytes(std::span(file))).TrailerOffset();
    EXPECT_EQ(GetTrailerOffset(), fromFile);
    EXPECT_EQ(GetTrailerOffset(), file.size()) << "a stripped image ends with its last section";
}

TEST(GetModulePath, IsThisProgram) {
    const std::wstring path = Wide(GetModulePath());
    // The buffer holds MAX_PATH units and a longer path would be cut, so this comparison needs the
    // test to run from a folder of ordinary depth.
    wchar_t expected[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, expected, MAX_PATH);
    EXPECT_EQ(path, expected);
    EXPECT_EQ(path.find(L'\0'), std::wstring::npos);
}

// tail is appended to a copy of this program; expected is what ReadUrlTrailer must then return.
struct ReadCase {
    const char* what;
    std::string tail;
    std::string expected;
};

// Tails with zero bytes need an explicit length, as a plain literal would end at its first zero:
// three characters and five zeros make 8. The last case appends 256 + 3 = 259 bytes and expects
// the first 256, so "bcd" lies outside the window.
const ReadCase kReadCases[] = {
    {"nothing behind the last section", "", ""},
    {"a text and its zero byte", std::string("L|S\0\0\0\0\0", 8), "L|S"},
    {"only zero bytes", std::string(8, '\0'), ""},
    {"the file ends before a zero byte", "L|S", "L|S"},
    {"256 bytes without a zero byte", std::string(256, 'a') + "bcd", std::string(256, 'a')},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReadCase. It prints the label in place of raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadUrlTrailerTest : public testing::TestWithParam<ReadCase> {};

// ReadUrlTrailer takes the offset from the running image: a copy of this program with bytes
// behind it has its trailer where ours would be.
TEST_P(ReadUrlTrailerTest, ReadsTheWindowBehindTheLastSection) {
    const ReadCase& c = GetParam();
    // The original ends exactly at its trailer offset, as the test of GetTrailerOffset checks, so
    // the first byte of the tail lands on that offset.
    const TemporaryFile copy(ReadWholeFile(Wide(GetModulePath())) + c.tail);
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(ReadUrlTrailer(copy.Text()), c.expected);
    EXPECT_TRUE(boxes.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadUrlTrailerTest, testing::ValuesIn(kReadCases));

void ExpectUnreadableFileBox(const ScriptedMessageBoxes::Box& box, const std::wstring& path) {
    EXPECT_EQ(box.text, kUnreadableFileText + path);
    EXPECT_EQ(box.caption, L"提示");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_TRUE(box.hasOk);
    EXPECT_FALSE(box.hasCancel || box.hasYes || box.hasNo);
}

TEST(ReadUrlTrailer, AMissingFileIsShownWithItsPathOncePerCall) {
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"no such folder\\microclient.exe";

    ScriptedMessageBoxes boxes;
    EXPECT_EQ(ReadUrlTrailer(CDuiString(AsUtf16(path.c_str()))), "");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    ExpectUnreadableFileBox(boxes.Boxes()[0], path);

    // The failure is not remembered: a second call tries again and adds a second box, found at
    // index 1.
    EXPECT_EQ(ReadUrlTrailer(CDuiString(AsUtf16(path.c_str()))), "");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    ExpectUnreadableFileBox(boxes.Boxes()[1], path);
}

// While the launcher reads its file others may read it too, but nobody may be writing it.
TEST(ReadUrlTrailer, SharesTheFileWithReadersButNotWithWriters) {
    const TemporaryFile copy(ReadWholeFile(Wide(GetModulePath())) + std::string("L|S\0", 4));
    {
        // This handle shares reading only, so the open inside ReadUrlTrailer succeeds only if it
        // asks for no write access and itself allows other readers.
        UniqueFileHandle reader(::CreateFileW(copy.Path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(ReadUrlTrailer(copy.Text()), "L|S");
        EXPECT_TRUE(boxes.Boxes().empty());
    }
    {
        // The writer shares both reading and writing, so the refusal can come only from
        // ReadUrlTrailer's own sharing mode, which must leave writers out.
        UniqueFileHandle writer(::CreateFileW(copy.Path().c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                              nullptr));
        ASSERT_TRUE(writer);
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(ReadUrlTrailer(copy.Text()), "");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        ExpectUnreadableFileBox(boxes.Boxes()[0], copy.Path());
    }
}

// The expected text for pieces that are not UTF-8. Two units per byte are reserved and then cut to
// the count the conversion returns. With no flags set, invalid bytes are replaced and do not make
// the call fail.
std::u16string AnsiDecoded(const std::string& bytes) {
    std::u16string text(bytes.size() * 2, u'\0');
    const int units = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                                            AsWide(text.data()), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(units));
    return text;
}

struct DecodeCase {
    const char* what;
    std::string piece;
};

// The first five are valid UTF-8, the other six are not: E4 B8 lacks its third byte, ED A0 80
// would be U+D800 and F4 90 80 80 would be U+110000. The real U+FFFD shows that finding this
// character in the result does not prove the input was malformed.
const DecodeCase kDecodeCases[] = {
    {"ASCII", "http://127.0.0.1:8080/Client/login"},
    {"Chinese path", "http://x/\xE7\x99\xBB\xE5\xBD\x95"},
    {"two-byte character", "http://x/caf\xC3\xA9"},
    {"four-byte character", "http://x/\xF0\x9F\x98\x80"},
    {"a real U+FFFD", "\xEF\xBF\xBD"},
    {"GBK bytes", "http://x/\xB5\xC7\xC2\xBC"},
    {"Latin-1 bytes", "http://x/caf\xE9"},
    {"overlong slash", "http:\xC0\xAF"},
    {"encoded surrogate", "\xED\xA0\x80"},
    {"sequence cut by the end", "x\xE4\xB8"},
    {"above U+10FFFF", "\xF4\x90\x80\x80"},
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.what;
}

class DecodeTrailerPieceTest : public testing::TestWithParam<DecodeCase> {};

// microclient-kit reports the addresses with the portable decision; the launcher decodes them
// with the system's conversion. Both must take the same pieces as UTF-8.
TEST_P(DecodeTrailerPieceTest, TakesUtf8WhereTheKitDoesAndTheAnsiCodePageElsewhere) {
    const DecodeCase& c = GetParam();
    const CDuiString decoded = DecodeTrailerPiece(c.piece);
    // The portable decision picks the branch, so the expected text on systems with different ANSI
    // code pages follows from the same calls.
    const std::optional<std::u16string> asUtf8 = DecodeTrailerPieceAsUtf8(c.piece);
    if (asUtf8) {
        EXPECT_EQ(decoded.Str(), *asUtf8);
    } else {
        EXPECT_EQ(decoded.Str(), AnsiDecoded(c.piece));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTrailerPieceTest, testing::ValuesIn(kDecodeCases));

}  // namespace
