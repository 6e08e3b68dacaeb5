// The process-wide skin package: opened once over the caller's bytes, reused by every
// later window, and read for layouts and images with their different limits.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// The archive's state is static and shared by the whole process, so each test starts and ends with
// a reset. Tests hand over a package with `SetZip` and then read through `CResourceArchive`. Since
// the package is opened over the caller's bytes, each test keeps its `ZipFixture` in a local
// variable while it reads.
class ResourceArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { CResourceArchive::ResetForTests(); }
    void TearDown() override { CResourceArchive::ResetForTests(); }

    // Passes no name encoding, so names are looked up with the default one.
    static void SetZip(const ZipFixture& zip) {
        CResourceArchive::SetResourceZip(zip.bytes.data(), static_cast<std::uint32_t>(zip.bytes.size()));
    }
};

// Copies the bytes into a string, so the text stays valid after the read result they came from is
// gone.
std::string TextOf(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// With no package open, both reads report CannotOpen and not NotFound, so a caller can tell a
// missing package from a missing entry.
TEST_F(ResourceArchiveTest, BeforeAnyPackageNothingIsOpenAndReadsSaySo) {
    EXPECT_TRUE(CResourceArchive::GetResourceZip().IsEmpty());
    EXPECT_FALSE(CResourceArchive::IsCachedResourceZip());
    EXPECT_EQ(CResourceArchive::GetResourceZipHandle(), nullptr);
    for (const ZipEntryRead& read :
         {CResourceArchive::ReadLayoutEntry(u"login.xml"), CResourceArchive::ReadImageEntry(u"bg.png")}) {
        EXPECT_EQ(read.status, ZipReadStatus::CannotOpen);
        EXPECT_EQ(ZipReadReason(read.status), u"Error opening zip file");
    }
}

TEST_F(ResourceArchiveTest, OpensThePackageOnceAndEveryLaterCallKeepsIt) {
    // Both packages have a login.xml with different text, and each has one name of its own, so the
    // reads below show which package answers.
    const ZipFixture first = BuildZipFixture({{"login.xml", "<Window />"}, {"only-first.png", "1"}});
    const ZipFixture second = BuildZipFixture({{"login.xml", "<Other />"}, {"only-second.png", "2"}});

    SetZip(first);
    EXPECT_EQ(CResourceArchive::GetResourceZip(), u"membuffer");
    EXPECT_TRUE(CResourceArchive::IsCachedResourceZip());
    const CZipArchive* opened = CResourceArchive::GetResourceZipHandle();
    ASSERT_NE(opened, nullptr);

    SetZip(second);
    // The same handle means that the second call did not reopen anything; the reads after it
    // confirm that the contents are still the first package's.
    EXPECT_EQ(CResourceArchive::GetResourceZipHandle(), opened);
    EXPECT_EQ(TextOf(CResourceArchive::ReadLayoutEntry(u"login.xml").bytes), "<Window />");
    EXPECT_TRUE(CResourceArchive::ReadImageEntry(u"only-first.png").Ok());
    EXPECT_EQ(CResourceArchive::ReadImageEntry(u"only-second.png").status, ZipReadStatus::NotFound);
}

// Bytes that are no archive leave nothing recorded, so a later window can still succeed.
TEST_F(ResourceArchiveTest, BytesThatAreNoArchiveAreNotRecorded) {
    const std::string garbage = "this is not a zip archive at all, just text";
    CResourceArchive::SetResourceZip(garbage.data(), static_cast<std::uint32_t>(garbage.size()));
    // A null pointer with a length above zero is turned down in the same way as the garbage bytes.
    CResourceArchive::SetResourceZip(nullptr, 100);
    EXPECT_TRUE(CResourceArchive::GetResourceZip().IsEmpty());
    EXPECT_FALSE(CResourceArchive::IsCachedResourceZip());
    EXPECT_EQ(CResourceArchive::ReadLayoutEntry(u"login.xml").status, ZipReadStatus::CannotOpen);

    // Two calls have failed by now, and this one still opens: only a package that opened blocks
    // later ones.
    const ZipFixture zip = BuildZipFixture({{"login.xml", "<Window />"}});
    SetZip(zip);
    EXPECT_EQ(CResourceArchive::GetResourceZip(), u"membuffer");
    // The entry is stored as login.xml, so this also shows that the lookup ignores case.
    EXPECT_TRUE(CResourceArchive::ReadLayoutEntry(u"LOGIN.XML").Ok());
}

// Names are looked up in the encoding given with the package that opened (the launcher's ANSI
// code page); the portable core on its own takes Latin-1.
TEST_F(ResourceArchiveTest, NamesAreLookedUpInTheEncodingGivenWithThePackage) {
    // As a system whose ANSI code page is UTF-8 would write them.
    struct Utf8Names final : IEntryNameEncoding {
        std::optional<std::string> Encode(std::u16string_view name) const override {
            return Utf16ToUtf8(name);
        }
    };
    // Static, so it outlives the test body and also the reset in `TearDown`.
    static const Utf8Names utf8;
    // The first name holds the UTF-8 bytes of U+767B and U+5F55, the second the single Latin-1
    // byte E9. Each can therefore be found under only one of the two encodings.
    const ZipFixture zip =
        BuildZipFixture({{"\xE7\x99\xBB\xE5\xBD\x95.png", "utf-8"}, {"caf\xE9.png", "latin-1"}});
    const std::u16string chineseName = u"\u767B\u5F55.png";

    SetZip(zip);
    // Latin-1 has no bytes for these characters, while U+00E9 becomes E9 and matches.
    EXPECT_EQ(CResourceArchive::ReadImageEntry(chineseName).status, ZipReadStatus::NotFound);
    EXPECT_TRUE(CResourceArchive::ReadImageEntry(u"caf\u00E9.png").Ok());

    // Without this reset the next call would keep the open package together with its Latin-1
    // lookup.
    CResourceArchive::ResetForTests();
    CResourceArchive::SetResourceZip(zip.bytes.data(), static_cast<std::uint32_t>(zip.bytes.size()), utf8);
    EXPECT_EQ(TextOf(CResourceArchive::ReadImageEntry(chineseName).bytes), "utf-8");
    // In UTF-8 this character is C3 A9, which does not match the stored E9.
    EXPECT_EQ(CResourceArchive::ReadImageEntry(u"caf\u00E9.png").status, ZipReadStatus::NotFound);
    // A later window's call changes neither the package nor how names are looked up in it.
    SetZip(zip);
    EXPECT_EQ(TextOf(CResourceArchive::ReadImageEntry(chineseName).bytes), "utf-8");
}

TEST_F(ResourceArchiveTest, LayoutsHaveTheLayoutLimitImagesDoNot) {
    // big.xml is one byte over the layout limit. The third entry is marked with compression method
    // 12, which is bzip2 in the ZIP format.
    const ZipFixture zip = BuildZipFixture({
        {"big.xml", std::string(kLayoutSizeLimit + 1, '<')},
        {"empty.png", ""},
        {"bzip2.png", "x", 12},
    });
    SetZip(zip);
    struct Case {
        const char16_t* name;
        ZipReadStatus asLayout;
        ZipReadStatus asImage;
    };
    // Every name is read both ways. Only big.xml gives two different results, so the limit depends
    // on the method called and not on the file extension.
    const std::vector<Case> cases = {
        {u"big.xml", ZipReadStatus::TooLarge, ZipReadStatus::Ok},
        {u"empty.png", ZipReadStatus::Empty, ZipReadStatus::Empty},
        {u"bzip2.png", ZipReadStatus::CannotUnzip, ZipReadStatus::CannotUnzip},
        {u"nowhere.png", ZipReadStatus::NotFound, ZipReadStatus::NotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CResourceArchive::ReadLayoutEntry(c.name).status, c.asLayout);
        EXPECT_EQ(CResourceArchive::ReadImageEntry(c.name).status, c.asImage);
    }
    // The image read returns every byte and does not cut the entry off at the limit.
    EXPECT_EQ(CResourceArchive::ReadImageEntry(u"big.xml").bytes.size(), kLayoutSizeLimit + 1);
}

TEST_F(ResourceArchiveTest, ResourcePathEndsInASeparator) {
    // A backslash is added unless the path already ends in a backslash or a slash. An empty path
    // stays empty, since a lone separator would point at the root of the drive.
    const std::vector<std::pair<std::u16string, std::u16string>> cases = {
        {u"C:\\Games\\micro\\.", u"C:\\Games\\micro\\.\\"},
        {u"C:\\Games\\micro\\.\\", u"C:\\Games\\micro\\.\\"},
        {u"C:/Games/micro/", u"C:/Games/micro/"},
        {u"skin", u"skin\\"},
        {u"", u""},
    };
    // Unlike the package, the path is replaced on every call, so the cases can run without a reset
    // between them.
    for (const auto& [given, recorded] : cases) {
        CResourceArchive::SetResourcePath(CDuiString(given));
        EXPECT_EQ(CResourceArchive::GetResourcePath().View(), recorded);
    }
}

// Package and path are both set first, so that the empty values afterwards come from the reset.
TEST_F(ResourceArchiveTest, ResetForgetsPackageAndPath) {
    const ZipFixture zip = BuildZipFixture({{"login.xml", "<Window />"}});
    SetZip(zip);
    CResourceArchive::SetResourcePath(u"C:\\x\\");
    CResourceArchive::ResetForTests();
    EXPECT_TRUE(CResourceArchive::GetResourceZip().IsEmpty());
    EXPECT_FALSE(CResourceArchive::IsCachedResourceZip());
    EXPECT_TRUE(CResourceArchive::GetResourcePath().IsEmpty());
    EXPECT_EQ(CResourceArchive::ReadLayoutEntry(u"login.xml").status, ZipReadStatus::CannotOpen);
}
