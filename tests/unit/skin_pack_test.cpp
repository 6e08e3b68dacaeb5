// `microclient-kit skin pack`: the package it writes reads back through the launcher's own
// reader, is the same for the same files, and is refused whole for a folder it cannot pack.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/archive/ZipFormat.h"

namespace fs = std::filesystem;
namespace zf = zip_format;

namespace {

// Runs the kit's pack command through the shell and checks its exit code, its messages and the
// package it leaves. The fixture gives each test a temporary root with a skin folder to fill and
// an output folder to inspect. Tests write the input files first, call Pack, and then either open
// the result with the launcher's archive reader or check that the output folder is still empty.
// The error text is captured in the root, outside the output folder, so it never counts as
// something the kit wrote there.
fs::path KitPath() {
    return MC_KIT_PATH;
}

// Within single quotes the shell takes everything literally except the quote itself. That one is
// written by closing the string, adding an escaped quote and opening it again, so it's becomes
// 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Binary mode keeps every byte as it is. A file that cannot be opened gives an empty string and no
// failure.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces earlier content. The stream is closed on return, so the kit started afterwards sees the
// whole text.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

class SkinPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(KitPath())) << "build microclient-kit first: " << KitPath();
        std::random_device seed;
        // The random part of the name keeps test processes that run at the same time out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("skin-pack-test-" + std::to_string(seed()));
        fs::create_directories(Skin());
        fs::create_directories(Out());
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path Root() const { return m_root; }
    fs::path Skin() const { return m_root / "skin"; }
    fs::path Out() const { return m_root / "out"; }
    fs::path Package() const { return Out() / "skin.zip"; }

    struct Run {
        int exitCode;
        std::string errors;
    };
    Run Pack(const fs::path& folder, const fs::path& output) const {
        const fs::path errors = m_root / "stderr.txt";
        const std::string command = ShellQuoted(KitPath().string()) + " skin pack " +
                                    ShellQuoted(folder.string()) + " -o " + ShellQuoted(output.string()) +
                                    " >/dev/null 2>" + ShellQuoted(errors.string());
        const int status = std::system(command.c_str());
        // The wait status has to be decoded before it can be compared with an exit code. A run
        // that did not exit normally becomes -1, which matches none of the expected codes.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(errors)};
    }

    // A directory is listed in no particular order, which does not matter here because the tests
    // expect one entry or none.
    std::vector<fs::path> OutputFolder() const {
        return {fs::directory_iterator(Out()), fs::directory_iterator()};
    }

private:
    fs::path m_root;
};

std::string EveryByteValue() {
    std::string bytes;
    // Counts in an int, because an 8-bit counter would wrap round before reaching 256. The result
    // includes zero bytes and line ends, which a text-mode copy or a C string would damage.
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
    // An existing package must be replaced, not appended to or refused.
    WriteText(Package(), "an older package, replaced");

    const Run run = Pack(Skin(), Package());
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string package = ReadText(Package());
    // A view into the package string, which is declared first and stays alive for as long as the
    // archive is read.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()),
                                              package.size());
    std::string whyNot;
    const std::optional<CZipArchive> archive = CZipArchive::Open(bytes, &whyNot);
    ASSERT_TRUE(archive) << whyNot;

    // Sorted by name, byte for byte: capitals first.
    const std::vector<std::string> order = {"Close_N.png", "bg.png", "empty.png", "login.xml",
                                            "playGameWindow.xml"};
    // An ASSERT, since the loop and the check of entry 4 index the list by position.
    ASSERT_EQ(archive->Entries().size(), order.size());
    for (std::size_t index = 0; index < order.size(); ++index) {
        const ZipEntryInfo& entry = archive->Entries()[index];
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, order[index]);
        EXPECT_EQ(entry.method, zf::kMethodDeflated);
        // In a ZIP, bit 3 of the flags would mean that checksum and sizes follow the data instead
        // of standing in the local header.
        EXPECT_EQ(entry.flags, 0);
        // The local header carries the sizes itself and nothing extra.
        const std::size_t header = entry.localHeaderOffset;
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kExtraLength), 0);
        EXPECT_EQ(zf::Load32(bytes, header + zf::local::kCrc32), entry.crc32);
        EXPECT_EQ(zf::Load32(bytes, header + zf::local::kCompressedSize), entry.compressedSize);
        // Compares with the header at offset 0, which belongs to the first entry in the file, so
        // all entries must carry one and the same timestamp.
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kDate), zf::Load16(bytes, zf::local::kDate));
        EXPECT_EQ(zf::Load16(bytes, header + zf::local::kTime), zf::Load16(bytes, zf::local::kTime));
    }
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        // Widening char by char is enough because the names are plain ASCII.
        const ZipEntryRead read = archive->Read(std::u16string(name.begin(), name.end()), ZipSizeLimit::None);
        // An empty file is packed as an entry, but the reader answers with a status of its own, so
        // Ok cannot be expected for it.
        if (data.empty()) {
            EXPECT_EQ(read.status, ZipReadStatus::Empty);
        } else {
            ASSERT_TRUE(read.Ok()) << read.detail;
            EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), data);
        }
    }
    // Entry 4 is playGameWindow.xml: 20000 spaces and 10 more characters, which shrink far below
    // 1000 bytes when compressed.
    EXPECT_LT(archive->Entries()[4].compressedSize, 1000u);  // deflated, not stored
    // No temporary file may remain beside the package.
    EXPECT_EQ(OutputFolder(), std::vector<fs::path>{Package()});
}

// The same files give the same bytes, whenever they were written.
TEST_F(SkinPackTest, TheSameFilesGiveTheSamePackage) {
    WriteText(Skin() / "login.xml", "<Window />");
    WriteText(Skin() / "bg.png", EveryByteValue());
    ASSERT_EQ(Pack(Skin(), Out() / "first.zip").exitCode, 0);
    // Moves one file's time back by 9600 hours, or 400 days, without touching its content. If file
    // times went into the package, the two results would differ.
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
    // Each message is expected to quote the offending name, and the quotes are part of the
    // searched text.
    const std::vector<Case> cases = {
        {"a subfolder", [](const fs::path& skin) { fs::create_directories(skin / "images"); }, "'images'"},
        {"a non-ASCII name",
         [](const fs::path& skin) { WriteText(skin / "\xE7\x99\xBB\xE5\xBD\x95.png", "x"); },
         "'\xE7\x99\xBB\xE5\xBD\x95.png'"},
        {"names differing only in case",
         [](const fs::path& skin) {
             WriteText(skin / "Close.png", "a");
             // Needs a file system that tells the two names apart; elsewhere this would overwrite
             // the first file. The name expected in the message is the later of the two in byte
             // order.
             WriteText(skin / "close.png", "b");
         },
         "'close.png'"},
        {"a link to nowhere",
         [](const fs::path& skin) { fs::create_symlink(skin / "gone.png", skin / "link.png"); },
         "'link.png'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from a fresh skin folder with one good layout, so that the refusal can
        // only come from what prepare adds.
        fs::remove_all(Skin());
        fs::create_directories(Skin());
        WriteText(Skin() / "login.xml", "<Window />");
        c.prepare(Skin());
        const Run run = Pack(Skin(), Package());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(c.named), std::string::npos) << run.errors;
        // A refusal is complete: the good layout alone must not end up in a package. This also
        // leaves the folder empty for the next case.
        EXPECT_TRUE(OutputFolder().empty());
    }
}

TEST_F(SkinPackTest, RefusesAMissingFolderOrAnUnwritablePackage) {
    WriteText(Skin() / "login.xml", "<Window />");
    // The cases are a source that does not exist, a source that is a file and not a folder, and an
    // output whose parent folder is missing.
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
        // For the last case this also shows that the kit does not create the missing parent
        // folder.
        EXPECT_TRUE(OutputFolder().empty());
    }
}
