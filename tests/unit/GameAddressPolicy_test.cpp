/*
 * Runs a table of navigated addresses through GameAddressForHandOff and checks which ones come
 * back as an address for the game window and which come back as nothing. Each table row becomes
 * one parameterised test, labelled in the output by its own text. Results are compared as UTF-8,
 * so a mismatch prints as readable text.
 */
#include "launcher/GameAddressPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "toolkit/core/text/Utf8.h"

namespace {

struct HandOffCase {
    const char* what;
    std::u16string navigated;
    std::optional<std::u16string> game;  // nothing: cancelled, no game window
};

const HandOffCase kHandOffCases[] = {
    {"http address goes whole", u"http://127.0.0.1:8080/Client/play?client=1",
     u"http://127.0.0.1:8080/Client/play?client=1"},
    {"https address goes whole", u"https://game.example.com/?client=1",
     u"https://game.example.com/?client=1"},
    {"scheme in capitals", u"HTTPS://game.example.com/?client=1", u"HTTPS://game.example.com/?client=1"},
    {"what comes before the first http:// is dropped", u"go:http://game.example.com/?client=1",
     u"http://game.example.com/?client=1"},
    {"cut at the first http:// even inside an https address",
     u"https://a.example/?next=http://b.example/&client=1", u"http://b.example/&client=1"},

    {"local file", u"file:///C:/windows/win.ini?client=1", std::nullopt},
    {"network path", u"\\\\host\\share\\x.html?client=1", std::nullopt},
    {"network path as file address", u"file://host/share/x.html?client=1", std::nullopt},
    {"script", u"javascript:alert(1)//?client=1", std::nullopt},
    {"resource of a module", u"res://ieframe.dll/navcancl.htm?client=1", std::nullopt},
    {"help archive moniker", u"mk:@MSITStore:C:\\x.chm::/y.htm?client=1", std::nullopt},
    {"engine's own page", u"about:blank?client=1", std::nullopt},
    {"a program's path", u"C:\\windows\\system32\\calc.exe?client=1", std::nullopt},
    {"the cut keeps case: HTTP:// is not where it cuts", u"file:///C:/x?HTTP://host/?client=1", std::nullopt},
    {"empty", u"", std::nullopt},
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be printed as
// raw bytes.
void PrintTo(const HandOffCase& c, std::ostream* os) {
    *os << c.what;
}

class GameAddressPolicyTest : public testing::TestWithParam<HandOffCase> {};

TEST_P(GameAddressPolicyTest, HandsOnlyWebAddressesToTheGameWindow) {
    const HandOffCase& c = GetParam();
    const std::optional<std::u16string_view> game = GameAddressForHandOff(c.navigated);
    // This has to be a fatal check, because the comparison below dereferences both optionals.
    ASSERT_EQ(game.has_value(), c.game.has_value()) << (game ? Utf16ToUtf8(*game) : "nothing");
    if (game) {
        EXPECT_EQ(Utf16ToUtf8(*game), Utf16ToUtf8(*c.game));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GameAddressPolicyTest, testing::ValuesIn(kHandOffCases));

}  // namespace
