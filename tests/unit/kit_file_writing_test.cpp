// Every kit command that writes a file, on whatever an operator (or someone else who may write
// the folder) left at the path: a link is followed and stays a link, anything that is no
// regular file or is read-only is refused and left as it was, the file keeps its owner, and a
// signal while the file is written leaves no temporary file behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/unit/KitProcess.h"
#include "tests/unit/TinyPe32.h"

namespace {

using namespace kit_test;
using namespace tiny_pe32;
namespace fs = std::filesystem;

// An executable stamped with an older trailer, so that stamping and clearing both change it.
std::string StampedImage() {
    std::string bytes = Image() + "http://old/|http://old/";
    bytes.append(8 - bytes.size() % 8, '\0');
    return bytes;
}

// One command that writes, with what it reads already in the folder. "OUT" stands for the
// path it writes, "@NAME" for the file NAME in the folder; `inPlace` when the command reads
// what it writes (an executable).
struct Writer {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
    std::vector<std::string> args;
    bool inPlace;
};

const std::vector<Writer> kWriters = {
    {"trailer stamp -o",
     [](const ScratchFolder& f) { WriteFile(f / "launcher.exe", Image()); },
     {"trailer", "stamp", "@launcher.exe", "--login", "http://a/", "--service", "http://b/", "-o", "OUT"},
     false},
    {"trailer stamp",
     [](const ScratchFolder&) {},
     {"trailer", "stamp", "OUT", "--login", "http://a/", "--service", "http://b/"},
     true},
    {"trailer clear", [](const ScratchFolder&) {}, {"trailer", "clear", "OUT"}, true},
    {"skin pack",
     [](const ScratchFolder& f) {
         fs::create_directory(f / "skin");
         WriteFile(f / "skin" / "login.xml", "<Window />");
     },
     {"skin", "pack", "@skin", "-o", "OUT"},
     false},
    {"skin render",
     [](const ScratchFolder& f) { WriteFile(f / "layout.xml", "<Window><Control /></Window>"); },
     {"skin", "render", "@layout.xml", "--size", "64x48", "-o", "OUT"},
     false},
    {"skin preview", [](const ScratchFolder&) {}, {"skin", "preview", "game", "-o", "OUT"}, false},
};

KitResult RunWriter(const Writer& writer, const ScratchFolder& folder, const std::string& out) {
    std::vector<std::string> args;
    for (const std::string& arg : writer.args) {
        args.push_back(arg == "OUT" ? out : arg.starts_with('@') ? (folder / arg.substr(1)).string() : arg);
    }
    return RunKit(args);
}

std::string PreviousContents(const Writer& writer) {
    return writer.inPlace ? StampedImage() : std::string("the previous output");
}

void MakeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (!bound) throw std::runtime_error("cannot make a socket at " + path.string());
}

// What lies at the path, as lstat sees it: the kind of node and, for a link, where it leads.
std::string NodeAt(const fs::path& path) {
    const fs::file_status status = fs::symlink_status(path);
    if (fs::is_symlink(status)) return "link to " + fs::read_symlink(path).string();
    return std::to_string(static_cast<int>(status.type()));
}

TEST(KitFileWriting, ALinkIsFollowedAndStaysALink) {
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.what);
        const ScratchFolder folder;
        writer.prepare(folder);
        WriteFile(folder / "real", PreviousContents(writer));
        fs::create_symlink("real", folder / "out");
        const std::vector<std::string> before = folder.Names();

        const KitResult result = RunWriter(writer, folder, (folder / "out").string());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(NodeAt(folder / "out"), "link to real");
        EXPECT_NE(ReadFile(folder / "real"), PreviousContents(writer)) << "the link's target was not written";
        EXPECT_EQ(folder.Names(), before);
    }
}

TEST(KitFileWriting, RefusesWhatIsNoRegularFileOrIsReadOnlyAndLeavesIt) {
    const struct {
        const char* what;
        std::function<void(const fs::path& out, const std::string& previous)> make;
        const char* says;         // by a command that only writes there
        const char* inPlaceSays;  // by one that reads it first
    } destinations[] = {
        {"a FIFO", [](const fs::path& out, const std::string&) { ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0); },
         "FIFO", "FIFO"},
        {"a socket", [](const fs::path& out, const std::string&) { MakeSocket(out); }, "socket", "socket"},
        {"a folder", [](const fs::path& out, const std::string&) { fs::create_directory(out); }, "folder",
         "folder"},
        {"a link that leads nowhere",
         [](const fs::path& out, const std::string&) { fs::create_symlink("gone", out); }, "leads to no file",
         "No such file"},
        {"a link to a FIFO",
         [](const fs::path& out, const std::string&) {
             ASSERT_EQ(::mkfifo((out.parent_path() / "fifo").c_str(), 0600), 0);
             fs::create_symlink("fifo", out);
         },
         "FIFO", "FIFO"},
        {"a read-only file",
         [](const fs::path& out, const std::string& previous) {
             WriteFile(out, previous);
             fs::permissions(out, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "read-only", "read-only"},
    };
    for (const Writer& writer : kWriters) {
        for (const auto& destination : destinations) {
            SCOPED_TRACE(std::string(writer.what) + " on " + destination.what);
            const ScratchFolder folder;
            writer.prepare(folder);
            const fs::path out = folder / "out";
            destination.make(out, PreviousContents(writer));
            const std::vector<std::string> before = folder.Names();
            const std::string node = NodeAt(out);

            const KitResult result = RunWriter(writer, folder, out.string());
            EXPECT_EQ(result.exitCode, 2) << result.err;
            EXPECT_NE(result.err.find(out.string()), std::string::npos) << result.err;
            EXPECT_NE(result.err.find(writer.inPlace ? destination.inPlaceSays : destination.says),
                      std::string::npos)
                << result.err;
            EXPECT_EQ(NodeAt(out), node);
            if (fs::is_regular_file(fs::symlink_status(out))) {
                EXPECT_EQ(ReadFile(out), PreviousContents(writer));
            }
            EXPECT_EQ(folder.Names(), before);
        }
    }
}

// Root may give the new file to the old one's owner, so it keeps owner and group; a set-user-ID
// bit is kept only where the owner it was set for still owns the result.
TEST(KitFileWriting, AsRootTheFileKeepsItsOwnerAndASetuidBitItsMeaning) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
    constexpr uid_t kOtherUser = 4321;
    constexpr gid_t kOtherGroup = 4322;
    const std::vector<std::string> stamp{"trailer",   "stamp",     "",         "--login",
                                         "http://a/", "--service", "http://b/"};
    const mode_t setuidProgram = S_ISUID | 0755;

    {
        SCOPED_TRACE("stamped in place");
        const ScratchFolder folder;
        const fs::path exe = folder / "launcher.exe";
        WriteFile(exe, Image());
        ASSERT_EQ(::chown(exe.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(exe.c_str(), setuidProgram), 0);
        std::vector<std::string> args = stamp;
        args[2] = exe.string();
        const KitResult result = RunKit(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        struct stat after {};
        ASSERT_EQ(::stat(exe.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, kOtherUser);
        EXPECT_EQ(after.st_gid, kOtherGroup);
        EXPECT_EQ(after.st_mode & 07777, setuidProgram);
    }
    const struct {
        const char* what;
        bool outExists;
        uid_t outOwner;
    } copies[] = {
        {"a new copy belongs to root", false, 0},
        {"a copy over another user's file stays theirs", true, kOtherUser},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        const fs::path exe = folder / "launcher.exe";
        const fs::path out = folder / "out.exe";
        WriteFile(exe, Image());
        ASSERT_EQ(::chown(exe.c_str(), c.outExists ? 0 : kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(::chmod(exe.c_str(), setuidProgram), 0);
        if (c.outExists) {
            WriteFile(out, "the previous build");
            ASSERT_EQ(::chown(out.c_str(), kOtherUser, kOtherGroup), 0);
        }
        std::vector<std::string> args = stamp;
        args[2] = exe.string();
        args.insert(args.end(), {"-o", out.string()});
        const KitResult result = RunKit(args);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        struct stat after {};
        ASSERT_EQ(::stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.outOwner);
        EXPECT_EQ(after.st_mode & 07777, 0755u) << "the set-user-ID bit went to another owner";
    }
    {
        SCOPED_TRACE("a device node");
        const ScratchFolder folder;
        WriteFile(folder / "launcher.exe", Image());
        const fs::path out = folder / "null";
        ASSERT_EQ(::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        std::vector<std::string> args = stamp;
        args[2] = (folder / "launcher.exe").string();
        args.insert(args.end(), {"-o", out.string()});
        const KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("character device"), std::string::npos) << result.err;
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status(out)));
    }
}

// Runs the kit as another user, its stderr captured; for what one who may write a folder but
// does not own a file in it may do.
KitResult RunKitAs(uid_t user, gid_t group, const std::vector<std::string>& args, const fs::path& errors) {
    std::vector<std::string> argv{KitPath().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& arg : argv) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0 || ::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 ||
            ::setuid(user) != 0)
            ::_exit(127);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return KitResult{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ReadFile(errors)};
}

TEST(KitFileWriting, OneWhoMayWriteTheFolderCannotTakeAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the kit as another user";
    constexpr uid_t kNobody = 65534;
    const ScratchFolder capture;
    fs::permissions(capture.Path(), fs::perms::all);
    const ScratchFolder folder;
    fs::permissions(folder.Path(), fs::perms::all);  // anyone may make and rename files in it
    const fs::path exe = folder / "launcher.exe";
    WriteFile(exe, Image());
    fs::permissions(exe, fs::perms::all);  // and even write this one, which root owns

    const KitResult result =
        RunKitAs(kNobody, kNobody,
                 {"trailer", "stamp", exe.string(), "--login", "http://a/", "--service", "http://b/"},
                 capture / "err");
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("belongs to user 0"), std::string::npos) << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(exe.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(ReadFile(exe), Image());
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"launcher.exe"});
}

// Interrupted while the result is being written (the moment its temporary file appears), the
// kit ends by that signal and takes its temporary file with it. The files are large, so the
// write lasts long enough to be caught in the middle.
TEST(KitFileWriting, ASignalWhileWritingLeavesNoTemporaryFile) {
    constexpr std::size_t kLargeSize = 24 * 1024 * 1024;
    std::string noise(kLargeSize, '\0');
    std::mt19937 random(7);
    for (char& byte : noise) byte = static_cast<char>(random());

    const struct {
        const char* what;
        std::function<void(const ScratchFolder&)> prepare;
        std::vector<std::string> args;  // "@NAME" for NAME in the folder
    } writers[] = {
        {"trailer stamp",
         [&](const ScratchFolder& f) {
             std::string image = Image();
             const std::size_t last = SectionHeader(image, kSectionCount - 1);
             PutU32(image, last + kSizeOfRawData, GetU32(image, last + kSizeOfRawData) + kLargeSize);
             WriteFile(f / "in" / "launcher.exe", image + noise);
         },
         {"trailer", "stamp", "@in/launcher.exe", "--login", "http://a/", "--service", "http://b/", "-o",
          "@out/launcher.exe"}},
        {"skin pack",
         [&](const ScratchFolder& f) { WriteFile(f / "in" / "noise.png", noise); },
         {"skin", "pack", "@in", "-o", "@out/skin.zip"}},
    };
    for (const auto& writer : writers) {
        for (int signal : {SIGTERM, SIGINT}) {
            SCOPED_TRACE(std::string(writer.what) + " and " + strsignal(signal));
            const ScratchFolder folder;
            fs::create_directory(folder / "in");
            fs::create_directory(folder / "out");
            writer.prepare(folder);

            const int watch = ::inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, (folder / "out").c_str(), IN_CREATE), 0);
            std::vector<std::string> argv{KitPath().string()};
            for (const std::string& arg : writer.args)
                argv.push_back(arg.starts_with('@') ? (folder / arg.substr(1)).string() : arg);
            std::vector<char*> pointers;
            for (std::string& arg : argv) pointers.push_back(arg.data());
            pointers.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            pid_t child = 0;
            ASSERT_EQ(posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);

            // The first name to appear is the temporary file.
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            ::kill(child, signal);
            ::close(watch);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_GT(got, 0);
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(folder / "out"))
                names.push_back(entry.path().filename());
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), signal);
                EXPECT_EQ(names, std::vector<std::string>{}) << "a temporary file was left behind";
            } else {
                // The signal came only after the rename (a machine far faster than these): the
                // result is there and nothing else.
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(names.size(), 1u);
            }
        }
    }
}

}  // namespace
