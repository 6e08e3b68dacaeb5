/*
 * Checks how the client settings are read, from raw bytes down to single numbers. Bytes go through
 * LoadConfigBytes into a markup reader, ParseConfig copies the known keys from it into a record,
 * and SetConfigValue turns each text into a field, with ParseRect and ParseSize doing the numbers.
 * Tables of cases drive the whole path and the number parsing, and each record is compared as a
 * snapshot of all its fields. The tests fill records of their own and leave the process-wide one
 * unfilled.
 */
#include "app/ClientConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <ostream>
#include <string>

#include "tests/unit/FixtureFile.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// Everything a settings record holds, comparable in one go.
struct Settings {
    std::u16string loginURL;
    std::u16string playGamekeyWord;
    std::u16string clientName;
    // The empty braces zero the rectangles and the size. Designated initialisers that leave a
    // field out therefore expect it untouched.
    RECT closeRect{};
    RECT miniRect{};
    RECT loginWebRect{};
    SIZE loginFrameSize{};
};

// RECT and SIZE compared and printed through their fields.
std::array<int32_t, 4> Fields(const RECT& r) {
    // An array brings its own comparison and can be printed by the test library, which a plain
    // RECT cannot. The casts give one element type whatever the platform uses for the fields.
    return {static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
            static_cast<int32_t>(r.bottom)};
}
std::array<int32_t, 2> Fields(const SIZE& s) {
    return {static_cast<int32_t>(s.cx), static_cast<int32_t>(s.cy)};
}

Settings Snapshot(const CMicroClientConfig& config) {
    // The order must follow the declaration of Settings. Three of the values are rectangles, so
    // swapping two of them would still compile.
    return {InspectLoginURL(config).Str(), config.GetPlayGamekeyWord().Str(),
            config.GetClientName().Str(),  config.GetCloseRect(),
            config.GetMiniRect(),          config.GetLoginWebRect(),
            config.GetLoginFrameSize()};
}

// Texts are compared as UTF-8 so that a failure prints them readably.
void ExpectSettings(const Settings& actual, const Settings& expected) {
    EXPECT_EQ(Utf16ToUtf8(actual.loginURL), Utf16ToUtf8(expected.loginURL));
    EXPECT_EQ(Utf16ToUtf8(actual.playGamekeyWord), Utf16ToUtf8(expected.playGamekeyWord));
    EXPECT_EQ(Utf16ToUtf8(actual.clientName), Utf16ToUtf8(expected.clientName));
    EXPECT_EQ(Fields(actual.closeRect), Fields(expected.closeRect));
    EXPECT_EQ(Fields(actual.miniRect), Fields(expected.miniRect));
    EXPECT_EQ(Fields(actual.loginWebRect), Fields(expected.loginWebRect));
    EXPECT_EQ(Fields(actual.loginFrameSize), Fields(expected.loginFrameSize));
}

// What a record holds when nothing was read: empty texts and zero numbers. Rejected documents are
// expected to leave exactly this.
const Settings kDefaults{};

// Mirrors the values in settings/shipped.xml, so the two have to be changed together.
const Settings kShipped{
    .loginURL = u"http://127.0.0.1:8080/Client/login",
    .playGamekeyWord = u"client=1",
    .clientName = u"Valdrenne",
    .closeRect = {986, 139, 1017, 170},
    .miniRect = {955, 139, 987, 170},
    .loginWebRect = {308, 180, 991, 598},
    .loginFrameSize = {1080, 623},
};

const std::string kMark = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

std::string Shipped() {
    return ReadFixture("settings/shipped.xml");
}
// Cuts by length without looking at the bytes; that the fixture really starts with the mark is
// checked in ShippedFixtureIsTheShippedResource.
std::string ShippedWithoutMark() {
    return Shipped().substr(kMark.size());
}
std::string ShippedWithoutDeclaration() {
    const std::string bytes = ShippedWithoutMark();
    // Confirms that the declaration is there before its length is cut off; a different one would
    // leave a damaged document and misleading failures further on.
    EXPECT_EQ(bytes.substr(0, kDeclaration.size()), kDeclaration);
    return kMark + bytes.substr(kDeclaration.size());
}
std::string ShippedBare() {
    return ShippedWithoutDeclaration().substr(kMark.size());
}

// A settings document around the given children of the root.
std::string Doc(const std::string& children) {
    // Adds the declaration but no byte-order mark. The children bring their own line ends, if they
    // need any.
    return kDeclaration + "<microClient>\r\n" + children + "</microClient>\r\n";
}

// Works on its own copy, so kDefaults stays as it is. The change is a plain function pointer,
// which means the lambdas passed in cannot capture anything.
Settings With(Settings settings, void (*change)(Settings&)) {
    change(settings);
    return settings;
}

struct SettingsCase {
    const char* what;
    std::string bytes;
    bool accepted;  // the reader takes the document
    Settings expected;
};

// The test library finds this by its name and argument type and then shows the short label instead
// of the raw content of the case.
void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.what;
}

// Filled before main runs, fixture files included, and in the order of definition within this
// file. The constants it uses, such as kMark, kDeclaration, kDefaults and kShipped, must therefore
// stay above it.
const SettingsCase kSettingsCases[] = {
    {"the shipped resource", Shipped(), true, kShipped},
    {"without its byte-order mark", ShippedWithoutMark(), true, kShipped},
    {"without its XML declaration", ShippedWithoutDeclaration(), true, kShipped},
    {"without mark and declaration", ShippedBare(), true, kShipped},
    {"a rectangle of two numbers", Doc("<loginWebRect value=\"308,180\"/>"), true,
     With(kDefaults,
          [](Settings& s) {
              s.loginWebRect = {308, 180, 0, 0};
          })},
    {"a size written 1080 x 623", Doc("<loginFrameSize value=\"1080 x 623\"/>"), true,
     With(kDefaults,
          [](Settings& s) {
              // After 1080 the blank is the one skipped character. The next read starts at the x,
              // finds no digit and gives 0, so 623 is never reached.
              s.loginFrameSize = {1080, 0};
          })},
    {"spaces around a comma", Doc("<loginWebRect value=\" 308 , 180,991,598\"/>"), true,
     With(kDefaults,
          [](Settings& s) {
              // The blank after 308 is skipped as the separator, which leaves the comma to be read
              // as 0 and skipped in turn. Then come 180 and 991, and 598 is left over.
              s.loginWebRect = {308, 0, 180, 991};
          })},
    {"signs and a number too large", Doc("<miniRect value=\"-5,+7,99999999999,12\"/>"), true,
     With(kDefaults,
          [](Settings& s) {
              s.miniRect = {-5, 7, INT32_MAX, 12};
          })},
    {"a number too small", Doc("<closeRect value=\"-99999999999,1,2,3\"/>"), true,
     With(kDefaults,
          [](Settings& s) {
              s.closeRect = {INT32_MIN, 1, 2, 3};
          })},
    {"attribute spelled Value", Doc("<clientName Value=\"Valdrenne\"/>"), true, kDefaults},
    {"element spelled ClientName", Doc("<ClientName value=\"Valdrenne\"/>"), true, kDefaults},
    {"value as the second attribute", Doc("<clientName name=\"x\" value=\"Valdrenne\"/>"), true, kDefaults},
    {"an element without attributes", Doc("<clientName/><clientName>Valdrenne</clientName>"), true,
     kDefaults},
    {"two clientName elements: the later wins",
     Doc("<clientName value=\"First\"/>\r\n<clientName value=\"Second\"/>\r\n"), true,
     With(kDefaults, [](Settings& s) { s.clientName = u"Second"; })},
    {"a root of another name", "<settings><clientName value=\"Valdrenne\"/></settings>", true,
     With(kDefaults, [](Settings& s) { s.clientName = u"Valdrenne"; })},
    {"a setting one level deeper", Doc("<group><clientName value=\"Valdrenne\"/></group>"), true, kDefaults},
    {"a setting with children of its own",
     Doc("<clientName value=\"Outer\"><clientName value=\"Inner\"/></clientName>"), true,
     With(kDefaults, [](Settings& s) { s.clientName = u"Outer"; })},
    {"a setting beside the root, not in it", "<microClient/><clientName value=\"Valdrenne\"/>", true,
     kDefaults},
    {"an ampersand entity", Doc("<clientName value=\"Ab&amp;Cd\"/>"), true,
     With(kDefaults, [](Settings& s) { s.clientName = u"Ab&Cd"; })},
    {"leading and trailing spaces are kept", Doc("<clientName value=\"  Valdrenne \"/>"), true,
     With(kDefaults, [](Settings& s) { s.clientName = u"  Valdrenne "; })},
    {"non-ASCII text", Doc("<clientName value=\"\xE6\xB8\xB8\xE6\x88\x8F\"/>"), true,
     With(kDefaults, [](Settings& s) { s.clientName = u"\u6E38\u620F"; })},
    {"unknown and miscased keys are ignored", Doc("<windowTitle value=\"x\"/><loginurl value=\"x\"/>"), true,
     kDefaults},
    {"every text key", Doc("<loginURL value=\"u\"/><playGamekeyWord value=\"k\"/><clientName value=\"n\"/>"),
     true,
     With(kDefaults,
          [](Settings& s) {
              s.loginURL = u"u";
              s.playGamekeyWord = u"k";
              s.clientName = u"n";
          })},
    {"an unclosed setting rejects everything",
     Doc("<clientName value=\"Valdrenne\"/>\r\n<miniRect value=\"1,2,3,4\">\r\n"), false, kDefaults},
    {"a late markup error rejects everything",
     Doc("<clientName value=\"Valdrenne\"/>\r\n<miniRect value='1,2,3,4'/>\r\n"), false, kDefaults},
    {"the unclosed fixture", ReadFixture("settings/unclosed.xml"), false, kDefaults},
    {"UTF-16 text", ReadFixture("settings/utf16le.xml"), false, kDefaults},
    {"an empty resource", "", true, kDefaults},
};

class ConfigFromBytesTest : public testing::TestWithParam<SettingsCase> {};

// Runs each case through load and parse with a new reader and a new record. ParseConfig is called
// even after a rejected load, to show that nothing of a broken document gets into the record, not
// even settings that stood before the error.
TEST_P(ConfigFromBytesTest, TakesWhatTheLauncherTakes) {
    const SettingsCase& c = GetParam();
    CMarkup reader;
    // The size is passed along with the pointer because the content may hold zero bytes, as UTF-16
    // text does. The reader's own message is printed when the verdict differs.
    EXPECT_EQ(LoadConfigBytes(reader, reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
              c.accepted)
        << Utf16ToUtf8(reader.GetLastErrorMessage().View());
    CMicroClientConfig config;
    const bool parsed = ParseConfig(reader, config);
    // Accepting and parsing are two answers: the empty resource loads without an error, so whether
    // ParseConfig succeeds also depends on there being a root.
    EXPECT_EQ(parsed, c.accepted && reader.GetRoot().IsValid());
    ExpectSettings(Snapshot(config), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFromBytesTest, testing::ValuesIn(kSettingsCases));

// Guards the fixture's exact bytes. An editor or checkout that converts line ends, tidies the
// mixed tab and blank indentation or drops the mark would quietly weaken the cases built on it.
TEST(ConfigFromBytes, ShippedFixtureIsTheShippedResource) {
    const std::string bytes = Shipped();
    EXPECT_EQ(bytes.size(), 411u);
    EXPECT_EQ(bytes.substr(0, 3), kMark);
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\n\t<"), std::string::npos);
    EXPECT_NE(bytes.find("\n    <"), std::string::npos);
    EXPECT_NE(bytes.find("   value="), std::string::npos);
    EXPECT_EQ(bytes.find("\n\n"), std::string::npos);  // no bare LF anywhere
    // Looks at the byte before each LF. With the mark at the front, the first LF cannot be at
    // position 0.
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1)) {
        EXPECT_EQ(bytes[at - 1], '\r') << "bare LF at " << at;
    }
}

TEST(ConfigFromBytes, RejectionReasons) {
    CMarkup reader;
    const std::string unclosed = ReadFixture("settings/unclosed.xml");
    EXPECT_FALSE(LoadConfigBytes(reader, reinterpret_cast<const uint8_t*>(unclosed.data()), unclosed.size()));
    EXPECT_EQ(reader.GetLastErrorMessage().Str(), u"Unmatched closing tag");
    // The location is the remaining text from the point of the error, here the closing tag just
    // after its "</".
    EXPECT_EQ(reader.GetLastErrorLocation().Str(), u"microClient>\r\n");

    const std::string utf16 = ReadFixture("settings/utf16le.xml");
    // The same reader is used again, so this also shows that the second failure replaces the
    // message and location of the first.
    EXPECT_FALSE(LoadConfigBytes(reader, reinterpret_cast<const uint8_t*>(utf16.data()), utf16.size()));
    EXPECT_EQ(reader.GetLastErrorMessage().Str(), u"Expected start tag");
    // Bytes that are not valid UTF-8 come back as U+FFFD, so the start of the UTF-16 file shows as
    // two of them before the first bracket.
    EXPECT_EQ(reader.GetLastErrorLocation().Str(), u"\uFFFD\uFFFD<");
}

TEST(ParseConfig, NothingLoaded) {
    CMarkup reader;
    CMicroClientConfig config;
    EXPECT_FALSE(ParseConfig(reader, config));
    ExpectSettings(Snapshot(config), kDefaults);
}

// ParseConfig does not reset the record, so filling one record from two documents in a row mixes
// their values.
TEST(ParseConfig, FillsOnTopOfEarlierValues) {
    // Keys the document does not name keep what the record held.
    CMicroClientConfig config;
    config.SetConfigValue(u"clientName", u"Before");
    CMarkup reader(u"<microClient><miniRect value=\"1,2,3,4\"/></microClient>");
    EXPECT_TRUE(ParseConfig(reader, config));
    EXPECT_EQ(config.GetClientName().Str(), u"Before");
    EXPECT_EQ(Fields(config.GetMiniRect()), Fields(RECT{1, 2, 3, 4}));
}

// ---- SetConfigValue ----------------------------------------------------------------------

TEST(SetConfigValue, EachKeyItsField) {
    // Each number from 1 to 14 is used once, so a key that wrote to the wrong field or in the
    // wrong order would show up in the comparison.
    CMicroClientConfig config;
    config.SetConfigValue(u"loginWebRect", u"1,2,3,4");
    config.SetConfigValue(u"closeRect", u"5,6,7,8");
    config.SetConfigValue(u"miniRect", u"9,10,11,12");
    config.SetConfigValue(u"loginFrameSize", u"13,14");
    config.SetConfigValue(u"loginURL", u"http://127.0.0.1:8080/Client/login");
    config.SetConfigValue(u"playGamekeyWord", u"client=1");
    config.SetConfigValue(u"clientName", u"Valdrenne");
    ExpectSettings(Snapshot(config), {.loginURL = u"http://127.0.0.1:8080/Client/login",
                                      .playGamekeyWord = u"client=1",
                                      .clientName = u"Valdrenne",
                                      .closeRect = {5, 6, 7, 8},
                                      .miniRect = {9, 10, 11, 12},
                                      .loginWebRect = {1, 2, 3, 4},
                                      .loginFrameSize = {13, 14}});
}

// Keys must match exactly: another case, a trailing blank or the name of the root is not enough.
// The value would be visible in a text field as well as in a rectangle, so a wrong match could not
// hide.
TEST(SetConfigValue, UnknownKeysDoNothing) {
    CMicroClientConfig config;
    for (const char16_t* key :
         {u"", u"value", u"LoginURL", u"clientname", u"loginWebRect ", u"microClient"}) {
        config.SetConfigValue(key, u"1,2,3,4");
    }
    ExpectSettings(Snapshot(config), kDefaults);
}

TEST(SetConfigValue, TextsAreCopies) {
    CMicroClientConfig config;
    {
        // The inner scope destroys the reader before the name is checked. A record that kept
        // pointers into the reader's text would be left pointing at freed memory.
        CMarkup reader(u"<r><clientName value=\"Valdrenne\"/></r>");
        ParseConfig(reader, config);
    }  // the reader and its buffer are gone
    EXPECT_EQ(config.GetClientName().Str(), u"Valdrenne");
}

TEST(SetConfigValue, AccessorsReturnTheFieldsThemselves) {
    CMicroClientConfig config;
    EXPECT_EQ(&config.GetClientName(), &config.GetClientName());
    // Bound before the value is set and read afterwards. Code that holds such a reference sees
    // later changes, so it has to copy the rectangle if it needs a fixed one.
    const RECT& mini = config.GetMiniRect();
    config.SetConfigValue(u"miniRect", u"1,2,3,4");
    EXPECT_EQ(mini.right, 3);
}

TEST(GetConfig, OneRecordForTheProcess) {
    // Comparing addresses shows that both calls give the same object, so a value set through one
    // is seen through the other.
    EXPECT_EQ(&GetConfig(), &GetConfig());
}

// ---- reading numbers ---------------------------------------------------------------------

struct RectCase {
    const char* what;
    std::u16string text;
    RECT expected;
};

void PrintTo(const RectCase& c, std::ostream* os) {
    *os << c.what;
}

// Each read skips leading white space, takes a sign and digits, and then one character is dropped.
// In "+-1,2" the plus has no digit behind it, so it gives 0 and is dropped; then -1 and 2 follow,
// and the end gives 0. In "0x10,1,2,3" the read stops after the 0, the x is dropped and 10 becomes
// the second number, which pushes the 3 out.
const RectCase kRectCases[] = {
    {"four numbers", u"308,180,991,598", {308, 180, 991, 598}},
    {"empty", u"", {0, 0, 0, 0}},
    {"one number", u"7", {7, 0, 0, 0}},
    {"ends with the separator", u"1,2,3,", {1, 2, 3, 0}},
    {"trailing text ignored", u"1,2,3,4,5 and more", {1, 2, 3, 4}},
    {"any one character separates", u"1;2x3 4", {1, 2, 3, 4}},
    {"two separators: no digit, no move", u"1,,3,4", {1, 0, 3, 4}},
    {"leading zeros", u"0001,-0002,+03,4", {1, -2, 3, 4}},
    {"whitespace before each number", u"\t1,\r\n2,\v\f3, 4", {1, 2, 3, 4}},
    {"wide white space", u"\u30001,\u00A02,\u20033,\u20284", {1, 2, 3, 4}},
    {"a sign without digits reads 0 and does not move", u"+-1,2", {0, -1, 2, 0}},
    {"a sign then a space", u"- 5", {0, 5, 0, 0}},
    {"space after a number is the skipped character", u" 308 , 180,991,598", {308, 0, 180, 991}},
    {"limits",
     u"2147483647,-2147483648,2147483648,-2147483649",
     {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN}},
    {"far past the limits",
     u"99999999999999999999999,-99999999999999999999999,1,2",
     {INT32_MAX, INT32_MIN, 1, 2}},
    {"letters", u"a,b,c,d", {0, 0, 0, 0}},
    {"full-width digits are not digits", u"\uFF11,2,3,4", {0, 0, 2, 3}},
    {"hex is not read: 0, then x is skipped", u"0x10,1,2,3", {0, 10, 1, 2}},
};

class ParseRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(ParseRectTest, ReadsLikeWcstol) {
    // Starting from -1 shows that numbers missing from the text are written as 0 and not just left
    // alone.
    RECT rect{-1, -1, -1, -1};
    ParseRect(GetParam().text, rect);
    EXPECT_EQ(Fields(rect), Fields(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseRectTest, testing::ValuesIn(kRectCases));

struct SizeCase {
    const char* what;
    std::u16string text;
    SIZE expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.what;
}

// In the last case 4294967296 is 2 to the power of 32, which would wrap to 0 in 32 bits. The
// expected limits show that the value is held at the edge of the range instead.
const SizeCase kSizeCases[] = {
    {"two numbers", u"1080,623", {1080, 623}},
    {"1080 x 623", u"1080 x 623", {1080, 0}},
    {"one number", u"1080", {1080, 0}},
    {"empty", u"", {0, 0}},
    {"negative", u"-1,-2", {-1, -2}},
    {"extra numbers ignored", u"1,2,3", {1, 2}},
    {"too large", u"4294967296,-4294967296", {INT32_MAX, INT32_MIN}},
};

class ParseSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ParseSizeTest, ReadsLikeWcstol) {
    // As with the rectangles, -1 makes a field that was never written stand out wherever 0 is
    // expected.
    SIZE size{-1, -1};
    ParseSize(GetParam().text, size);
    EXPECT_EQ(Fields(size), Fields(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseSizeTest, testing::ValuesIn(kSizeCases));

}  // namespace
