/*
 * Checks which UTF-16 strings IsOpenableServiceAddress accepts as addresses to open. One table
 * pairs inputs with the expected answer, and the parameterised test runs once per row and compares
 * the two, so a new rule needs no more than a new row.
 */
#include "launcher/ServiceAddressPolicy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct AddressCase {
    const char* what;
    // A string with its own length instead of a pointer, so that a row can carry a zero unit in
    // the middle.
    std::u16string address;
    bool opens;
};

// The zero-unit row passes its length of 10: seven units of scheme and slashes, then a, the zero
// and b. Without the length the literal would end at the zero and leave a plain host.
const AddressCase kAddressCases[] = {
    {"http address", u"http://127.0.0.1:8080/", true},
    {"https address", u"https://kefu.example.com/chat?game=1#top", true},
    {"scheme in capitals", u"HTTP://example.com/", true},
    {"scheme in mixed case", u"hTtPs://example.com", true},
    {"host without a path", u"http://example.com", true},
    {"address with Chinese path", u"http://127.0.0.1:8080/\u5BA2\u670D", true},
    {"percent-encoded space", u"http://example.com/a%20b", true},

    {"empty", u"", false},
    {"scheme only", u"http://", false},
    {"no host after the slashes", u"http:///c:/windows/notepad.exe", false},
    {"query instead of host", u"https://?x=1", false},
    {"backslash instead of host", u"http://\\\\server\\share\\setup.exe", false},
    {"one slash", u"http:/example.com", false},
    {"no slashes", u"http:example.com", false},
    {"file address", u"file:///C:/Windows/System32/calc.exe", false},
    {"plain path", u"C:\\Windows\\System32\\calc.exe", false},
    {"program name", u"calc.exe", false},
    {"UNC path", u"\\\\server\\share\\setup.exe", false},
    {"other scheme", u"ftp://example.com/", false},
    {"script scheme", u"javascript:alert(1)", false},
    {"scheme as suffix", u"xhttp://example.com/", false},
    {"leading space", u" http://example.com/", false},
    {"space inside", u"http://example.com/a b", false},
    {"quote to add arguments", u"http://example.com/\" --new-window file:///c:/", false},
    {"tab inside", u"http://example.com/\tx", false},
    {"line break at the end", u"http://example.com/\r\n", false},
    {"zero unit inside", std::u16string(u"http://a\0b", 10), false},
    {"delete character", u"http://example.com/\x7F", false},
};

// googletest finds this by argument-dependent lookup and shows the row's label in its output in
// place of a byte dump.
void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << c.what;
}

class ServiceAddressPolicyTest : public testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddressPolicyTest, OpensOnlyWellFormedWebAddresses) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(IsOpenableServiceAddress(c.address), c.opens);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServiceAddressPolicyTest, testing::ValuesIn(kAddressCases));

}  // namespace
