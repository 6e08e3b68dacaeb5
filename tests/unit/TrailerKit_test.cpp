// microclient-kit trailer show|stamp|clear, run as an operator runs it, on files made from
// a real PE32 image.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/KitProcess.h"
#include "tests/unit/TinyPe32.h"

namespace {

using namespace kit_test;
using namespace tiny_pe32;
using nlohmann::json;
namespace fs = std::filesystem;

// The tables further down are built from these strings during static initialisation, which follows
// the order of definition in a file, so the strings must stay above them.
const std::string kLogin = "http://127.0.0.1:8080/Client/login";
const std::string kService = "http://127.0.0.1:8080/";

// The show command writes every byte that is not printable ASCII as \u00XX; a JSON reader
// turns that into the code point of the same value.
std::string AsCodePoints(const std::string& bytes) {
    std::string utf8;
    for (const char c : bytes) {
        // Plain char may be signed; without the cast 0xB5 would be negative and pass as ASCII.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
        } else {
            // Two-byte UTF-8 is enough for values up to 0xFF. 0xB5 gives 0xC0 | 2 = 0xC2 and 0x80
            // | 0x35 = 0xB5.
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

// The stamped file: the image, the text, its zero byte and zero bytes up to a multiple of 8.
std::string Stamped(const std::string& image, const std::string& text) {
    std::string bytes = image + text + '\0';
    // The outer remainder turns a padding of 8 into 0 when the size already fits. With an image
    // that is a multiple of 8 and 57 bytes of text, the zero byte makes 58, and 8 - 2 = 6 more
    // bytes reach 64.
    bytes.append((8 - bytes.size() % 8) % 8, '\0');
    return bytes;
}

// Runs the show command and returns its parsed output. A wrong exit code or line count is recorded
// without stopping, so the message from the tool is seen even when parsing then throws.
json Show(const fs::path& exe) {
    const KitResult result = RunKit({"trailer", "show", exe.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one JSON object on one line: " << result.out;
    return json::parse(result.out);
}

struct ShowCase {
    const char* what;
    std::string tail;  // what lies behind the last section
    std::string text;
    std::vector<std::string> pieces;
    // No value means that the report must hold null for the address, which is not the same as an
    // empty string.
    std::optional<std::string> login;  // as UTF-8
    std::optional<std::string> service;
};

// The text runs to the first zero byte or to 256 bytes, and its non-empty parts between separators
// are the pieces. With a separator the first piece is the login and the second the service;
// without one neither is set, although the piece is still listed. Tails with a zero byte are given
// with their length, because a literal would otherwise end there: L|S, the zero and X|Y make 7. In
// the long row 2 + 254 = 256 bytes fill the window, so the word behind them must not show up.
const ShowCase kShowCases[] = {
    {"login and service",
     kLogin + "|" + kService + std::string(5, '\0'),
     kLogin + "|" + kService,
     {kLogin, kService},
     kLogin,
     kService},
    {"a third address is ignored", std::string("L|S|T\0", 6), "L|S|T", {"L", "S", "T"}, "L", "S"},
    {"leading separator", std::string("|L\0", 3), "|L", {"L"}, "L", std::nullopt},
    {"trailing separator", std::string("L|\0", 3), "L|", {"L"}, "L", std::nullopt},
    {"doubled separator", std::string("L||S\0", 5), "L||S", {"L", "S"}, "L", "S"},
    {"no separator", std::string("L\0", 2), "L", {"L"}, std::nullopt, std::nullopt},
    {"only a separator", std::string("|\0", 2), "|", {}, std::nullopt, std::nullopt},
    {"only separators", std::string("||\0", 3), "||", {}, std::nullopt, std::nullopt},
    {"nothing behind the last section", "", "", {}, std::nullopt, std::nullopt},
    {"zero bytes only", std::string(8, '\0'), "", {}, std::nullopt, std::nullopt},
    {"the text ends at its zero byte", std::string("L|S\0X|Y", 7), "L|S", {"L", "S"}, "L", "S"},
    {"256 bytes without a zero byte",
     "L|" + std::string(254, 's') + "beyond",
     "L|" + std::string(254, 's'),
     {"L", std::string(254, 's')},
     "L",
     std::string(254, 's')},
    {"UTF-8 address",
     std::string("L|http://x/\xE5\xAE\xA2\xE6\x9C\x8D\0", 18),
     "L|http://x/\xE5\xAE\xA2\xE6\x9C\x8D",
     {"L", "http://x/\xE5\xAE\xA2\xE6\x9C\x8D"},
     "L",
     "http://x/\xE5\xAE\xA2\xE6\x9C\x8D"},
    {"address that is not UTF-8 is shown byte by byte",
     std::string("L|\xB5\xC7\0", 5),
     "L|\xB5\xC7",
     {"L", "\xB5\xC7"},
     "L",
     AsCodePoints("\xB5\xC7")},
};

void PrintTo(const ShowCase& c, std::ostream* os) {
    *os << c.what;
}

class TrailerShowTest : public testing::TestWithParam<ShowCase> {};

TEST_P(TrailerShowTest, ReportsWhatTheLauncherReads) {
    const ShowCase& c = GetParam();
    const ScratchFolder folder;
    const std::string image = Image();
    WriteFile(folder / "launcher.exe", image + c.tail);

    const json report = Show(folder / "launcher.exe");
    // The sections of the image end with the file, so the trailer starts at its size.
    EXPECT_EQ(report["offset"], image.size());
    EXPECT_EQ(report["text"], AsCodePoints(c.text));
    std::vector<std::string> pieces;
    for (const std::string& piece : c.pieces) pieces.push_back(AsCodePoints(piece));
    EXPECT_EQ(report["pieces"], json(pieces));
    // Both branches are wrapped as json because the conditional operator needs one common type.
    EXPECT_EQ(report["login"], c.login ? json(*c.login) : json(nullptr));
    EXPECT_EQ(report["service"], c.service ? json(*c.service) : json(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailerShowTest, testing::ValuesIn(kShowCases));

TEST(TrailerShow, EscapesEverythingThatIsNotPrintableAscii) {
    const ScratchFolder folder;
    const std::string image = Image();
    WriteFile(folder / "launcher.exe", image + std::string("L\"\\|S\n\x7F\xE4\xB8\xAD\0", 11));

    // Compares the raw output, since a JSON parser would undo the escapes that are being checked.
    // The three bytes E4 B8 AD stay three escapes in text and pieces, but decode to the single
    // unit 4e2d in the service address.
    const KitResult result = RunKit({"trailer", "show", (folder / "launcher.exe").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Bytes as \u00XX in text and pieces; the decoded addresses as UTF-16 units.
    EXPECT_EQ(result.out, "{\"offset\": " + std::to_string(image.size()) +
                              ", \"text\": \"L\\\"\\\\|S\\u000a\\u007f\\u00e4\\u00b8\\u00ad\", "
                              "\"pieces\": [\"L\\\"\\\\\", \"S\\u000a\\u007f\\u00e4\\u00b8\\u00ad\"], "
                              "\"login\": \"L\\\"\\\\\", \"service\": \"S\\u000a\\u007f\\u4e2d\"}\n");
}

TEST(TrailerShow, SaysWhenTheLauncherWouldUseTheAnsiCodePage) {
    const ScratchFolder folder;
    // 0xB5 is a continuation byte and cannot start a UTF-8 sequence, so the service address does
    // not decode, while the login is plain ASCII. This is a warning and not a failure: the exit
    // code stays 0 and the message must not mention the login.
    WriteFile(folder / "launcher.exe", Image() + std::string("L|\xB5\xC7\0", 5));
    const KitResult result = RunKit({"trailer", "show", (folder / "launcher.exe").string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.err.find("service address is not UTF-8"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("login"), std::string::npos) << result.err;
}

TEST(TrailerStamp, StampShowAndClearRoundTrip) {
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    const std::string image = Image();
    WriteFile(exe, image);

    const KitResult stamped =
        RunKit({"trailer", "stamp", exe.string(), "--login", kLogin, "--service", kService});
    ASSERT_EQ(stamped.exitCode, 0) << stamped.err;
    EXPECT_EQ(ReadFile(exe), Stamped(image, kLogin + "|" + kService));
    EXPECT_EQ(ReadFile(exe).size() % 8, 0u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"launcher.exe"}) << "no temporary file is left";

    const json report = Show(exe);
    EXPECT_EQ(report["login"], kLogin);
    EXPECT_EQ(report["service"], kService);

    const KitResult cleared = RunKit({"trailer", "clear", exe.string()});
    ASSERT_EQ(cleared.exitCode, 0) << cleared.err;
    // Clearing takes away the text, the zero byte and the padding, so the file is byte for byte
    // what it was before stamping.
    EXPECT_EQ(ReadFile(exe), image);
    EXPECT_EQ(Show(exe)["login"], nullptr);

    // Clearing a file without a trailer succeeds and changes nothing, so the command can be
    // repeated.
    const KitResult clearedAgain = RunKit({"trailer", "clear", exe.string()});
    EXPECT_EQ(clearedAgain.exitCode, 0) << clearedAgain.err;
    EXPECT_EQ(ReadFile(exe), image);
}

TEST(TrailerStamp, ReplacesTheTrailerThatWasThere) {
    const std::string image = Image();
    // What may lie behind the image and still be replaced. Stamping must start again at the end of
    // the last section; appending to the old bytes, or leaving the end of a longer trailer behind,
    // would break the exact comparison below.
    const struct {
        const char* what;
        std::string before;
    } cases[] = {
        {"a longer trailer of ours", Stamped(image, std::string(200, 'a') + "|" + std::string(50, 'b'))},
        {"an older trailer without zero byte or padding", image + "http://old/login|http://old/"},
        {"a full window without zero byte", image + std::string(256, 'x')},
        {"padding only", image + std::string(8, '\0')},
    };
    // 24 bytes of text: the image ends on a multiple of 8, so only the zero byte makes the
    // file need padding.
    const std::string login = "http://n/login";
    const std::string service = "http://n/";
    for (const auto& c : cases) {
        const ScratchFolder folder;
        const fs::path exe = folder / "launcher.exe";
        WriteFile(exe, c.before);
        const KitResult result =
            RunKit({"trailer", "stamp", exe.string(), "--login", login, "--service", service});
        EXPECT_EQ(result.exitCode, 0) << c.what << ": " << result.err;
        // 24 bytes of text and the zero byte make 25, so seven more reach 32: eight zero bytes in
        // total.
        EXPECT_EQ(ReadFile(exe), image + login + "|" + service + std::string(8, '\0')) << c.what;
    }
}

TEST(TrailerStamp, WritesToAnOtherFileAndKeepsThePermissions) {
    const ScratchFolder folder;
    const fs::path exe = folder / "unstamped.exe";
    const fs::path out = folder / "microclient.exe";
    const std::string image = Image();
    WriteFile(exe, image);
    // A mode that a newly created file is unlikely to get by itself, so that equal permissions at
    // the end show they were copied from the input.
    fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The output exists already, which shows that it is replaced as a whole and not appended to.
    WriteFile(out, "the previous build");

    const KitResult result = RunKit(
        {"trailer", "stamp", exe.string(), "--login", kLogin, "--service", kService, "-o", out.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ReadFile(exe), image);
    EXPECT_EQ(ReadFile(out), Stamped(image, kLogin + "|" + kService));
    EXPECT_EQ(fs::status(out).permissions(), fs::status(exe).permissions());
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"microclient.exe", "unstamped.exe"}));
}

TEST(TrailerStamp, TakesTheLongestTextThatFitsAndUtf8Addresses) {
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    const std::string image = Image();
    // The first pair makes 255 bytes of text, which fill the 256-byte window together with the
    // zero byte. One more byte in the service address is the 256-byte row in kRefusalCases. The
    // second pair has multi-byte characters in host and path.
    const struct {
        std::string login;
        std::string service;
    } cases[] = {
        {"http://" + std::string(193, 'l'), "http://" + std::string(47, 's')},  // 200 + 1 + 54 bytes
        {"http://\xE4\xB8\xAD.cn/\xE7\x99\xBB\xE5\xBD\x95", "http://\xE4\xB8\xAD.cn/"},
    };
    for (const auto& c : cases) {
        WriteFile(exe, image);
        const KitResult result =
            RunKit({"trailer", "stamp", exe.string(), "--login", c.login, "--service", c.service});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const json report = Show(exe);
        // Show prints these characters as escapes, and the parser turns them back into UTF-8, so
        // they compare directly with what was passed in.
        EXPECT_EQ(report["login"], c.login);
        EXPECT_EQ(report["service"], c.service);
    }
}

struct RefusalCase {
    const char* what;
    // A function instead of the bytes, so that the fixture is read when the test runs and not
    // while the table is initialised.
    std::function<std::string()> file;
    std::string command;
    std::vector<std::string> options;  // behind EXE
    // In these rows 2 goes with a file that cannot be read as a complete PE32 image, and 1 with
    // arguments or a readable image that the command declines.
    int exitCode;
    const char* says;  // part of the message
};

// Valid addresses for the rows about the file, so that the refusal can come from nothing but the
// file. It has to stand above kRefusalCases, which copies it during initialisation.
const std::vector<std::string> kGoodAddresses{"--login", kLogin, "--service", kService};

// Applies one edit to a new copy of the image, so the rows do not affect each other and each
// differs from a good file in one respect.
std::string Edited(const std::function<void(std::string&)>& edit) {
    std::string image = Image();
    edit(image);
    return image;
}

std::string Signed() {
    // The size in the certificate table entry and the number of bytes appended must agree, here
    // 0x1238; the content of those bytes is filler.
    return Edited([](std::string& i) { PutU32(i, NtHeaders(i) + kCertificateTableSize, 0x1238); }) +
           std::string(0x1238, '\x5A');
}

// Rows sit just past limits that other tests accept: 257 bytes without a zero byte are refused
// where 256 are replaced, and a non-zero byte behind the zero byte stops even clear, as those
// bytes may belong to something else. In the last row the first section gets a raw size of 0x1000,
// or 4096; the reported end of 5120 is that plus its file offset of 1024. The message counts
// sections from 1, while SectionHeader counts from 0.
const RefusalCase kRefusalCases[] = {
    {"empty login", Image, "stamp", {"--login", "", "--service", kService}, 1, "--login is empty"},
    {"empty service", Image, "stamp", {"--login", kLogin, "--service", ""}, 1, "--service is empty"},
    {"login holding the separator",
     Image,
     "stamp",
     {"--login", "http://a/?x|y", "--service", kService},
     1,
     "--login holds \"|\""},
    {"service holding the separator",
     Image,
     "stamp",
     {"--login", kLogin, "--service", "|"},
     1,
     "--service holds \"|\""},
    {"a text of 256 bytes",
     Image,
     "stamp",
     {"--login", "http://" + std::string(193, 'l'), "--service", "http://" + std::string(48, 's')},
     1,
     "would be 256 bytes"},
    {"a text file", [] { return std::string("MZ is not enough\n"); }, "stamp", kGoodAddresses, 2,
     "not a PE32 image"},
    {"a text file shown", [] { return std::string("hello\n"); }, "show", {}, 2, "not a PE32 image"},
    {"a text file cleared", [] { return std::string("hello\n"); }, "clear", {}, 2, "not a PE32 image"},
    {"a 64-bit image",
     [] { return Edited([](std::string& i) { PutU16(i, NtHeaders(i) + kOptionalHeaderMagic, 0x20B); }); },
     "stamp", kGoodAddresses, 2, "0x20B (a 64-bit PE32+ image)"},
    {"headers cut short", [] { return Image().substr(0, 300); }, "stamp", kGoodAddresses, 2,
     "runs past the end"},
    {"no sections",
     [] { return Edited([](std::string& i) { PutU16(i, NtHeaders(i) + kNumberOfSections, 0); }); },
     "show",
     {},
     2,
     "no sections"},
    {"last section cut short", [] { return Image().substr(0, Image().size() - 512); }, "stamp",
     kGoodAddresses, 2, "the file is cut short"},
    {"signed", Signed, "stamp", kGoodAddresses, 1, "signed"},
    {"signed, cleared", Signed, "clear", {}, 1, "signed"},
    {"a symbol table behind the last section",
     [] { return Image() + std::string(".file\0\0\0\x01\x02", 10) + std::string(300, 'x'); }, "stamp",
     kGoodAddresses, 1, "are not a URL trailer"},
    {"data behind a trailer",
     [] { return Image() + std::string("L|S\0\0\x01", 6); },
     "clear",
     {},
     1,
     "are not a URL trailer"},
    {"more than a window of text", [] { return Image() + std::string(257, 'x'); }, "stamp", kGoodAddresses, 1,
     "are not a URL trailer"},
    {"an optional header the launcher does not expect",
     [] { return Edited([](std::string& i) { PutU16(i, NtHeaders(i) + kSizeOfOptionalHeader, 240); }); },
     "stamp", kGoodAddresses, 1, "not 224"},
    {"a section ending behind the last one",
     [] { return Edited([](std::string& i) { PutU32(i, SectionHeader(i, 0) + kSizeOfRawData, 0x1000); }); },
     "stamp", kGoodAddresses, 1, "section 1 of 5 ends at offset 5120"},
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.what;
}

class TrailerRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Runs one refused command and checks the exit code, a part of the message and that nothing
// changed on disk. Standard output must stay empty, for show as well, so a script never takes a
// partial report for a result.
TEST_P(TrailerRefusalTest, SaysWhyAndLeavesTheFileAsItWas) {
    const RefusalCase& c = GetParam();
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    // Built once and kept, so the comparison at the end uses the very bytes that were written.
    const std::string before = c.file();
    WriteFile(exe, before);

    std::vector<std::string> args{"trailer", c.command, exe.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const KitResult result = RunKit(args);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile(exe), before);
    // No temporary file may stay behind after a refusal either.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"launcher.exe"});
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailerRefusalTest, testing::ValuesIn(kRefusalCases));

// With -o there are two files to protect: a signed input is refused, and the earlier build at the
// output path must survive, so the output may not be emptied before the input has been accepted.
TEST(TrailerStamp, ARefusalLeavesTheOutputFileAsItWasToo) {
    const ScratchFolder folder;
    const fs::path exe = folder / "unstamped.exe";
    const fs::path out = folder / "microclient.exe";
    WriteFile(exe, Signed());
    WriteFile(out, "the previous build");

    const KitResult result = RunKit(
        {"trailer", "stamp", exe.string(), "--login", kLogin, "--service", kService, "-o", out.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFile(exe), Signed());
    EXPECT_EQ(ReadFile(out), "the previous build");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"microclient.exe", "unstamped.exe"}));
}

TEST(TrailerStamp, AnOutputFolderThatDoesNotExistIsAClearFailure) {
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    WriteFile(exe, Image());

    const KitResult result = RunKit({"trailer", "stamp", exe.string(), "--login", kLogin, "--service",
                                     kService, "-o", (folder / "missing" / "microclient.exe").string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("cannot write"), std::string::npos) << result.err;
    // Just the end of the path is compared, because the scratch folder in front of it is not known
    // here.
    EXPECT_NE(result.err.find("missing/microclient.exe"), std::string::npos) << result.err;
    // A failed write to the output path must not fall back to stamping the input in place.
    EXPECT_EQ(ReadFile(exe), Image());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"launcher.exe"});
}

}  // namespace
