// The launcher as `microclient-kit brand` rewrites it, read by the system's own loader: the
// resources it was given and those it kept, found the way the launcher finds them; its icon
// at every size the system asks for; its header checksum as the system computes it; and the
// image mapped at another address than its own, where the loader applies the base relocations
// that brand moved. The build brands the shipped launcher with the brand fixtures
// (tests/win32/CMakeLists.txt).
#include <windows.h>
// After windows.h, whose types it uses.
#include <imagehlp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/win32/ResourceBytes.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr WORD kChineseSimplified = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);
constexpr WORD kManifestId = 1;
constexpr WORD kSkinPackageId = 101;
constexpr WORD kIconId = 103;
constexpr WORD kSettingsId = 104;
constexpr WORD kTrayMenuId = 105;

std::wstring Wide(std::string_view text) {
    return std::wstring(text.begin(), text.end());
}

UniqueModule OpenAsResources(const char* path) {
    return UniqueModule(::LoadLibraryExW(Wide(path).c_str(), nullptr,
                                         LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

TEST(BrandedLauncher, HoldsTheGivenPartsWhereTheLauncherLooksAndKeepsTheRest) {
    const UniqueModule branded = OpenAsResources(MC_BRANDED_LAUNCHER);
    const UniqueModule shipped = OpenAsResources(MC_SHIPPED_LAUNCHER);
    ASSERT_TRUE(branded) << "error " << ::GetLastError();
    ASSERT_TRUE(shipped) << "error " << ::GetLastError();

    // Found by type name in any letter case, and in the launcher's language.
    EXPECT_EQ(
        ResourceBytes(branded.Get(), ::FindResourceW(branded.Get(), MAKEINTRESOURCEW(kSettingsId), L"xml")),
        ReadFileBytes(MC_BRAND_SETTINGS));
    EXPECT_EQ(
        ResourceBytes(branded.Get(), ::FindResourceExW(branded.Get(), L"XML", MAKEINTRESOURCEW(kSettingsId),
                                                       kChineseSimplified)),
        ReadFileBytes(MC_BRAND_SETTINGS));
    EXPECT_EQ(ResourceBytes(branded.Get(),
                            ::FindResourceW(branded.Get(), MAKEINTRESOURCEW(kSkinPackageId), L"ZIPRES")),
              ReadFileBytes(MC_BRAND_SKIN));

    for (const auto& [type, id] : {std::pair{RT_MENU, kTrayMenuId}, std::pair{RT_MANIFEST, kManifestId}}) {
        const std::optional<std::string_view> kept =
            ResourceBytes(branded.Get(), ::FindResourceW(branded.Get(), MAKEINTRESOURCEW(id), type));
        ASSERT_TRUE(kept) << "resource " << id;
        EXPECT_EQ(kept,
                  ResourceBytes(shipped.Get(), ::FindResourceW(shipped.Get(), MAKEINTRESOURCEW(id), type)))
            << "resource " << id << " byte for byte";
    }
    const UniqueMenu menu(::LoadMenuW(branded.Get(), MAKEINTRESOURCEW(kTrayMenuId)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu.Get(), 0)), 2);
}

// The colour the icon shows at a point when drawn over white.
COLORREF IconPixelOverWhite(HICON icon, int size, int x, int y) {
    const WindowDc screen(nullptr);
    const UniqueMemoryDc memory(::CreateCompatibleDC(screen.Get()));
    const UniqueBitmap canvas(::CreateCompatibleBitmap(screen.Get(), size, size));
    const ScopedSelection selected(memory.Get(), canvas.Get());
    const RECT all{0, 0, size, size};
    ::FillRect(memory.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(memory.Get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    return ::GetPixel(memory.Get(), x, y);
}

TEST(BrandedLauncher, ShowsTheNewIconAtEverySizeTheSystemAsksFor) {
    const UniqueModule branded = OpenAsResources(MC_BRANDED_LAUNCHER);
    ASSERT_TRUE(branded);
    const std::optional<std::string_view> group = ResourceBytes(
        branded.Get(), ::FindResourceW(branded.Get(), MAKEINTRESOURCEW(kIconId), RT_GROUP_ICON));
    ASSERT_TRUE(group);
    for (const int size : {16, 32, 48, 256}) {
        // The picture the system picks for the size is one of that size.
        const int id = ::LookupIconIdFromDirectoryEx(
            reinterpret_cast<BYTE*>(const_cast<char*>(group->data())), TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0) << size;
        const std::optional<std::string_view> picture =
            ResourceBytes(branded.Get(), ::FindResourceW(branded.Get(), MAKEINTRESOURCEW(id), RT_ICON));
        ASSERT_TRUE(picture) << size;
        const UniqueIcon icon(::CreateIconFromResourceEx(
            reinterpret_cast<BYTE*>(const_cast<char*>(picture->data())), static_cast<DWORD>(picture->size()),
            TRUE, 0x00030000, size, size, LR_DEFAULTCOLOR));
        ASSERT_TRUE(icon) << size;
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon.Get(), &info));
        const UniqueBitmap colour(info.hbmColor);
        const UniqueBitmap mask(info.hbmMask);
        BITMAP bitmap{};
        ::GetObjectW(colour.Get(), sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);

        // The four quarters: clear, red, green, blue.
        const int inner = size / 4;
        const int outer = size - 1 - size / 4;
        EXPECT_EQ(IconPixelOverWhite(icon.Get(), size, inner, inner), RGB(255, 255, 255)) << size;
        EXPECT_EQ(IconPixelOverWhite(icon.Get(), size, outer, inner), RGB(255, 0, 0)) << size;
        EXPECT_EQ(IconPixelOverWhite(icon.Get(), size, inner, outer), RGB(0, 255, 0)) << size;
        EXPECT_EQ(IconPixelOverWhite(icon.Get(), size, outer, outer), RGB(0, 0, 255)) << size;
    }
    // And the way the launcher's windows load it.
    const UniqueIcon small(static_cast<HICON>(
        ::LoadImageW(branded.Get(), MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR)));
    ASSERT_TRUE(small);
    EXPECT_EQ(IconPixelOverWhite(small.Get(), 16, 12, 4), RGB(255, 0, 0));
}

TEST(BrandedLauncher, ItsChecksumIsTheOneTheSystemComputes) {
    DWORD stored = 0;
    DWORD computed = 0;
    ASSERT_EQ(::MapFileAndCheckSumW(Wide(MC_BRANDED_LAUNCHER).c_str(), &stored, &computed), CHECKSUM_SUCCESS);
    EXPECT_NE(stored, 0u);
    EXPECT_EQ(stored, computed);
}

// An executable mapped as an image but not run, from a copy of it marked as a DLL: the test
// program sits at the base both launchers were linked for, so the loader maps them elsewhere,
// and Wine applies base relocations to DLLs only. DONT_RESOLVE_DLL_REFERENCES keeps the
// loader from calling the entry point.
class MappedImage {
public:
    explicit MappedImage(const char* path, const wchar_t* copyName) {
        std::string bytes = ReadFileBytes(path);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(bytes.data() + dos->e_lfanew);
        nt->FileHeader.Characteristics |= IMAGE_FILE_DLL;
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        m_copy = std::wstring(folder) + copyName;
        std::ofstream(m_copy.c_str(), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        m_module.Reset(::LoadLibraryExW(m_copy.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    }
    ~MappedImage() {
        m_module.Reset();
        ::DeleteFileW(m_copy.c_str());
    }
    MappedImage(const MappedImage&) = delete;
    MappedImage& operator=(const MappedImage&) = delete;

    bool Ok() const { return static_cast<bool>(m_module); }
    const std::uint8_t* Base() const { return reinterpret_cast<const std::uint8_t*>(m_module.Get()); }
    const IMAGE_NT_HEADERS32& Headers() const {
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base());
        return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base() + dos->e_lfanew);
    }
    const IMAGE_DATA_DIRECTORY& Directory(int index) const {
        return Headers().OptionalHeader.DataDirectory[index];
    }
    // How far from its linked base the image lies.
    std::uintptr_t Shift() const { return reinterpret_cast<std::uintptr_t>(Base()) - kLinkedBase; }

private:
    // Both launchers are linked for the usual base of an executable.
    static constexpr std::uintptr_t kLinkedBase = 0x400000;

    std::wstring m_copy;
    UniqueModule m_module;
};

// The places the loader adjusts: every HIGHLOW entry of the image's relocation table.
std::vector<DWORD> RelocatedFields(const MappedImage& image) {
    std::vector<DWORD> fields;
    const IMAGE_DATA_DIRECTORY& table = image.Directory(IMAGE_DIRECTORY_ENTRY_BASERELOC);
    for (DWORD at = 0; at + sizeof(IMAGE_BASE_RELOCATION) <= table.Size;) {
        const auto* block =
            reinterpret_cast<const IMAGE_BASE_RELOCATION*>(image.Base() + table.VirtualAddress + at);
        if (block->SizeOfBlock < sizeof(IMAGE_BASE_RELOCATION)) break;
        const auto* entries = reinterpret_cast<const WORD*>(block + 1);
        for (DWORD i = 0; i < (block->SizeOfBlock - sizeof(IMAGE_BASE_RELOCATION)) / sizeof(WORD); ++i) {
            if (entries[i] >> 12 == IMAGE_REL_BASED_HIGHLOW)
                fields.push_back(block->VirtualAddress + (entries[i] & 0xFFF));
        }
        at += block->SizeOfBlock;
    }
    return fields;
}

TEST(BrandedLauncher, MappedElsewhereItsCodeAndDataAreRelocatedAsTheShippedOnes) {
    const MappedImage branded(MC_BRANDED_LAUNCHER, L"branded-launcher-as-dll.dll");
    const MappedImage shipped(MC_SHIPPED_LAUNCHER, L"shipped-launcher-as-dll.dll");
    ASSERT_TRUE(branded.Ok()) << "error " << ::GetLastError();
    ASSERT_TRUE(shipped.Ok()) << "error " << ::GetLastError();
    ASSERT_NE(branded.Shift(), 0u) << "mapped at its own base: nothing was relocated";

    // The relocation table is where the moved directory says, with the same entries.
    const std::vector<DWORD> fields = RelocatedFields(shipped);
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(RelocatedFields(branded), fields);

    // Every section before the resources maps to the same bytes once each image's own shift
    // is taken off the fields the loader adjusted.
    const IMAGE_NT_HEADERS32& headers = shipped.Headers();
    const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(&headers);
    const DWORD resources = shipped.Directory(IMAGE_DIRECTORY_ENTRY_RESOURCE).VirtualAddress;
    std::vector<std::uint8_t> shippedBytes(shipped.Base(), shipped.Base() + resources);
    std::vector<std::uint8_t> brandedBytes(branded.Base(), branded.Base() + resources);
    for (const DWORD field : fields) {
        if (field + 4 > resources) continue;
        auto unshift = [field](std::vector<std::uint8_t>& bytes, std::uintptr_t shift) {
            DWORD value = 0;
            std::memcpy(&value, bytes.data() + field, 4);
            value -= static_cast<DWORD>(shift);
            std::memcpy(bytes.data() + field, &value, 4);
        };
        unshift(shippedBytes, shipped.Shift());
        unshift(brandedBytes, branded.Shift());
    }
    for (WORD index = 0; index < headers.FileHeader.NumberOfSections; ++index) {
        const IMAGE_SECTION_HEADER& section = sections[index];
        if (section.VirtualAddress >= resources) continue;
        const auto begin = static_cast<std::ptrdiff_t>(section.VirtualAddress);
        const auto end = static_cast<std::ptrdiff_t>(section.VirtualAddress + section.Misc.VirtualSize);
        EXPECT_TRUE(std::equal(shippedBytes.begin() + begin, shippedBytes.begin() + end,
                               brandedBytes.begin() + begin))
            << reinterpret_cast<const char*>(section.Name);
    }
}

}  // namespace
