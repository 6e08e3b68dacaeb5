// A program stamped after link through microclient-kit, as the release step stamps the
// launcher: asked for its own addresses, it finds the ones the build gave the kit.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "app/TrailerRules.h"
#include "app/UrlTrailer.h"
#include "tests/win32/ScriptedMessageBoxes.h"

#ifndef MC_STAMPED_LOGIN
#error "the build names the stamped addresses in MC_STAMPED_LOGIN and MC_STAMPED_SERVICE"
#endif

namespace {

// The same string literals the kit was given, read as UTF-16.
const CDuiString kStampedLogin(u"" MC_STAMPED_LOGIN);
const CDuiString kStampedService(u"" MC_STAMPED_SERVICE);

TEST(GetTrailerUrl, AStampedProgramGetsItsTwoAddresses) {
    ScriptedMessageBoxes boxes;
    ASSERT_TRUE(boxes.Installed());

    const std::optional<CDuiString> login = GetTrailerUrl(kLoginAddressPiece);
    const std::optional<CDuiString> service = GetTrailerUrl(kServiceAddressPiece);
    ASSERT_TRUE(login.has_value());
    ASSERT_TRUE(service.has_value());
    EXPECT_EQ(login->Str(), kStampedLogin.Str());
    EXPECT_EQ(service->Str(), kStampedService.Str());
    // What SetHomePage and ShellExecuteW will see: the whole address up to its zero unit.
    EXPECT_EQ(std::wstring(service->WideData()).size(), static_cast<size_t>(service->GetLength()));

    EXPECT_FALSE(GetTrailerUrl(2).has_value()) << "the release step writes two addresses only";
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A player may install the launcher deep down a folder tree; a path cut at MAX_PATH would
// name some other file, and the player would be told the launcher's own file is missing.
// win32.url_trailer_stamped_test.deep_folder runs this program from such a folder (Wine's
// CreateProcessW cannot start a program there, so a test here could not).
TEST(GetModulePath, IsNotCutAtMaxPath) {
    if (!std::getenv("MC_EXPECT_DEEP_FOLDER")) GTEST_SKIP() << "only meaningful when run from a deep folder";
    const CDuiString path = GetModulePath();
    EXPECT_GT(path.GetLength(), MAX_PATH);
    EXPECT_EQ(path.Right(static_cast<int>(std::size(u"url_trailer_stamped_test.exe")) - 1),
              u"url_trailer_stamped_test.exe");
}

}  // namespace
