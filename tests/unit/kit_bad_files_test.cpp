// Every kit command that reads a file, on a file that is missing, cannot be read, is empty
// or holds arbitrary bytes: each must say what was wrong (naming the file), end with a
// non-zero exit code and leave nothing behind, neither its output nor a temporary file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/unit/KitProcess.h"

namespace {

using namespace kit_test;
namespace fs = std::filesystem;

enum class BadFile { Missing, Unreadable, Empty, Binary };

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
        for (BadFile kind : {BadFile::Missing, BadFile::Unreadable, BadFile::Empty, BadFile::Binary}) {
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
