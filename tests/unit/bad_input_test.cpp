// Inputs far outside what the launcher's own files hold, each with one clear outcome and
// nothing lost around it. (Others of the kind live with their areas: the 100,000-deep layout
// in Markup_test and DialogBuilder_test, the archive's lying sizes in zip_archive_test, the
// picture of too many pixels in ImageDecoder_test, the trailer without a zero byte in
// TrailerRules_test and TrailerKit_test.)
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/ClientConfig.h"
#include "tests/unit/LayoutLoading.h"
#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

TEST(BadInput, ASettingRepeatedTenThousandTimesEndsAtItsLastValue) {
    constexpr int kRepeats = 10000;
    std::string settings = "\xEF\xBB\xBF<microClient>\r\n<loginFrameSize value=\"1080,623\"/>\r\n";
    for (int i = 0; i < kRepeats; ++i) {
        settings += "<clientName value=\"client " + std::to_string(i) + "\"/>\r\n";
        settings += "<miniRect value=\"" + std::to_string(i) + ",1,2,3\"/>\r\n";
    }
    settings += "<playGamekeyWord value=\"client=1\"/>\r\n</microClient>\r\n";

    CMarkup reader;
    ASSERT_TRUE(LoadConfigBytes(reader, reinterpret_cast<const uint8_t*>(settings.data()), settings.size()));
    CMicroClientConfig config;
    ASSERT_TRUE(ParseConfig(reader, config));
    EXPECT_EQ(config.GetClientName(), u"client 9999");
    EXPECT_EQ(config.GetMiniRect().left, kRepeats - 1);
    // The settings around the repeated ones are taken as well.
    EXPECT_EQ(config.GetLoginFrameSize().cx, 1080);
    EXPECT_EQ(config.GetLoginFrameSize().cy, 623);
    EXPECT_EQ(config.GetPlayGamekeyWord(), u"client=1");
}

// A layout of exactly the limit is read; one byte more is refused with the reader's reason
// before anything is parsed, and the window gets no tree.
TEST(BadInput, ALayoutJustOverFourMebibytesIsRefused) {
    const std::string layout = "<Window size=\"40,30\"><Button name=\"closebtn\"/></Window>";
    // Padded with whitespace after the root, which the reader steps over: only the size differs.
    const std::string atLimit = layout + std::string(kLayoutSizeLimit - layout.size(), ' ');
    const ZipFixture package = BuildZipFixture({{"at.xml", atLimit}, {"over.xml", atLimit + " "}});
    CResourceArchive::ResetForTests();
    CResourceArchive::SetResourceZip(package.bytes.data(), static_cast<uint32_t>(package.bytes.size()));

    CPaintManagerCore manager(NoImages());
    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.Create(u"at.xml", {}, nullptr, &manager);
    ASSERT_NE(root, nullptr) << Printable(builder.GetLastErrorMessage().View());
    EXPECT_EQ(manager.GetInitSize().cx, 40);

    CDialogBuilder refused;
    EXPECT_EQ(refused.Create(u"over.xml", {}, nullptr, &manager), nullptr);
    EXPECT_EQ(refused.GetLastErrorMessage(), u"File too large");
    EXPECT_EQ(refused.GetLastErrorLocation(), u"over.xml");
    CResourceArchive::ResetForTests();
}

}  // namespace
