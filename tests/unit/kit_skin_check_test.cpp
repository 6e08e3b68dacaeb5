// `microclient-kit skin check`: a line per layout with the launcher's own reasons, the images
// a layout names that the skin cannot give, and the exit codes an operator's script relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/KitProcess.h"
#include "tests/unit/ZipFixtureBuilder.h"

namespace {

using kit_test::RunKit;
using kit_test::ScratchFolder;

// Built from a path the build passes in as a macro, so the fixtures are found whatever folder the
// tests run from.
const std::string kFixtures = std::string(MC_FIXTURES_DIR) + "/kit";

// The stand-by layout for cases whose subject lies elsewhere. It holds one control, because a
// layout with none is an error, and it names no image, so an "ok" line for it is never followed by
// a missing image line.
constexpr const char* kGoodLayout =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Window>\r\n\t<VerticalLayout name=\"root\" "
    "/>\r\n</Window>\r\n";

// Takes the finished fixture rather than its entries, so that a test can damage the bytes between
// building and writing, as the checksum test does. The returned path points into the scratch
// folder, so the caller has to keep that folder for as long as the kit needs the file.
std::string WriteArchive(const ScratchFolder& scratch, const std::string& name, const ZipFixture& zip) {
    const std::string path = (scratch / name).string();
    kit_test::WriteFile(path, std::string(zip.bytes.begin(), zip.bytes.end()));
    return path;
}

// Runs on the real skin folder of the source tree, and the output is compared whole. Adding,
// renaming or breaking a layout there, or removing an image one of them names, therefore shows up
// in this test and in the packed one below.
TEST(KitSkinCheck, TheProjectSkinPasses) {
    const kit_test::KitResult result = RunKit({"skin", "check", std::string(MC_SOURCE_DIR) + "/skin"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "login.xml: ok\nloginWebWnd.xml: ok\nplayGameWindow.xml: ok\n");
}

TEST(KitSkinCheck, TheProjectSkinPassesOncePacked) {
    // The package holds the skin folder's layouts and images; its build files and art stay out.
    const ScratchFolder scratch;
    const std::filesystem::path files = scratch / "files";
    std::filesystem::create_directory(files);
    // The iterator does not descend into subfolders, so only files lying directly in the skin
    // folder reach the package.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(MC_SOURCE_DIR) + "/skin")) {
        const std::string extension = entry.path().extension().string();
        // This comparison respects case, unlike the kit's image lookup: a file ending in ".PNG"
        // would not be copied, and a layout naming it would then get a missing image line.
        if (extension == ".xml" || extension == ".png")
            std::filesystem::copy_file(entry.path(), files / entry.path().filename());
    }
    const std::string package = (scratch / "skin.zip").string();
    // An assertion rather than an expectation, since without a package the check below would fail
    // for an unrelated reason.
    ASSERT_EQ(RunKit({"skin", "pack", files.string(), "-o", package}).exitCode, 0);
    const kit_test::KitResult result = RunKit({"skin", "check", package});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The same text as for the folder: packing must change neither the order of the lines nor the
    // verdicts.
    EXPECT_EQ(result.out, "login.xml: ok\nloginWebWnd.xml: ok\nplayGameWindow.xml: ok\n");
}

// The fixture skin holds one fault of each kind a folder can show: the launcher's layouts
// first, then the others in name order; missing images right after the layout naming them.
TEST(KitSkinCheck, EveryFaultOfAFolderGetsItsLine) {
    // The whole output is compared, so the order of the lines is tested along with their wording.
    // In the parse error the quoted source has its line breaks and tabs written out as \n and \t,
    // which keeps each report on one line for scripts that read line by line.
    const kit_test::KitResult result = RunKit({"skin", "check", kFixtures + "/check-skin"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              // PRESENT.png is found for present.png, as the launcher ignores ASCII case.
              "login.xml: ok\n"
              "login.xml: missing image missing.png\n"
              "login.xml: missing image broken.png (the entry is no image the launcher can decode)\n"
              // Only the game window registers Logo.png in code.
              "login.xml: missing image Logo.png\n"
              "loginWebWnd.xml: error: Expected attribute value at: '0,0,0,98'>\\n\\t<VerticalLayout "
              "/>\\n</Window>\\n\n"
              // Image elements are asked for too, every file pair of a descriptor, and none with a
              // resource type: those are the executable's resources.
              "playGameWindow.xml: ok\n"
              "playGameWindow.xml: missing image preloaded.png\n"
              "playGameWindow.xml: missing image second.png\n"
              "empty.xml: error: File is empty at: empty.xml\n"
              "nocontrol.xml: error: Layout holds no control at: <Window>\n");
}

// One archive and the complete standard output expected for it. The description only labels a
// failure through SCOPED_TRACE.
struct ArchiveCase {
    const char* what;
    std::vector<ZipFixtureEntry> entries;
    const char* expected;
};

TEST(KitSkinCheck, ArchiveReasonsAreTheLaunchersOwn) {
    // 4,194,305 spaces, one byte past 4 MiB, so the case fails if the limit is moved up by even a
    // single byte. The size is reported rather than the missing XML, which shows that it is tested
    // before parsing.
    const std::string tooLarge(4u * 1024u * 1024u + 1u, ' ');
    // Each case has at least one failing layout, because the loop expects exit code 1 throughout.
    // The upper-case entry of the second case is found, yet its line carries the launcher's
    // spelling of the name. The third value of an entry is its compression method.
    const std::vector<ArchiveCase> cases = {
        {"a package without two of the launcher's layouts",
         {{"login.xml", kGoodLayout}},
         "login.xml: ok\n"
         "loginWebWnd.xml: error: Could not find ziped file at: loginWebWnd.xml\n"
         "playGameWindow.xml: error: Could not find ziped file at: playGameWindow.xml\n"},
        {"a layout over 4 MiB once inflated, and an empty one",
         {{"login.xml", tooLarge}, {"loginWebWnd.xml", ""}, {"PLAYGAMEWINDOW.XML", kGoodLayout}},
         "login.xml: error: File too large at: login.xml\n"
         "loginWebWnd.xml: error: File is empty at: loginWebWnd.xml\n"
         "playGameWindow.xml: ok\n"},
        {"a layout stored under a method the launcher cannot unzip",
         {{"login.xml", kGoodLayout, 12},
          {"loginWebWnd.xml", kGoodLayout},
          {"playGameWindow.xml", kGoodLayout}},
         "login.xml: error: Could not unzip file at: login.xml\n"
         "loginWebWnd.xml: ok\n"
         "playGameWindow.xml: ok\n"},
    };
    for (const ArchiveCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder scratch;
        const kit_test::KitResult result =
            RunKit({"skin", "check", WriteArchive(scratch, "skin.zip", BuildZipFixture(c.entries))});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, c.expected);
    }
}

TEST(KitSkinCheck, AnEntryWithABrokenChecksumCannotBeUnzipped) {
    // Method 0 stores the data uncompressed, so a changed byte cannot upset a decompressor first:
    // the checksum is the only thing left to notice it.
    ZipFixture zip = BuildZipFixture({{"login.xml", kGoodLayout, 0}});
    // Flipping the lowest bit turns the layout's opening '<' (0x3C) into '=' (0x3D) and leaves
    // every length and offset in the archive as it was.
    zip.bytes[zip.dataAt[0]] ^= 0x01;  // the stored bytes no longer match their CRC-32
    const ScratchFolder scratch;
    const kit_test::KitResult result = RunKit({"skin", "check", WriteArchive(scratch, "skin.zip", zip)});
    EXPECT_EQ(result.exitCode, 1);
    // Only the first line is compared, because the archive lacks the launcher's other two layouts
    // and they add error lines of their own.
    EXPECT_EQ(result.out.substr(0, result.out.find('\n')),
              "login.xml: error: Could not unzip file at: login.xml");
    EXPECT_NE(result.err.find("login.xml"), std::string::npos)
        << "the note says what is wrong with the entry";
}

TEST(KitSkinCheck, AFileThatIsNoArchiveFailsEveryLayoutAsTheLauncherWould) {
    const ScratchFolder scratch;
    // The file exists and can be read, so this is exit code 1 with a line per layout, not the exit
    // code 2 of a path that cannot be read.
    kit_test::WriteFile(scratch / "skin.zip", "this is not a zip archive");
    const kit_test::KitResult result = RunKit({"skin", "check", (scratch / "skin.zip").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              "login.xml: error: Error opening zip file at: login.xml\n"
              "loginWebWnd.xml: error: Error opening zip file at: loginWebWnd.xml\n"
              "playGameWindow.xml: error: Error opening zip file at: playGameWindow.xml\n");
    EXPECT_NE(result.err.find("cannot be opened as a skin package"), std::string::npos) << result.err;
}

TEST(KitSkinCheck, ImagesOfAPackageAreFoundWithoutRegardToCase) {
    // Names an image in both ways an attribute can: inside a file='...' descriptor and as a bare
    // file name. One is present under another case and one is absent, so a lookup that finds
    // everything fails just as one that finds nothing.
    const std::string layout =
        "<Window><VerticalLayout bkimage=\"file='Back.PNG'\"><Button normalimage=\"gone.png\" "
        "/></VerticalLayout>"
        "</Window>";
    // The image has to be a real one, since an entry that cannot be decoded is reported as missing
    // too.
    const std::vector<ZipFixtureEntry> entries = {
        {"login.xml", layout},
        {"loginWebWnd.xml", kGoodLayout},
        {"playGameWindow.xml", kGoodLayout},
        {"back.png", kit_test::ReadFile(kFixtures + "/check-skin/present.png")}};
    const ScratchFolder scratch;
    const kit_test::KitResult result =
        RunKit({"skin", "check", WriteArchive(scratch, "skin.zip", BuildZipFixture(entries))});
    // All three layouts are "ok", so the missing image alone makes the exit code 1.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.out,
        "login.xml: ok\nlogin.xml: missing image gone.png\nloginWebWnd.xml: ok\nplayGameWindow.xml: ok\n");
}

TEST(KitSkinCheck, OneLayoutFileIsCheckedWithTheImagesOfItsFolder) {
    struct FileCase {
        std::string file;
        int exitCode;
        const char* expected;
    };
    const FileCase cases[] = {
        // Every image the project's login layout names lies beside it.
        {std::string(MC_SOURCE_DIR) + "/skin/login.xml", 0, "login.xml: ok\n"},
        {kFixtures + "/check-skin/login.xml", 1,
         "login.xml: ok\n"
         "login.xml: missing image missing.png\n"
         "login.xml: missing image broken.png (the entry is no image the launcher can decode)\n"
         "login.xml: missing image Logo.png\n"},
        {kFixtures + "/check-skin/nocontrol.xml", 1,
         "nocontrol.xml: error: Layout holds no control at: <Window>\n"},
        {kFixtures + "/check-skin/empty.xml", 1, "empty.xml: error: File is empty at: empty.xml\n"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        const kit_test::KitResult result = RunKit({"skin", "check", c.file});
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.out, c.expected);
    }
}

// A BMP: 24 bits a pixel, rows bottom up and padded to four bytes, with as many bytes of
// pixel data as given (a file cut short holds fewer than its size needs).
std::string Bmp(std::int32_t width, std::int32_t height, std::size_t pixelBytes) {
    std::string bytes = "BM";
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    constexpr std::uint32_t kHeaders = 14 + 40;
    put(kHeaders + static_cast<std::uint32_t>(pixelBytes), 4);
    put(0, 4);
    put(kHeaders, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(width), 4);
    put(static_cast<std::uint32_t>(height), 4);
    put(1, 2);                              // planes
    put(24, 2);                             // bits a pixel
    for (int i = 0; i < 6; ++i) put(0, 4);  // no compression, sizes and palette left to the reader
    for (std::size_t i = 0; i < pixelBytes; ++i) bytes += static_cast<char>(0x40 + i % 64);
    return bytes;
}

// A PSD of three 8-bit channels, raw, with the header only: no pixel data at all.
std::string PsdWithoutPixels(std::uint32_t width, std::uint32_t height) {
    std::string bytes = "8BPS";
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = size - 1; i >= 0; --i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(1, 2);              // version
    bytes.append(6, '\0');  // reserved
    put(3, 2);              // channels
    put(height, 4);
    put(width, 4);
    put(8, 2);                              // bits a channel
    put(3, 2);                              // RGB
    for (int i = 0; i < 3; ++i) put(0, 4);  // no colour data, resources or layers
    put(0, 2);                              // raw
    return bytes;
}

TEST(KitSkinCheck, AnImageWhoseDataEndsBeforeItsPixelsIsBroken) {
    // The launcher decodes these, the missing pixels black; the operator is told.
    constexpr std::size_t kTwoByTwoRows = 2 * 8;  // two rows of 6 bytes, each padded to 8
    const ScratchFolder scratch;
    kit_test::WriteFile(scratch / "whole.bmp", Bmp(2, 2, kTwoByTwoRows));
    kit_test::WriteFile(scratch / "unpadded.bmp", Bmp(2, 2, kTwoByTwoRows - 2));  // only padding lacks
    kit_test::WriteFile(scratch / "cut.bmp", Bmp(2, 2, kTwoByTwoRows - 3));
    kit_test::WriteFile(scratch / "nopixels.bmp", Bmp(2000, 2000, 0));
    kit_test::WriteFile(scratch / "nopixels.psd", PsdWithoutPixels(2000, 2000));
    kit_test::WriteFile(scratch / "skin.xml",
                        "<Window><VerticalLayout bkimage=\"whole.bmp\"><Control bkimage=\"unpadded.bmp\"/>"
                        "<Control bkimage=\"cut.bmp\"/><Control bkimage=\"nopixels.bmp\"/>"
                        "<Control bkimage=\"nopixels.psd\"/></VerticalLayout></Window>");
    const kit_test::KitResult result = RunKit({"skin", "check", (scratch / "skin.xml").string()});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out,
              "skin.xml: ok\n"
              "skin.xml: missing image cut.bmp (the entry ends before its pixels do)\n"
              "skin.xml: missing image nopixels.bmp (the entry ends before its pixels do)\n"
              "skin.xml: missing image nopixels.psd (the entry ends before its pixels do)\n");
}

TEST(KitSkinCheck, EntriesTheLauncherCannotTellApartAreAnError) {
    const std::vector<ZipFixtureEntry> entries = {
        {"login.xml", kGoodLayout}, {"loginWebWnd.xml", kGoodLayout}, {"playGameWindow.xml", kGoodLayout},
        {"back.png", "first"},      {"login.xml", "<Window>"},        {"BACK.PNG", "second"},
    };
    const ScratchFolder scratch;
    const kit_test::KitResult result =
        RunKit({"skin", "check", WriteArchive(scratch, "skin.zip", BuildZipFixture(entries))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(
        result.out,
        "login.xml: ok\nloginWebWnd.xml: ok\nplayGameWindow.xml: ok\n"
        "login.xml: error: duplicate entry: the launcher reads only the first of that name, 'login.xml'\n"
        "BACK.PNG: error: duplicate entry: the launcher reads only the first of that name, 'back.png'\n");
}

// Names and text from a package reach the report with every control character escaped: an
// entry name must not clear the operator's screen or write over an earlier line.
TEST(KitSkinCheck, TextFromTheSkinCannotWorkOnTheTerminal) {
    const std::vector<ZipFixtureEntry> entries = {
        {"login.xml", "<Window><VerticalLayout bkimage=\"gone\x1b[2J\x7f.png\"/></Window>"},
        {"loginWebWnd.xml", kGoodLayout},
        {"playGameWindow.xml", kGoodLayout},
        {"\x1b]0;X\x07\x1b[2J.xml", kGoodLayout},
        {"ok\r.xml", "<Window><VerticalLayout name=x\xc2\x9b\x1b[2J\r/></Window>"},
        {"not\xff\xc0utf8\\.xml", kGoodLayout},
    };
    const ScratchFolder scratch;
    const kit_test::KitResult result =
        RunKit({"skin", "check", WriteArchive(scratch, "skin.zip", BuildZipFixture(entries))});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out,
              "login.xml: ok\n"
              "login.xml: missing image gone\\x1b[2J\\x7f.png\n"
              "loginWebWnd.xml: ok\n"
              "playGameWindow.xml: ok\n"
              "\\x1b]0;X\\x07\\x1b[2J.xml: ok\n"
              "ok\\r.xml: error: Expected attribute value at: x\\u009b\\x1b[2J\\r/></Window>\n"
              "not\\xff\\xc0utf8\\\\.xml: ok\n");
}

// Exit code 2 with nothing on standard output lets a script tell a path it got wrong from a skin
// that was read and found faulty, which is 1.
TEST(KitSkinCheck, APathThatCannotBeReadIsExitTwo) {
    const kit_test::KitResult result = RunKit({"skin", "check", kFixtures + "/no-such-skin"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("no-such-skin"), std::string::npos) << result.err;
}

}  // namespace
