// The kit's code pages: names converted as a launcher on a system of that ANSI code page
// converts them, entries found through them exactly as that launcher finds them, and a code
// page no Windows system has refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/unit/HexText.h"
#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/KitCommand.h"

namespace {

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

}  // namespace

TEST(AnsiCodePage, WritesNamesAsWindowsDoesOrNotAtAll) {
    struct Case {
        unsigned codePage;
        std::u16string name;
        std::optional<std::string> bytes;  // nothing: the code page has no form for it
    };
    const std::vector<Case> cases = {
        {936, u"login.xml", "login.xml"},
        {1252, u"login.xml", "login.xml"},
        {936, u"", ""},
        {936, u"\u767B\u5F55.png", "\xB5\xC7\xC2\xBC.png"},  // 登录 in GBK
        {936, u"\u20AC", "\x80"},                            // the euro sign, as Windows' 936 has it
        {1252, u"\u767B\u5F55.png", std::nullopt},
        {1252, u"caf\u00E9.png", "caf\xE9.png"},
        {936, u"caf\u00E9.png", "caf\xA8\xA6.png"},  // GBK's é is two bytes
        {932, u"\u8868.png", "\x95\x5C.png"},        // 表 in Shift-JIS: its second byte is '\'
        {950, u"\u767B\u5F55.png", std::nullopt},    // Big5 has 登 but not the simplified 录
        {936, u"\uD55C.png", std::nullopt},          // no Hangul in GBK
        {936, u"\U0001F600.png", std::nullopt},      // nor anything beyond the BMP
        {65001, u"\U0001F600.png", "\xF0\x9F\x98\x80.png"},
        {65001, u"\u4E2D.png", "\xE4\xB8\xAD.png"},
        // An unpaired surrogate is no character in any code page.
        {936, std::u16string(u"a\xD800.png"), std::nullopt},
        {65001, std::u16string(u"a\xDC00.png"), std::nullopt},
        // No look-alike stands in: 1252 has ê but not ế, which glibc would spell as ê and a
        // combining accent in 1258; Windows writes neither.
        {1258, u"\u00EA", "\xEA"},
        {1258, u"\u1EBF", std::nullopt},
        {1252, u"\u0101", std::nullopt},  // ā: Windows' best fit would make it 'a'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + Utf16ToUtf8(c.name));
        EXPECT_EQ(Hex(AnsiCodePage::FromNumber(c.codePage).Encode(c.name)), Hex(c.bytes));
    }
}

TEST(AnsiCodePage, ReadsStoredNamesBackAndNamesWhatItCannotWrite) {
    const AnsiCodePage gbk = AnsiCodePage::FromNumber(936);
    EXPECT_EQ(gbk.DecodeToUtf8("\xB5\xC7\xC2\xBC.png"), "\xE7\x99\xBB\xE5\xBD\x95.png");
    EXPECT_EQ(gbk.DecodeToUtf8("cut off \xB5"), std::nullopt);
    EXPECT_EQ(AnsiCodePage::FromNumber(1252).DecodeToUtf8("\xB5\xC7"), "\xC2\xB5\xC3\x87");

    EXPECT_EQ(AnsiCodePage::FromNumber(1252).FirstCharacterWithoutForm(u"ab\u767B\u5F55"), "U+767B");
    EXPECT_EQ(gbk.FirstCharacterWithoutForm(u"\u767B\U0001F600x"), "U+1F600");
    EXPECT_EQ(gbk.FirstCharacterWithoutForm(u"\u767B\u5F55"), std::nullopt);
}

TEST(AnsiCodePage, TakesOnlyCodePagesWindowsUsesAsItsAnsiCodePage) {
    for (unsigned number : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                            1257u, 1258u, 65001u}) {
        EXPECT_EQ(AnsiCodePage::FromArgument(std::to_string(number)).Number(), number);
    }
    EXPECT_EQ(AnsiCodePage::Default().Number(), 936u);

    // OEM code pages, ASCII, GB18030 and anything that is no plain decimal number.
    for (const char* text : {"437", "850", "20127", "54936", "0", "1", "-936", "0x3A8", "936 ", "+936", "",
                             "abc", "99999999999"}) {
        SCOPED_TRACE(text);
        try {
            AnsiCodePage::FromArgument(text);
            ADD_FAILURE() << "taken";
        } catch (const KitFailure& failure) {
            EXPECT_EQ(failure.exitCode, kExitBadInput);
            EXPECT_NE(failure.message.find("--codepage"), std::string::npos) << failure.message;
        }
    }
}

// The archive's own lookup with the kit's code pages: what a launcher on a system of that ANSI
// code page finds in the same package.
TEST(AnsiCodePage, FindsEntriesAsALauncherOnASystemOfThatCodePage) {
    const std::string longestGbk = Repeated("\xD6\xD0", 127) + ".png";  // 131 characters, 258 bytes
    const std::string tooLongGbk = Repeated("\xD6\xD0", 128) + ".png";  // 132 characters, 260 bytes
    const ZipFixture zip = BuildZipFixture({
        {"login.xml", "ascii"},
        {"\xB5\xC7\xC2\xBC.png", "gbk"},
        {"caf\xE9.png", "cp1252"},
        {"\x95\x5C.png", "shift-jis"},
        {"\xE4\xB8\xAD.png", "utf-8"},
        {"\x81\x41.png", "gbk, second byte 'A'"},  // 丄
        {longestGbk, "259 bytes at most"},
        {tooLongGbk, "too long"},
    });
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);

    struct Case {
        unsigned codePage;
        std::u16string request;
        std::optional<std::string> found;  // the entry's data, or nothing for "not found"
    };
    const std::vector<Case> cases = {
        {936, u"login.xml", "ascii"},
        {936, u"LOGIN.XML", "ascii"},
        {1252, u"Login.xml", "ascii"},
        {65001, u"login.xml", "ascii"},
        {936, u"\u767B\u5F55.png", "gbk"},
        {936, u"\u767B\u5F55.PNG", "gbk"},
        {1252, u"\u767B\u5F55.png", std::nullopt},   // no form for it
        {65001, u"\u767B\u5F55.png", std::nullopt},  // other bytes
        {1252, u"caf\u00E9.png", "cp1252"},
        {936, u"caf\u00E9.png", std::nullopt},
        // A second byte 0x5C is part of its character, not a backslash to turn into a slash.
        {932, u"\u8868.png", "shift-jis"},
        {65001, u"\u4E2D.png", "utf-8"},
        {936, u"\u4E2D.png", std::nullopt},
        // Bytes compare with ASCII letters folded wherever they stand, so 乤 (81 61) finds 丄
        // (81 41); `skin pack` refuses such a pair and `skin check` calls it a duplicate.
        {936, u"\u4E64.png", "gbk, second byte 'A'"},
        {936, u"\uD55C.png", std::nullopt},
        {936, Repeated(u"\u4E2D", 127) + u".png", "259 bytes at most"},
        {936, Repeated(u"\u4E2D", 128) + u".png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + Utf16ToUtf8(c.request));
        const AnsiCodePage codePage = AnsiCodePage::FromNumber(c.codePage);
        const ZipEntryRead read = archive->Read(c.request, ZipSizeLimit::None, codePage);
        if (c.found) {
            ASSERT_EQ(read.status, ZipReadStatus::Ok) << read.detail;
            EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), *c.found);
        } else {
            EXPECT_EQ(read.status, ZipReadStatus::NotFound);
            EXPECT_FALSE(archive->Find(c.request, codePage));
        }
    }
}
