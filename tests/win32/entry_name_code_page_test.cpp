// The launcher looks its skin's entries up with their names in the system's ANSI code page:
// a package whose names were written in GBK shows its images on a Chinese system, and on a
// Western one finds nothing for a name it cannot write. CTest runs this program once for each
// code page (Wine takes the ANSI code page from LC_ALL) and tells it which one to expect.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/HexText.h"
#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/image/SkinImageSource.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/win32/text/AnsiEntryNameEncoding.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

UINT ExpectedAnsiCodePage() {
    const char* expected = std::getenv("MC_EXPECTED_ANSI_CODE_PAGE");
    return expected ? static_cast<UINT>(std::strtoul(expected, nullptr, 10)) : 0;
}

// The same package whatever the code page: entries named as three systems would write them.
const ZipFixture& Package() {
    static const ZipFixture zip = BuildZipFixture({
        {"login.xml", "<Window><VerticalLayout /></Window>"},
        {"\xB5\xC7\xC2\xBC.xml", "<Window><VerticalLayout /></Window>"},  // 登录.xml in GBK
        {"\xB5\xC7\xC2\xBC.png", "gbk"},                                  // 登录.png
        {"\x95\x5C.png", "shift-jis"},                                    // 表.png, second byte '\'
        {"caf\xE9.png", "cp1252"},                                        // café.png
    });
    return zip;
}

class EntryNameCodePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(ExpectedAnsiCodePage(), 0u) << "run by CTest, which sets MC_EXPECTED_ANSI_CODE_PAGE";
        ASSERT_EQ(::GetACP(), ExpectedAnsiCodePage()) << "Wine did not take the code page from LC_ALL";
        CResourceArchive::ResetForTests();
        // As the first skinned window gives the package to the paint manager.
        CPaintManagerUI::SetResourceZip(Package().bytes.data(),
                                        static_cast<uint32_t>(Package().bytes.size()));
    }
    void TearDown() override { CResourceArchive::ResetForTests(); }
};

}  // namespace

TEST_F(EntryNameCodePageTest, TheConverterWritesTheAnsiCodePageOrNothing) {
    struct Case {
        UINT codePage;  // 0: every code page
        std::u16string name;
        std::optional<std::string> bytes;
    };
    const std::vector<Case> cases = {
        {0, u"login.xml", "login.xml"},
        {0, u"", ""},
        {0, std::u16string(u"a\xD800.png"), std::nullopt},  // an unpaired surrogate
        {936, u"\u767B\u5F55.png", "\xB5\xC7\xC2\xBC.png"},
        {936, u"\uD55C.png", std::nullopt},
        {1252, u"\u767B\u5F55.png", std::nullopt},
        {1252, u"caf\u00E9.png", "caf\xE9.png"},
        {1252, u"\u0101.png", std::nullopt},  // no best fit: ā does not become 'a'
        {932, u"\u8868.png", "\x95\x5C.png"},
    };
    for (const Case& c : cases) {
        if (c.codePage != 0 && c.codePage != ::GetACP()) continue;
        SCOPED_TRACE(Hex(AnsiEntryNames().Encode(c.name)));
        EXPECT_EQ(Hex(AnsiEntryNames().Encode(c.name)), Hex(c.bytes));
    }
}

TEST_F(EntryNameCodePageTest, ImagesAndLayoutsAreFoundThroughTheAnsiCodePage) {
    struct Case {
        std::u16string request;
        std::vector<UINT> foundIn;  // the code pages in which the launcher finds it
        std::string data;
    };
    const std::vector<Case> cases = {
        {u"LOGIN.xml", {936, 932, 1252}, "<Window><VerticalLayout /></Window>"},
        {u"\u767B\u5F55.png", {936}, "gbk"},
        {u"\u767B\u5F55.PNG", {936}, "gbk"},
        {u"\u8868.png", {932}, "shift-jis"},
        {u"caf\u00E9.png", {1252}, "cp1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(AnsiEntryNames().Encode(c.request)));
        const bool found = std::find(c.foundIn.begin(), c.foundIn.end(), ::GetACP()) != c.foundIn.end();
        // What an image cache asks for.
        EntryBytes bytes;
        EXPECT_EQ(ReadSkinImageBytes(c.request, bytes), found);
        if (found) {
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.data);
        }
    }

    // A window's layout is read the same way.
    CMarkup layout;
    const bool read = layout.LoadFromFile(u"\u767B\u5F55.xml", kMarkupEncodingUtf8);
    EXPECT_EQ(read, ::GetACP() == 936);
    if (!read) {
        EXPECT_TRUE(layout.GetLastErrorMessage() == u"Could not find ziped file");
    }
}
