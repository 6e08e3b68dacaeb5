// Every kit command that reads a file, on a file that is missing, cannot be read, is empty,
// holds arbitrary bytes or is no file at all (a FIFO nobody writes, an endless device): each must say what
// was wrong (naming the file), end with a non-zero exit code and leave nothing behind, neither its output nor
// a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/KitProcess.h"

namespace {

using namespace kit_test;
namespace fs = std::filesystem;

enum class BadFile { Missing, Unreadable, Empty, Binary, Fifo, EndlessDevice };

const char* Describe(BadFile kind) {
    switch (kind) {
        case BadFile::Missing:
            return "a missing file";
        case BadFile::Unreadable:
            return "an unreadable file";
        case BadFile::Empty:
            return "an empty file";
        case BadFile::Binary:
            return "a binary file";
        case BadFile::Fifo:
            return "a FIFO without a writer";
        case BadFile::EndlessDevice:
            return "an endless device";
    }
    return "?";
}

// Makes the bad file and returns the path to hand to the kit. No file mode keeps root from
// reading, so for root the unreadable file is one the kernel refuses to read to anyone:
// the process's own memory from offset 0.
std::string MakeBadFile(BadFile kind, const fs::path& path) {
    switch (kind) {
        case BadFile::Missing:
            return path.string();
        case BadFile::Unreadable:
            if (geteuid() == 0) return "/proc/self/mem";
            WriteFile(path, "<Window />");
            fs::permissions(path, fs::perms::none);
            return path.string();
        case BadFile::Empty:
            WriteFile(path, "");
            return path.string();
        case BadFile::Binary: {
            std::string bytes;
            for (int round = 0; round < 4; ++round) {
                for (int value = 255; value >= 0; --value) bytes += static_cast<char>(value);
            }
            WriteFile(path, bytes);
            return path.string();
        }
        case BadFile::Fifo:
            // Opening it for reading waits for a writer that never comes.
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make " + path.string());
            return path.string();
        case BadFile::EndlessDevice:
            // Reads never end: a reader without a limit fills memory.
            return "/dev/zero";
    }
    return path.string();
}

struct Command {
    const char* what;
    const char* fileName;  // how the bad file is named in the scratch folder
    // The command line; "FILE" stands for the bad file, "OUT" for an output in the folder.
    std::vector<std::string> args;
};

const std::vector<Command> kCommands = {
    {"settings", "settings.xml", {"settings", "FILE"}},
    {"skin check of a layout file", "layout.xml", {"skin", "check", "FILE"}},
    {"skin check of a package", "skin.zip", {"skin", "check", "FILE"}},
    {"skin layout", "layout.xml", {"skin", "layout", "FILE", "--size", "64x48"}},
    {"skin hittest", "layout.xml", {"skin", "hittest", "FILE", "1", "1", "--size", "64x48"}},
    {"skin render", "layout.xml", {"skin", "render", "FILE", "--size", "64x48", "-o", "OUT"}},
    {"skin render from a package",
     "skin.zip",
     {"skin", "render", "login.xml", "--skin", "FILE", "--size", "64x48", "-o", "OUT"}},
    {"skin preview with settings",
     "settings.xml",
     {"skin", "preview", "login", "--settings", "FILE", "-o", "OUT"}},
    {"skin preview with an icon", "icon.ico", {"skin", "preview", "game", "--icon", "FILE", "-o", "OUT"}},
    {"skin preview from a package", "skin.zip", {"skin", "preview", "game", "--skin", "FILE", "-o", "OUT"}},
    {"skin pack", "skin", {"skin", "pack", "FILE", "-o", "OUT"}},
    {"trailer show", "launcher.exe", {"trailer", "show", "FILE"}},
    {"trailer stamp",
     "launcher.exe",
     {"trailer", "stamp", "FILE", "--login", "http://a/", "--service", "http://b/"}},
    {"trailer stamp to another file",
     "launcher.exe",
     {"trailer", "stamp", "FILE", "--login", "http://a/", "--service", "http://b/", "-o", "OUT"}},
    {"trailer clear", "launcher.exe", {"trailer", "clear", "FILE"}},
};

TEST(KitBadFiles, EveryCommandSaysWhatIsWrongAndLeavesNothing) {
    for (const Command& command : kCommands) {
        for (BadFile kind : {BadFile::Missing, BadFile::Unreadable, BadFile::Empty, BadFile::Binary,
                             BadFile::Fifo, BadFile::EndlessDevice}) {
            SCOPED_TRACE(std::string(command.what) + " on " + Describe(kind));
            const ScratchFolder folder;
            const std::string file = MakeBadFile(kind, folder / command.fileName);
            const std::vector<std::string> before = folder.Names();

            std::vector<std::string> args;
            for (const std::string& arg : command.args) {
                args.push_back(arg == "FILE" ? file : arg == "OUT" ? (folder / "out").string() : arg);
            }
            const KitResult result = RunKit(args);

            EXPECT_NE(result.exitCode, 0) << result.out;
            EXPECT_LT(result.exitCode, 128) << "the kit died: " << result.err;
            const std::string said = result.out + result.err;
            EXPECT_NE(said.find(fs::path(file).filename().string()), std::string::npos)
                << "the message does not name the file: " << said;
            EXPECT_EQ(folder.Names(), before);
        }
    }
}

}  // namespace

// A file far larger than any real one of its kind is refused from its size alone, naming the
// limit, rather than read whole into memory (the files are sparse: nothing is written).
TEST(KitBadFiles, FilesFarLargerThanAnyRealOneAreRefused) {
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    const struct {
        const char* what;
        const char* fileName;
        std::uintmax_t limit;
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {"settings", "settings.xml", 64 * kMiB, {"settings", "FILE"}, 2},
        {"skin preview's settings",
         "settings.xml",
         1 * kMiB,
         {"skin", "preview", "login", "--settings", "FILE", "-o", "OUT"},
         2},
        {"skin preview's icon",
         "icon.ico",
         4 * kMiB,
         {"skin", "preview", "game", "--icon", "FILE", "-o", "OUT"},
         2},
        {"a skin package",
         "skin.zip",
         64 * kMiB,
         {"skin", "render", "login.xml", "--skin", "FILE", "--size", "64x48", "-o", "OUT"},
         2},
        {"an executable", "launcher.exe", 64 * kMiB, {"trailer", "show", "FILE"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        const fs::path file = folder / c.fileName;
        WriteFile(file, "");
        fs::resize_file(file, c.limit + 1);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(arg == "FILE" ? file.string() : arg == "OUT" ? (folder / "out").string() : arg);
        }
        const KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.err.find(c.fileName), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("more than " + std::to_string(c.limit)), std::string::npos) << result.err;
        EXPECT_EQ(folder.Names(), std::vector<std::string>{c.fileName});
    }
}
