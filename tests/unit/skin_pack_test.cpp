// `microclient-kit skin pack`: the package it writes reads back through the launcher's own
// reader, is the same for the same files, and is refused whole for a folder it cannot pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/archive/ZipFormat.h"
#include "tools/kit/AnsiCodePage.h"

namespace fs = std::filesystem;
namespace zf = zip_format;

namespace {

fs::path KitPath() {
    return MC_KIT_PATH;
}

// Single quotes keep every character literal for the shell except the quote itself, which is
// written by closing the quotes, adding an escaped quote and opening them again: it's becomes
// 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Opened as binary so that no byte is converted. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The folder must already exist, because an open that fails is not
// reported here; the data is on disk once the stream closes at the end of the function.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// Gives each test a temporary tree of its own, with the folder to pack and the output folder side
// by side. Pack() runs the real tool through the shell, and OutputFolder() then shows what it left
// behind. Tests therefore put nothing but packages into Out(); the captured stderr goes to the
// root, where it cannot upset that check.
class SkinPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing tool is reported
        // once and not as a string of odd exit codes.
        ASSERT_TRUE(fs::exists(KitPath())) << "build microclient-kit first: " << KitPath();
        std::random_device seed;
        // The random suffix keeps tests that run at the same time out of each other's trees.
        m_root = fs::temp_directory_path() / ("skin-pack-test-" + std::to_string(seed()));
        fs::create_directories(Skin());
        fs::create_directories(Out());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path Root() const { return m_root; }
    fs::path Skin() const { return m_root / "skin"; }
    fs::path Out() const { return m_root / "out"; }
    fs::path Package() const { return Out() / "skin.zip"; }

    // What one run of the tool came to. The exit code is -1 if the shell did not exit normally,
    // which no test takes for success or for a refusal.
    struct Run {
        int exitCode;
        std::string errors;
    };
    // Builds one command line with every path and option quoted, drops stdout and sends stderr to
    // a file that the next run overwrites. The options come after the output path.
    Run Pack(const fs::path& folder, const fs::path& output,
             const std::vector<std::string>& options = {}) const {
        const fs::path errors = m_root / "stderr.txt";
        std::string command = ShellQuoted(KitPath().string()) + " skin pack " + ShellQuoted(folder.string()) +
                              " -o " + ShellQuoted(output.string());
        for (const std::string& option : options) command += " " + ShellQuoted(option);
        command += " >/dev/null 2>" + ShellQuoted(errors.string());
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code: on Linux an exit with 2 comes back
        // as 512, so the macros have to unpack it.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errors)};
    }

    // Lists the direct entries only, in no set order, so it suits checks for an empty folder or a
    // single file. The paths begin with Out(), which is why they compare equal to Package().
    std::vector<fs::path> OutputFolder() const {
        return {fs::directory_iterator(Out()), fs::directory_iterator()};
    }

private:
    fs::path m_root;
};

// The 256 bytes from 00 to FF. They include NUL, CR and LF, so data cut at a NUL or passed through
// a text conversion would no longer match.
std::string EveryByteValue() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

}  // namespace

TEST_F(SkinPackTest, PackedFilesReadBackThroughTheLaunchersReader) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"login.xml",
         "\xEF\xBB\xBF<Window size=\"400,300\">\r\n<Container bkimage=\"bg.png\" />\r\n</Window>\r\n"},
        {"playGameWindow.xml", std::string(20000, ' ') + "<Window />"},
        {"bg.png", EveryByteValue() + EveryByteValue()},
        {"Close_N.png", "\x89PNG\r\n\x1a\n"},
        {"empty.png", ""},
    };
    for (const auto& [name, data] : files) WriteText(Skin() / name, data);
    // The output path is already taken, so the run has to replace a file whose contents are no
    // package at all.
    WriteText(Package(), "an older package, replaced");

    const Run run = Pack(Skin(), Package());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string package = ReadText(Package());
    // Only a view: package must stay alive and unchanged for as long as bytes is read below.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()),
                                              package.size());
    std::string whyNot;
    const std::optional<CZipArchive> archive = CZipArchive::Open(bytes, &whyNot);
    ASSERT_TRUE(archive) << whyNot;

    // Sorted by name, byte for byte: capitals first.
    const std::vector<std::string> order = {"Close_N.png", "bg.png", "empty.png", "login.xml",
                                            "playGameWindow.xml"};
    // Fatal, because the loop below uses indexes of order to reach into Entries().
    ASSERT_EQ(archive->Entries().size(), order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const ZipEntryInfo& entry = archive->Entries()[index];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, order[index]);
        EXPECT_EQ(entry.method, zf::kMethodDeflated);
        // In a ZIP, bit 3 would move the CRC and sizes behind the data and bit 11 would declare
        // the name to be UTF-8; zero rules out both.
        EXPECT_EQ(entry.flags, 0);
        // The local header carries the sizes itself and nothing extra.
        const std::size_t header = entry.localHeaderOffset;
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kExtraLength), 0);
        EXPECT_EQ(zf::Load32(bytes, header + zf::local::kCrc32), entry.crc32);
        EXPECT_EQ(zf::Load32(bytes, header + zf::local::kCompressedSize), entry.compressedSize);
        // The right-hand side reads the header at the very start of the package, so every entry
        // must carry the same date and time as that one. The values themselves are left open.
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kDate), zf::Load16(bytes, zf::local::kDate));
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kTime), zf::Load16(bytes, zf::local::kTime));
    }
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        // Widening char by char gives correct UTF-16 only because these names are all ASCII.
        const ZipEntryRead read = archive->Read(std::u16string(name.begin(), name.end()), ZipSizeLimit::None);
        if (data.empty()) {
            // An empty file has a status of its own, so it is checked apart from the files that
            // give bytes.
            EXPECT_EQ(read.status, ZipReadStatus::Empty);
        } else {
            ASSERT_TRUE(read.Ok()) << read.detail;
            EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), data);
        }
    }
    // Entry 4 is playGameWindow.xml: 20000 spaces and a tag of 10 characters, 20010 bytes in all,
    // which must shrink to under 1000.
    EXPECT_LT(archive->Entries()[4].compressedSize, 1000u);  // deflated, not stored
    // The package is the only thing left in the folder, so no temporary file stays beside it.
    EXPECT_EQ(OutputFolder(), std::vector<fs::path>{Package()});
}

// The same files give the same bytes, whenever they were written.
TEST_F(SkinPackTest, TheSameFilesGiveTheSamePackage) {
    WriteText(Skin() / "login.xml", "<Window />");
    WriteText(Skin() / "bg.png", EveryByteValue());
    ASSERT_EQ(Pack(Skin(), Out() / "first.zip").exitCode, 0);
    // Moves the file 400 days back without touching its contents. A package that recorded file
    // times would now differ, as ZIP dates count days. The output names differ as well, so they
    // must not show in the bytes either.
    fs::last_write_time(Skin() / "bg.png",
                        fs::last_write_time(Skin() / "bg.png") - std::chrono::hours(24 * 400));
    ASSERT_EQ(Pack(Skin(), Out() / "second.zip").exitCode, 0);
    EXPECT_EQ(ReadText(Out() / "first.zip"), ReadText(Out() / "second.zip"));
}

TEST_F(SkinPackTest, RefusesFoldersItCannotPackAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;  // given the skin folder
        std::string named;                             // the message names this
    };
    // Each case adds one fault to a fresh folder. The empty subfolder here is refused, while
    // LeavesOutWhatIsNoPartOfASkinAndSaysSo has a subfolder with only a script in it left out.
    const std::vector<Case> cases = {
        {"a subfolder", [](const fs::path& skin) { fs::create_directories(skin / "images"); }, "'images'"},
        // The default code page, 936 (GBK), writes Chinese names but no Hangul: a launcher on a
        // Chinese system could never find this one.
        {"a name the code page cannot write",
         [](const fs::path& skin) { WriteText(skin / "\xED\x95\x9C.png", "x"); }, "'\xED\x95\x9C.png'"},
        {"a name that is not UTF-8", [](const fs::path& skin) { WriteText(skin / "\xB5\xC7.png", "x"); },
         "'\\xb5\\xc7.png'"},
        // 丄 and 乤 are 81 41 and 81 61 in GBK: one name to the launcher, which folds the letters.
        {"names one to the launcher in the code page",
         [](const fs::path& skin) {
             WriteText(skin / "\xE4\xB8\x84.png", "a");
             WriteText(skin / "\xE4\xB9\xA4.png", "b");
         },
         "'\xE4\xB9\xA4.png'"},
        {"names differing only in case",
         [](const fs::path& skin) {
             // Needs a file system that tells case apart, or the second write would just replace
             // the first file. The message names the later of the two in byte order: C is 43 and c
             // is 63, so close.png.
             WriteText(skin / "Close.png", "a");
             WriteText(skin / "close.png", "b");
         },
         "'close.png'"},
        {"a link to nowhere",
         [](const fs::path& skin) { fs::create_symlink(skin / "gone.png", skin / "link.png"); },
         "'link.png'"},
        // A link could put any file the operator may read into the package: every one is refused.
        {"a link to a file outside the folder",
         [](const fs::path& skin) {
             // Lies beside the skin folder and not in Out(), so it does not disturb the check for
             // an empty output folder. The link to it ends in .png and so cannot pass as a file to
             // be left out.
             WriteText(skin.parent_path() / "secret", "not for the package");
             fs::create_symlink(skin.parent_path() / "secret", skin / "x.png");
         },
         "'x.png'"},
        {"a link to a file of the folder",
         [](const fs::path& skin) { fs::create_symlink("login.xml", skin / "copy.xml"); }, "'copy.xml'"},
        {"a link to a folder", [](const fs::path& skin) { fs::create_symlink("/etc", skin / "etc"); },
         "'etc'"},
        {"a subfolder holding an image",
         [](const fs::path& skin) {
             // The image is two levels down beside a harmless note, so the search has to go
             // through nested folders and name the image by its path from the skin folder.
             fs::create_directories(skin / "art" / "buttons");
             WriteText(skin / "art" / "notes.txt", "x");
             WriteText(skin / "art" / "buttons" / "close.png", "x");
         },
         "'art/buttons/close.png'"},
        {"a name holding ..", [](const fs::path& skin) { WriteText(skin / "a..png", "x"); }, "'a..png'"},
        {"a name holding a backslash", [](const fs::path& skin) { WriteText(skin / "a\\b.png", "x"); },
         "'a\\\\b.png'"},  // the message escapes the backslash, so that it reads back one way
        {"a name holding a colon", [](const fs::path& skin) { WriteText(skin / "c:bg.png", "x"); },
         "'c:bg.png'"},
        {"a name holding a star", [](const fs::path& skin) { WriteText(skin / "*.png", "x"); }, "'*.png'"},
        {"a name holding a question mark", [](const fs::path& skin) { WriteText(skin / "bg?.png", "x"); },
         "'bg?.png'"},
        {"a name holding a control character, even of a file left out",
         [](const fs::path& skin) { WriteText(skin / "notes\x1B[2J.txt", "x"); }, "'notes\\x1b[2J.txt'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case afresh, so that a refusal comes from its own fault and not from an
        // earlier one. remove_all deletes links without following them, so their targets, /etc
        // among them, stay untouched.
        fs::remove_all(Skin());
        fs::create_directories(Skin());
        WriteText(Skin() / "login.xml", "<Window />");
        c.prepare(Skin());
        const Run run = Pack(Skin(), Package());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
        // Out() is not emptied between cases, so a package written by one of them would fail the
        // later ones too.
        EXPECT_TRUE(OutputFolder().empty());
    }
}

// Names are stored in the players' ANSI code page, which the launcher converts the names in
// its layouts to: the same Chinese file is GBK bytes for Simplified Chinese systems, UTF-8 ones
// for systems set to UTF-8, and cannot be packed at all for Western ones.
TEST_F(SkinPackTest, StoresNamesInTheCodePageTheLauncherLooksThemUpIn) {
    // The bytes E7 99 BB and E5 BD 95 are U+767B and U+5F55, the two characters asked for when the
    // package is read back below.
    const std::string chinese = "\xE7\x99\xBB\xE5\xBD\x95.png";  // 登录.png
    struct Case {
        std::vector<std::string> options;
        std::optional<std::string> stored;  // nothing: refused
        std::string named;                  // what a refusal names
    };
    // Code page 1252 comes twice because a case checks one piece of the message: first the file
    // name, then the character that cannot be written. The last two are refused for the option's
    // value: 0x3A8 is 936 in hexadecimal, and still not accepted.
    const std::vector<Case> cases = {
        {{}, "\xB5\xC7\xC2\xBC.png", ""},
        {{"--codepage", "936"}, "\xB5\xC7\xC2\xBC.png", ""},
        {{"--codepage", "65001"}, chinese, ""},
        {{"--codepage", "1252"}, std::nullopt, "'" + chinese + "'"},
        {{"--codepage", "1252"}, std::nullopt, "U+767B"},
        {{"--codepage", "437"}, std::nullopt, "--codepage 437"},
        {{"--codepage", "0x3A8"}, std::nullopt, "--codepage '0x3A8'"},
    };
    WriteText(Skin() / "login.xml", "<Window />");
    WriteText(Skin() / chinese, "the picture");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "default" : c.options.back());
        // A package from the case before would otherwise make a refusal look as if it had written
        // something.
        fs::remove_all(Out());
        fs::create_directories(Out());
        const Run run = Pack(Skin(), Package(), c.options);
        if (!c.stored) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
            EXPECT_TRUE(OutputFolder().empty());
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const std::string package = ReadText(Package());
        const std::optional<CZipArchive> archive = CZipArchive::Open(
            std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()), nullptr);
        ASSERT_TRUE(archive);
        ASSERT_EQ(archive->Entries().size(), 2u);
        // The Chinese name comes second in byte order: login.xml starts with 6C, the other with B5
        // in GBK or E7 in UTF-8.
        EXPECT_EQ(archive->Entries()[1].name, *c.stored);
        // Read back by its name, converted as a launcher on such a system converts it.
        const unsigned codePage = c.options.empty() ? 936 : std::stoul(c.options.back());
        const ZipEntryRead read =
            archive->Read(u"\u767B\u5F55.png", ZipSizeLimit::None, AnsiCodePage::FromNumber(codePage));
        ASSERT_TRUE(read.Ok()) << read.detail;
        EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "the picture");
    }
}

TEST_F(SkinPackTest, RefusesAMissingFolderOrAnUnwritablePackage) {
    WriteText(Skin() / "login.xml", "<Window />");
    // In turn: a folder that does not exist, a file given as the folder, and an output path whose
    // parent is missing. Only the exit code and some message are asked for, not its wording.
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {Root() / "no-such-skin", Package()},
        {Skin() / "login.xml", Package()},
        {Skin(), Out() / "no-such-folder" / "skin.zip"},
    };
    for (const auto& [folder, output] : cases) {
        SCOPED_TRACE(folder.string() + " -> " + output.string());
        const Run run = Pack(folder, output);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.errors.empty());
        // In the last case this also shows that the missing parent folder was not created.
        EXPECT_TRUE(OutputFolder().empty());
    }
}

// Only layouts and images make a skin: whatever else lies in the folder (build files, art
// sources, notes) is left out, each named on stderr, and the package holds the skin alone.
TEST_F(SkinPackTest, LeavesOutWhatIsNoPartOfASkinAndSaysSo) {
    WriteText(Skin() / "login.xml", "<Window />");
    // The ending is matched whatever its case, so .PNG counts as an image.
    WriteText(Skin() / "bg.PNG", EveryByteValue());
    WriteText(Skin() / "photo.jpeg", "x");
    WriteText(Skin() / "CMakeLists.txt", "add_custom_target(skin)");
    WriteText(Skin() / ".gitattributes", "*.png binary");
    // Holds a script and no image, so the folder is left out and named as a whole instead of
    // stopping the run.
    fs::create_directories(Skin() / "art");
    WriteText(Skin() / "art" / "make_skin_art.py", "print()");

    const Run run = Pack(Skin(), Package());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> names;
    const std::string package = ReadText(Package());
    const std::optional<CZipArchive> archive = CZipArchive::Open(
        std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()), nullptr);
    ASSERT_TRUE(archive);
    for (const ZipEntryInfo& entry : archive->Entries()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bg.PNG", "login.xml", "photo.jpeg"}));
    // The run succeeded, so text on stderr alone does not mean a failure.
    for (const char* leftOut : {"'CMakeLists.txt'", "'.gitattributes'", "'art'"}) {
        EXPECT_NE(run.errors.find(leftOut), std::string::npos) << leftOut << " is not named: " << run.errors;
    }
}

// README's own example, on the repository's skin folder: the package holds exactly the files
// the build packs (skin/SkinFiles.cmake).
TEST_F(SkinPackTest, PacksTheRepositorysSkinFolderAsTheReadmeSays) {
    const fs::path skin = fs::path(MC_SOURCE_DIR) / "skin";
    const std::string list = ReadText(skin / "SkinFiles.cmake");
    const std::size_t begin = list.find("set(MICROCLIENT_SKIN_FILE_NAMES");
    // Stops here if the list is not found, since substr would throw on that position.
    ASSERT_NE(begin, std::string::npos);
    // Takes the text from set( up to, but without, the closing bracket and splits it at white
    // space: "set(MICROCLIENT_SKIN_FILE_NAMES a.xml b.png" gives three words, the first of which
    // is dropped below. The list must therefore hold bare file names, with no comments, spaces in
    // names or brackets.
    std::istringstream words(list.substr(begin, list.find(')', begin) - begin));
    std::vector<std::string> expected{std::istream_iterator<std::string>(words), {}};
    expected.erase(expected.begin());  // the variable's name
    // The package is sorted by the bytes of the names, and std::string compares the same way, so
    // the order of the list in the build file does not matter.
    std::sort(expected.begin(), expected.end());

    // Reads the repository's folder but writes to the test's own output folder, so the source tree
    // stays as it was.
    const Run run = Pack(skin, Package());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string package = ReadText(Package());
    const std::optional<CZipArchive> archive = CZipArchive::Open(
        std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()), nullptr);
    ASSERT_TRUE(archive);
    std::vector<std::string> names;
    for (const ZipEntryInfo& entry : archive->Entries()) names.push_back(entry.name);
    EXPECT_EQ(names, expected);
}

// A package written into the folder it packs is never packed into the next one, whatever its
// name says it is.
TEST_F(SkinPackTest, APackageInsideTheFolderIsNotPackedIntoItself) {
    WriteText(Skin() / "login.xml", "<Window />");
    WriteText(Skin() / "bg.png", EveryByteValue());
    ASSERT_EQ(Pack(Skin(), Package()).exitCode, 0);
    // The package made while none lay in the folder, which every later one must equal byte for
    // byte.
    const std::string alone = ReadText(Package());
    // The first name would be left out for its ending anyway; the second ends like an image, so
    // the ending alone cannot keep it out.
    for (const char* name : {"skin.zip", "package.png"}) {
        SCOPED_TRACE(name);
        // The first round puts the package into the folder and the second finds it there among the
        // files to pack, so only the second can show it being taken in.
        for (int round = 0; round < 2; ++round) {
            const Run run = Pack(Skin(), Skin() / name);
            ASSERT_EQ(run.exitCode, 0) << run.errors;
        }
        EXPECT_EQ(ReadText(Skin() / name), alone);
        // Leaves the same two files for the next name to start from.
        fs::remove(Skin() / name);
    }
}
