// The launcher starts with only the libraries its first frame needs; the rest are bound at
// their first call, and a late-bound function works exactly as an imported one.
#include <windows.h>

#include <gtest/gtest.h>
#include <imagehlp.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "app/LateBinding.h"

namespace {

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The libraries named in an image's import directory, as the loader would load them at start.
std::set<std::string> ImportedLibraries(const char* path) {
    LOADED_IMAGE image = {};
    if (!::MapAndLoad(path, nullptr, &image, FALSE, TRUE)) return {};
    std::set<std::string> libraries;
    ULONG size = 0;
    auto* descriptor = static_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
        ::ImageDirectoryEntryToData(image.MappedAddress, FALSE, IMAGE_DIRECTORY_ENTRY_IMPORT, &size));
    for (; descriptor && descriptor->Name != 0; ++descriptor) {
        const auto* name = static_cast<const char*>(
            ::ImageRvaToVa(image.FileHeader, image.MappedAddress, descriptor->Name, nullptr));
        if (name) libraries.insert(Lowercase(name));
    }
    ::UnMapAndLoad(&image);
    return libraries;
}

TEST(LateBinding, TheLauncherImportsOnlyWhatItsFirstFrameNeeds) {
    // COM, OLE, the shell and the common controls serve the browsers, the tray and tooltips,
    // all of which come after the first frame.
    const std::set<std::string> expected = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
                                            "user32.dll"};
    EXPECT_EQ(ImportedLibraries(MC_LAUNCHER), expected);
}

// A late-bound slot of this test's own, as the launcher defines one for each system function:
// psapi is a library this test does not import, so the first call also loads it.
constexpr wchar_t kProcessStatus[] = L"psapi.dll";
constexpr char kGetModuleBaseName[] = "GetModuleBaseNameW";
constexpr char kNoSuchFunction[] = "NoSuchFunctionInThisLibrary";
using GetModuleBaseNameSignature = DWORD WINAPI(HANDLE, HMODULE, LPWSTR, DWORD);

void* g_moduleBaseNameSlot = reinterpret_cast<void*>(
    &LateBound<GetModuleBaseNameSignature>::FirstCall<g_moduleBaseNameSlot, kProcessStatus,
                                                      kGetModuleBaseName>);
void* g_missingFunctionSlot = reinterpret_cast<void*>(
    &LateBound<GetModuleBaseNameSignature>::FirstCall<g_missingFunctionSlot, kProcessStatus,
                                                      kNoSuchFunction>);
constexpr wchar_t kNoSuchLibrary[] = L"no-such-library-of-the-system.dll";
void* g_missingLibrarySlot = reinterpret_cast<void*>(
    &LateBound<GetModuleBaseNameSignature>::FirstCall<g_missingLibrarySlot, kNoSuchLibrary,
                                                      kGetModuleBaseName>);

std::wstring ModuleBaseName(void* slot) {
    wchar_t name[MAX_PATH] = {};
    const DWORD length =
        reinterpret_cast<GetModuleBaseNameSignature*>(slot)(::GetCurrentProcess(), nullptr, name, MAX_PATH);
    return std::wstring(name, length);
}

TEST(LateBinding, TheFirstCallLoadsBindsAndForwardsEveryLaterCallGoesStraightThrough) {
    ASSERT_EQ(::GetModuleHandleW(kProcessStatus), nullptr) << "the test must start without the library";
    void* const stub = g_moduleBaseNameSlot;

    EXPECT_EQ(ModuleBaseName(g_moduleBaseNameSlot), L"late_binding_test.exe");

    HMODULE library = ::GetModuleHandleW(kProcessStatus);
    ASSERT_NE(library, nullptr);
    void* const function = reinterpret_cast<void*>(::GetProcAddress(library, kGetModuleBaseName));
    EXPECT_EQ(g_moduleBaseNameSlot, function);
    EXPECT_NE(g_moduleBaseNameSlot, stub);
    EXPECT_EQ(ModuleBaseName(g_moduleBaseNameSlot), L"late_binding_test.exe");
}

TEST(LateBindingDeathTest, AMissingFunctionOrLibraryEndsTheProcessAsTheLoaderWould) {
    EXPECT_EXIT(ModuleBaseName(g_missingFunctionSlot), testing::ExitedWithCode(kExitSystemFunctionMissing),
                "");
    EXPECT_EXIT(ModuleBaseName(g_missingLibrarySlot), testing::ExitedWithCode(kExitSystemLibraryMissing), "");
}

}  // namespace
