// How the kit prints text from its inputs: whatever a terminal would act on is escaped, every
// other character, non-ASCII text included, stays as it is.
#include "tools/kit/PrintableText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PrintCase {
    const char* what;
    // A std::string because one input holds a NUL: it is built with its length of 12, where a
    // plain literal would end at the NUL.
    std::string input;
    std::string printed;
};

TEST(PrintableText, EscapesWhatATerminalWouldActOn) {
    const PrintCase cases[] = {
        {"plain ASCII", "login.xml", "login.xml"},
        {"CR, LF and TAB by name", "a\rb\nc\td", "a\\rb\\nc\\td"},
        {"a backslash, so that escapes read back one way", "a\\x1b", "a\\\\x1b"},
        {"ESC, BEL and NUL", std::string("\x1b]0;X\x07\x1b[2J\0z", 12), "\\x1b]0;X\\x07\\x1b[2J\\x00z"},
        {"the last C0 control, DEL and the character between", "\x1f~\x7f", "\\x1f~\\x7f"},
        {"C1 controls", "\xc2\x80\xc2\x9b\xc2\x9f", "\\u0080\\u009b\\u009f"},
        {"the first character after them, and other text", "\xc2\xa0\xe4\xb8\xad\xf0\x9f\x98\x80",
         "\xc2\xa0\xe4\xb8\xad\xf0\x9f\x98\x80"},
        {"a byte that begins no sequence", "a\xff\x80z", "a\\xff\\x80z"},
        {"an overlong form of ESC", "\xc0\x9b", "\\xc0\\x9b"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"an encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"a value above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a sequence cut short by the end", "a\xe4\xb8", "a\\xe4\\xb8"},
        {"a sequence cut short by a control", "\xe4\x1b[", "\\xe4\\x1b["},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintableText(c.input), c.printed);
    }
}

TEST(PrintableText, JsonKeepsItsOwnEscapesAndGainsOnesForDelAndC1) {
    const PrintCase cases[] = {
        {"already escaped by the writer", R"({"name":"a\u001bb\\c"})", R"({"name":"a\u001bb\\c"})"},
        {"DEL and C1 in a string", "{\"name\":\"a\x7f\xc2\x9b\xe4\xb8\xad\"}",
         R"({"name":"a\u007f\u009b)"
         "\xe4\xb8\xad\"}"},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PrintableJson(c.input), c.printed);
    }
}

}  // namespace
