// The resources that the launcher finds inside itself, read back the way Windows reads them:
// from a module that carries exactly the launcher's resource object (resources_probe), opened
// as an image resource file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/win32/ResourceBytes.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// Opens the probe module as data and checks each resource by the route its users take: raw bytes
// for the settings, the skin package and the manifest, and the system's own loaders for the icon
// and the menu. The fixture opens the probe afresh for each test, and the byte views the tests
// work on are used while it stays open. StartTag and AttributeValue form a small text search,
// enough to read the manifest without an XML parser. One more test has Windows act on the manifest
// and looks at which comctl32.dll gets loaded.
constexpr WORD kChineseSimplified = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
// Windows looks for a program's own manifest under id 1.
constexpr WORD kManifestId = 1;
constexpr WORD kSkinPackageId = 101;
constexpr WORD kIconId = 103;
constexpr WORD kSettingsId = 104;
constexpr WORD kTrayMenuId = 105;
constexpr int kIconSize = 64;

// The probe is built next to this program.
std::wstring ProbePath() {
    std::wstring path(MAX_PATH, L'\0');
    // The call returns the number of characters written, and the resize drops the unused rest of
    // the buffer.
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    // Keeps the directory with its separator: "C:\out\tests.exe" becomes "C:\out\". Without a
    // separator npos + 1 wraps to 0, which erases everything and leaves a bare file name.
    path.erase(path.find_last_of(L"\\/") + 1);
    const std::string_view name = MC_RESOURCES_PROBE;
    // Widens character by character, which is right for ASCII names only.
    return path + std::wstring(name.begin(), name.end());
}

// The text of an element's start tag, from "<name" to its ">".
std::string_view StartTag(std::string_view xml, std::string_view element) {
    const std::string open = "<" + std::string(element);
    for (size_t at = xml.find(open); at != std::string_view::npos; at = xml.find(open, at + 1)) {
        // The character after the name must end it, or a search for "dpiAware" would stop at
        // "<dpiAwareness".
        const char after = xml[at + open.size()];
        if (std::isspace(static_cast<unsigned char>(after)) || after == '/' || after == '>')
            return xml.substr(at, xml.find('>', at) - at + 1);
    }
    // An empty view means that there is no such element. AttributeValue then finds nothing in it,
    // so a missing element shows up as a failed comparison.
    return {};
}

std::optional<std::string_view> AttributeValue(std::string_view tag, std::string_view name) {
    const std::string key = std::string(name) + "=\"";
    for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        // Whitespace must come before the name, so that looking for name does not match the end of
        // typename="...". The tag has to start with its "<", as StartTag returns it, so that a
        // character always precedes the match.
        if (!std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        const size_t begin = at + key.size();
        // The value runs up to the next double quote; values in single quotes are not found.
        return tag.substr(begin, tag.find('"', begin) - begin);
    }
    return std::nullopt;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Opened as data, the probe runs no code and loads no imports. The handle serves for
        // reading resources, not for finding functions.
        m_probe.Reset(::LoadLibraryExW(ProbePath().c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(m_probe) << "cannot open the probe, error " << ::GetLastError();
    }

    HMODULE Probe() const { return m_probe.Get(); }

    // A string_view owns no bytes, so use the result only while the fixture holds the probe open.
    std::optional<std::string_view> Bytes(LPCWSTR type, WORD id, WORD language) const {
        return ResourceBytes(Probe(), ::FindResourceExW(Probe(), type, MAKEINTRESOURCEW(id), language));
    }

private:
    UniqueModule m_probe;
};

TEST_F(ResourcesTest, LauncherResourcesAreStoredInChineseSimplified) {
    struct Case {
        const wchar_t* type;
        WORD id;
    };
    for (const Case& c : {Case{L"XML", kSettingsId}, Case{RT_MENU, kTrayMenuId}}) {
        EXPECT_NE(::FindResourceExW(Probe(), c.type, MAKEINTRESOURCEW(c.id), kChineseSimplified), nullptr)
            << "resource " << c.id;
    }
}

TEST_F(ResourcesTest, SettingsAreTheShippedFileByteForByte) {
    // Looked up as the launcher does: by the type name in lower case, in no particular language.
    const auto bytes =
        ResourceBytes(Probe(), ::FindResourceW(Probe(), MAKEINTRESOURCEW(kSettingsId), L"xml"));
    ASSERT_TRUE(bytes);
    // If the shipped file itself were changed, the resource would change with it and this would
    // still pass, which is why the size is fixed as well.
    EXPECT_EQ(*bytes, ReadFileBytes(MC_PROBE_SETTINGS));
    // Byte-order mark, CRLF line ends and all: an editor or a checkout that normalises the file
    // changes this.
    EXPECT_EQ(bytes->size(), 411u);
}

TEST_F(ResourcesTest, SkinPackageIsEmbeddedExactlyWhenTheBuildGivesOne) {
    const auto bytes = Bytes(L"ZIPRES", kSkinPackageId, kChineseSimplified);
    const std::string skinPath = MC_PROBE_SKIN;
    // An empty path stands for a build without a skin package, and then the resource must be
    // missing altogether, not merely empty.
    if (skinPath.empty()) {
        EXPECT_FALSE(bytes);
    } else {
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, ReadFileBytes(skinPath.c_str()));
    }
}

TEST_F(ResourcesTest, ManifestNamesCommonControls6AsInvokerAndDpiAwareness) {
    const auto manifest =
        ResourceBytes(Probe(), ::FindResourceW(Probe(), MAKEINTRESOURCEW(kManifestId), RT_MANIFEST));
    ASSERT_TRUE(manifest);
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
    };
    // StartTag returns the first match, so the five identity rows read the first assemblyIdentity
    // in the manifest. An identity placed before the Common Controls one would make them fail.
    const Case cases[] = {
        {"assemblyIdentity", "name", "Microsoft.Windows.Common-Controls"},
        {"assemblyIdentity", "version", "6.0.0.0"},
        {"assemblyIdentity", "processorArchitecture", "x86"},
        {"assemblyIdentity", "publicKeyToken", "6595b64144ccf1df"},
        {"assemblyIdentity", "language", "*"},
        {"requestedExecutionLevel", "level", "asInvoker"},
        {"requestedExecutionLevel", "uiAccess", "false"},
    };
    for (const Case& c : cases) {
        const std::string_view tag = StartTag(*manifest, c.element);
        // Comparing optionals keeps a missing attribute apart from one with an empty value.
        EXPECT_EQ(AttributeValue(tag, c.attribute), std::optional<std::string_view>(c.value))
            << c.element << " " << c.attribute;
    }
    const std::string_view dpiAware = StartTag(*manifest, "dpiAware");
    // Must stop here when the element is missing: the offset below needs a view that points into
    // the manifest, and an empty result does not.
    ASSERT_FALSE(dpiAware.empty());
    // This setting is the element's text, not an attribute, so the search goes on just behind the
    // tag: "<dpiAware>true</dpiAware>" leaves "true</dpiAware>". Spaces around the word would fail
    // the comparison.
    const std::string_view rest = manifest->substr(dpiAware.data() - manifest->data() + dpiAware.size());
    EXPECT_EQ(rest.substr(0, rest.find('<')), "true");
}

// The system must be able to act on the manifest: it parses, and its dependency resolves to
// the side-by-side Common Controls 6.
TEST_F(ResourcesTest, ManifestActivatesCommonControls6) {
    const std::wstring path = ProbePath();
    ACTCTXW request = {};
    request.cbSize = sizeof request;
    // Tells CreateActCtxW to use lpResourceName; lpSource then names the module that holds the
    // manifest.
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEW(kManifestId);
    UniqueActivationContext context(::CreateActCtxW(&request));
    ASSERT_TRUE(context) << "error " << ::GetLastError();

    ULONG_PTR cookie = 0;
    ASSERT_TRUE(::ActivateActCtx(context.Get(), &cookie));
    // While the context is active on this thread, the bare name leads to the side-by-side copy.
    // The result is checked only after deactivation, because a failing ASSERT returns at once and
    // would leave the context active.
    UniqueModule commonControls(::LoadLibraryW(L"comctl32.dll"));
    ::DeactivateActCtx(0, cookie);
    ASSERT_TRUE(commonControls);
    std::wstring loaded(MAX_PATH, L'\0');
    loaded.resize(::GetModuleFileNameW(commonControls.Get(), loaded.data(), MAX_PATH));
    // File names may come back in any case, and the text searched for is in lower case.
    std::transform(loaded.begin(), loaded.end(), loaded.begin(), [](wchar_t c) { return std::towlower(c); });
    // Leaves out the architecture in front and the build number behind, which differ between
    // systems.
    EXPECT_NE(loaded.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << std::string(loaded.begin(), loaded.end());
}

TEST_F(ResourcesTest, IconIsOne64PixelImageOf32Bits) {
#pragma pack(push, 2)
    // The packing matters: an entry is 14 bytes and the header with one entry 6 + 14 = 20. With
    // default alignment they would be 16 and 24, and the fields would be read from the wrong
    // places.
    struct GroupIconEntry {
        BYTE width, height, colourCount, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
    struct GroupIconHeader {
        WORD reserved, type, count;
        GroupIconEntry entries[1];
    };
#pragma pack(pop)
    const auto group = Bytes(RT_GROUP_ICON, kIconId, kChineseSimplified);
    ASSERT_TRUE(group);
    // Checked before the cast, so that no field is read past the end of the resource.
    ASSERT_EQ(group->size(), sizeof(GroupIconHeader));
    const auto* header = reinterpret_cast<const GroupIconHeader*>(group->data());
    EXPECT_EQ(header->type, 1);
    ASSERT_EQ(header->count, 1);
    EXPECT_EQ(header->entries[0].width, kIconSize);
    EXPECT_EQ(header->entries[0].height, kIconSize);
    EXPECT_EQ(header->entries[0].bitCount, 32);
}

// The alpha channel must survive loading at the size the launcher asks for (the small icon,
// scaled down by the system) as well as at the image's own size: a transparent surround, an
// opaque body and anti-aliased edges between them.
TEST_F(ResourcesTest, IconLoadsWithRealAlphaAtEachSize) {
    for (const int size : {kIconSize, ::GetSystemMetrics(SM_CXSMICON)}) {
        SCOPED_TRACE(size);
        // Loaded without LR_SHARED, so this icon is ours to destroy.
        UniqueIcon icon(static_cast<HICON>(
            ::LoadImageW(Probe(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON, size, size, LR_DEFAULTCOLOR)));
        ASSERT_TRUE(icon);
        ICONINFO info = {};
        ASSERT_TRUE(::GetIconInfo(icon.Get(), &info));
        // GetIconInfo hands out new bitmaps that the caller must delete. Both get an owner before
        // an assertion can leave the test.
        UniqueGdiObject colour(info.hbmColor);
        UniqueGdiObject mask(info.hbmMask);
        ASSERT_TRUE(colour);
        BITMAP bitmap = {};
        ASSERT_TRUE(::GetObjectW(colour.Get(), sizeof bitmap, &bitmap));
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);

        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = size;
        format.bmiHeader.biHeight = -size;  // top row first
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<DWORD> pixels(size * size);
        UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        // Converts whatever the bitmap holds to 32 bits per pixel and returns the number of rows
        // copied, so anything but size is a failure.
        ASSERT_EQ(::GetDIBits(dc.Get(), static_cast<HBITMAP>(colour.Get()), 0, size, pixels.data(), &format,
                              DIB_RGB_COLORS),
                  size);
        // The alpha is the top byte of each pixel, and rows are size pixels long without padding.
        const auto alpha = [&](int x, int y) { return pixels[y * size + x] >> 24; };
        EXPECT_EQ(alpha(0, 0), 0u) << "corner";
        EXPECT_EQ(alpha(size / 2, size / 2), 255u) << "centre";
        EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](DWORD p) {
            const DWORD a = p >> 24;
            return a > 0 && a < 255;
        })) << "no anti-aliased edge";
    }
}

TEST_F(ResourcesTest, TrayMenuIsOnePopupWithShowAndExit) {
    UniqueMenu menu(::LoadMenuW(Probe(), MAKEINTRESOURCEW(kTrayMenuId)));
    ASSERT_TRUE(menu);
    ASSERT_EQ(::GetMenuItemCount(menu.Get()), 1);
    wchar_t text[64] = {};
    EXPECT_EQ(::GetMenuStringW(menu.Get(), 0, text, 64, MF_BYPOSITION), 0) << "the popup has no text";
    // The popup belongs to the menu and is destroyed with it, so it gets no owner of its own.
    HMENU popup = ::GetSubMenu(menu.Get(), 0);
    ASSERT_NE(popup, nullptr);

    struct Item {
        UINT id;
        std::wstring_view text;
    };
    const Item expected[] = {{40006, L"显示游戏界面"}, {40007, L"退出游戏"}};
    ASSERT_EQ(::GetMenuItemCount(popup), static_cast<int>(std::size(expected)));
    for (UINT position = 0; position < std::size(expected); ++position) {
        SCOPED_TRACE(position);
        MENUITEMINFOW item = {};
        item.cbSize = sizeof item;
        // Only the members named here are filled in. The text is not among them and is read
        // separately below.
        item.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
        ASSERT_TRUE(::GetMenuItemInfoW(popup, position, TRUE, &item));
        EXPECT_EQ(item.wID, expected[position].id);
        // MFT_STRING and MFS_ENABLED are both zero, so testing for equality proves that no other
        // type or state flag is set.
        EXPECT_EQ(item.fType, static_cast<UINT>(MFT_STRING)) << "a plain text item, no separator";
        EXPECT_EQ(item.fState, static_cast<UINT>(MFS_ENABLED)) << "enabled, unchecked, not the default";
        EXPECT_EQ(item.hSubMenu, nullptr);
        const int length = ::GetMenuStringW(popup, position, text, 64, MF_BYPOSITION);
        // A failed read gives length 0 and so an empty text, which matches neither item.
        EXPECT_EQ(std::wstring_view(text, length), expected[position].text);
    }
}

}  // namespace
