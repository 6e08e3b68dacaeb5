// `--codepage`: every kit command that looks entries up finds them as a launcher on a system
// of that ANSI code page would, in a skin whose files are named in Chinese.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/KitPicture.h"
#include "tests/unit/KitProcess.h"

namespace fs = std::filesystem;

namespace {

using kit_test::RunKit;
using kit_test::ScratchFolder;

const std::string kWindowLayout = "\xE7\xAA\x97\xE5\x8F\xA3.xml";  // 窗口.xml
const std::string kImage = "\xE7\x99\xBB\xE5\xBD\x95.png";         // 登录.png
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// The project's skin with one more window whose only image has a Chinese name, as a folder and
// packed with the default code page (936, GBK).
class KitCodePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(Skin());
        for (const auto& entry : fs::directory_iterator(std::string(MC_SOURCE_DIR) + "/skin")) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".xml" || extension == ".png")
                fs::copy_file(entry.path(), Skin() / entry.path().filename());
        }
        fs::copy_file(Skin() / "PlayGameBg.png", Skin() / kImage);
        kit_test::WriteFile(Skin() / kWindowLayout, "<Window size=\"126,101\"><VerticalLayout bkimage=\"" +
                                                        kImage + "\" /></Window>");
        const kit_test::KitResult pack = RunKit({"skin", "pack", Skin().string(), "-o", Package()});
        ASSERT_EQ(pack.exitCode, 0) << pack.err;
    }

    fs::path Skin() const { return m_scratch / "skin"; }
    std::string Package() const { return (m_scratch / "skin.zip").string(); }
    std::string Output() const { return (m_scratch / "out.png").string(); }

private:
    ScratchFolder m_scratch;
};

}  // namespace

TEST_F(KitCodePageTest, CommandsFindEntriesThroughTheCodePage) {
    const std::string looseLayout = (Skin() / kWindowLayout).string();
    const std::string unwritable = "code page 1252 has no form for";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;  // what stdout holds
        std::string err;  // what stderr holds
    };
    const std::vector<Case> cases = {
        {{"skin", "check", Package()}, 0, kWindowLayout + ": ok\n", ""},
        {{"skin", "check", Package(), "--codepage", "936"}, 0, kWindowLayout + ": ok\n", ""},
        // The stored names are GBK: read in 1252 they are other letters, and the image's name
        // cannot even be written there.
        {{"skin", "check", Package(), "--codepage", "1252"},
         1,
         "\xC2\xB4\xC2\xB0\xC2\xBF\xC3\x9A.xml: missing image " + kImage + " (" + unwritable,
         ""},
        // UTF-8 writes the name, but as other bytes than the package holds.
        {{"skin", "check", Package(), "--codepage", "65001"},
         1,
         "\\xb4\\xb0\\xbf\\xda.xml: missing image " + kImage + "\n",
         ""},
        {{"skin", "check", looseLayout}, 0, kWindowLayout + ": ok\n", ""},
        {{"skin", "check", looseLayout, "--codepage", "1252"},
         1,
         "missing image " + kImage + " (" + unwritable,
         ""},
        {{"skin", "layout", kWindowLayout, "--skin", Package(), "--size", "126x101"},
         0,
         "VerticalLayoutUI",
         ""},
        {{"skin", "layout", kWindowLayout, "--skin", Package(), "--size", "126x101", "--codepage", "1252"},
         2,
         "",
         unwritable + " that name"},
        {{"skin", "hittest", kWindowLayout, "--skin", Package(), "--size", "126x101", "5", "5"},
         0,
         "HTCLIENT\n",
         ""},
        {{"skin", "hittest", kWindowLayout, "--skin", Package(), "--size", "126x101", "--codepage", "1252",
          "5", "5"},
         2,
         "",
         unwritable + " that name"},
        {{"skin", "render", kWindowLayout, "--skin", Package(), "--size", "126x101", "-o", Output(),
          "--codepage", "1252"},
         2,
         "",
         unwritable + " that name"},
        // An ASCII skin reads the same in every code page.
        {{"skin", "preview", "login", "--skin", Package(), "-o", Output(), "--codepage", "1252"}, 0, "", ""},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& arg : c.args) command += arg + " ";
        SCOPED_TRACE(command);
        const kit_test::KitResult result = RunKit(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_NE(result.out.find(c.out), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
}

// The window's one image is drawn where the code page finds it, and is missing (the window's
// black shows) where it does not.
TEST_F(KitCodePageTest, RenderDrawsTheImageOnlyWhereTheCodePageFindsIt) {
    const std::string looseLayout = (Skin() / kWindowLayout).string();
    for (const char* codePage : {"936", "1252"}) {
        SCOPED_TRACE(codePage);
        const kit_test::KitResult result = RunKit(
            {"skin", "render", looseLayout, "--size", "126x101", "-o", Output(), "--codepage", codePage});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const KitPicture picture = ReadKitPicture(Output());
        int black = 0;
        for (int y = 0; y < 101; ++y) {
            for (int x = 0; x < 126; ++x) black += picture.At(x, y) == kOpaqueBlack;
        }
        if (std::string(codePage) == "936")
            EXPECT_LT(black, 126 * 101);
        else
            EXPECT_EQ(black, 126 * 101);
    }
}

// A code page no Windows system has is refused by every command that looks entries up, before
// it reads or writes anything.
TEST_F(KitCodePageTest, EveryCommandRefusesACodePageNoSystemHas) {
    const std::vector<std::vector<std::string>> commands = {
        {"skin", "pack", Skin().string(), "-o", Output()},
        {"skin", "check", Package()},
        {"skin", "layout", "login.xml", "--skin", Package(), "--size", "10x10"},
        {"skin", "render", "login.xml", "--skin", Package(), "--size", "10x10", "-o", Output()},
        {"skin", "hittest", "login.xml", "--skin", Package(), "--size", "10x10", "1", "1"},
        {"skin", "preview", "login", "--skin", Package(), "-o", Output()},
    };
    for (std::vector<std::string> args : commands) {
        SCOPED_TRACE(args[1]);
        args.insert(args.end(), {"--codepage", "437"});
        const kit_test::KitResult result = RunKit(args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_NE(result.err.find("--codepage 437: no Windows system has that ANSI code page"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(result.out.empty()) << result.out;
        EXPECT_FALSE(fs::exists(Output()));
    }
}
