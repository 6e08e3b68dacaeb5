/*
 * Checks where the bytes of a skin image come from: the open resource package first, then a file
 * in the current directory. Some tests call the reading function directly, others go through an
 * image cache with its default source and look at the decoded pixels. The open package and the
 * current directory both belong to the whole process, so the fixture sets them before each test
 * and restores them afterwards. Packages and loose files are made inside each test, before the
 * read.
 */
#include "toolkit/core/image/SkinImageSource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "tests/unit/EncodedTestImage.h"
#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/text/Utf8.h"

namespace {

// Copies by range, so zero bytes inside an encoded image are kept. It serves both to fill zip
// entries and to compare results.
std::string AsText(std::span<const uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Runs a test inside a fresh temporary directory with no package open, and puts both back.
class SkinImageSourceTest : public testing::Test {
protected:
    void SetUp() override {
        CResourceArchive::ResetForTests();
        char buffer[PATH_MAX];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        // Remembered before the change of directory, as TearDown has no other way back.
        m_previous = buffer;
        std::string pattern = (std::filesystem::temp_directory_path() / "mc-skin-images-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so the real directory name can only be
        // taken from it afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_directory = pattern;
        ASSERT_EQ(chdir(m_directory.c_str()), 0);
    }
    void TearDown() override {
        CResourceArchive::ResetForTests();
        // Leaves the temporary directory before it is deleted, so the process does not stay in a
        // directory that is gone.
        EXPECT_EQ(chdir(m_previous.c_str()), 0);
        std::filesystem::remove_all(m_directory);
    }

    void OpenPackage(const ZipFixture& zip) {
        // The archive receives a pointer, so the bytes are kept in a member, which lives until
        // TearDown has reset the archive.
        m_package = zip.bytes;
        CResourceArchive::SetResourceZip(m_package.data(), static_cast<uint32_t>(m_package.size()));
        ASSERT_TRUE(CResourceArchive::IsCachedResourceZip());
    }

    // The name is relative, so the file lands in the temporary directory that SetUp made current.
    static void WriteLooseFile(const std::u16string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream file(Utf16ToUtf8(name), std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    std::string m_previous;
    std::filesystem::path m_directory;
    std::vector<uint8_t> m_package;
};

TEST_F(SkinImageSourceTest, ReadsThePackageEntryFirst) {
    const std::vector<uint8_t> packed = EncodeSolidImage(2, 2, 0xFF0000FF);
    OpenPackage(BuildZipFixture({{"PlayGameBg.png", AsText(packed)}}));
    // Same name and size but another colour, so the bytes show which of the two sources was read.
    WriteLooseFile(u"PlayGameBg.png", EncodeSolidImage(2, 2, 0xFFFF0000));

    EntryBytes bytes;
    EXPECT_TRUE(ReadSkinImageBytes(u"PlayGameBg.png", bytes));
    EXPECT_EQ(AsText(bytes), AsText(packed));
    // The package finds entries without regard to ASCII case.
    EXPECT_TRUE(ReadSkinImageBytes(u"playgamebg.PNG", bytes));
    EXPECT_EQ(AsText(bytes), AsText(packed));
}

TEST_F(SkinImageSourceTest, FallsBackToAFileOfExactlyThatNameInTheCurrentDirectory) {
    // An empty entry, one that cannot be inflated, and names the package lacks.
    ZipFixture zip =
        BuildZipFixture({{"empty.png", ""}, {"broken.png", AsText(EncodeSolidImage(4, 4, 0xFF0000FF))}});
    // Spoils the start of the second entry's compressed data: a deflate block whose type bits are
    // both ones is invalid. This must come before OpenPackage, which takes a copy of the bytes.
    zip.Put32(zip.dataAt[1], 0xFFFFFFFF);
    OpenPackage(zip);
    // These two checks make sure that the entries fail in the intended ways, so the loop below
    // really tests the fallback for both.
    ASSERT_EQ(CResourceArchive::ReadImageEntry(CDuiString(u"empty.png")).status, ZipReadStatus::Empty);
    ASSERT_EQ(CResourceArchive::ReadImageEntry(CDuiString(u"broken.png")).status, ZipReadStatus::CannotUnzip);
    const std::vector<uint8_t> loose = EncodeSolidImage(1, 1, 0xFF00FF00);
    const std::u16string names[] = {u"loose.png", u"empty.png", u"broken.png", u"\u76AE\u80A4.png"};
    for (const std::u16string& name : names) {
        WriteLooseFile(name, loose);
        EntryBytes bytes;
        EXPECT_TRUE(ReadSkinImageBytes(name, bytes)) << Utf16ToUtf8(name);
        EXPECT_EQ(AsText(bytes), AsText(loose)) << Utf16ToUtf8(name);
    }
    // Filled beforehand, so the check for an empty result shows that a failed read clears the
    // buffer.
    EntryBytes bytes{1, 2, 3};
    EXPECT_FALSE(ReadSkinImageBytes(u"nowhere.png", bytes));
    EXPECT_TRUE(bytes.empty());
    // The explicit length of 11 keeps the NUL and the x in the name. The loop above has written
    // loose.png, so a name cut at the NUL would be found.
    EXPECT_FALSE(ReadSkinImageBytes(std::u16string(u"loose.png\0x", 11), bytes))
        << "a NUL must not cut the name";
}

TEST_F(SkinImageSourceTest, WithoutAPackageOnlyTheFileIsRead) {
    WriteLooseFile(u"close_n.png", EncodeSolidImage(1, 1, 0xFF123456));
    ImageCache cache;  // the default source
    const TImageInfo* image = cache.GetImageEx(u"close_n.png", u"", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bitmap.Bits()[0], 0xFF123456u);
    // The package matches names without regard to ASCII case, but the fallback must not.
    EXPECT_EQ(cache.GetImageEx(u"CLOSE_N.png", u"", 0), nullptr) << "the file name is taken exactly";
}

TEST_F(SkinImageSourceTest, TheDefaultCacheLoadsFromThePackage) {
    // Width and height differ by one, so a mix-up of the two would show.
    OpenPackage(BuildZipFixture({{"minimize_n.png", AsText(EncodeSolidImage(31, 32, 0x80FFFFFF)), 0}}));
    ImageCache cache;
    const TImageInfo* image = cache.GetImageEx(u"minimize_n.png", u"", 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nX, 31);
    EXPECT_EQ(image->nY, 32);
    EXPECT_TRUE(image->alphaChannel);
    // The cache holds premultiplied pixels: white at alpha 0x80 becomes 255 * 128 / 255 = 128, or
    // 0x80, in each channel.
    EXPECT_EQ(image->bitmap.Bits()[0], 0x80808080u);
}

}  // namespace
