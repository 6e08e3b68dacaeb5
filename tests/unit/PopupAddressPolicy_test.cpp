#include "launcher/PopupAddressPolicy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct PopupAddressCase {
    const char* what;
    std::u16string address;
    bool opens;
};

const PopupAddressCase kPopupAddressCases[] = {
    {"http", u"http://pay.example.com/order?id=7", true},
    {"https", u"https://sso.example.com/login", true},
    {"scheme in capitals", u"HTTPS://sso.example.com/", true},
    {"the blank page a script fills", u"about:blank", true},
    {"the blank page in capitals", u"About:Blank", true},

    {"another engine page", u"about:settings", false},
    {"the blank page with more behind it", u"about:blankx", false},
    {"local file", u"file:///C:/windows/win.ini", false},
    {"network path", u"\\\\host\\share\\page.html", false},
    {"resource of a module", u"res://ieframe.dll/navcancl.htm", false},
    {"help archive moniker", u"mk:@MSITStore:C:\\x.chm::/y.htm", false},
    {"script into a new window", u"javascript:alert(document.cookie)", false},
    {"a program's path", u"C:\\windows\\system32\\calc.exe", false},
    {"scheme without slashes", u"http:pay.example.com", false},
    {"a web address after something else", u" http://pay.example.com/", false},
    {"empty", u"", false},
};

void PrintTo(const PopupAddressCase& c, std::ostream* os) {
    *os << c.what;
}

class PopupAddressPolicyTest : public testing::TestWithParam<PopupAddressCase> {};

TEST_P(PopupAddressPolicyTest, OpensOnlyWebAddressesAndTheBlankPage) {
    EXPECT_EQ(MayOpenInPopup(GetParam().address), GetParam().opens);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupAddressPolicyTest, testing::ValuesIn(kPopupAddressCases));

}  // namespace
