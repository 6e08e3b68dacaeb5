// The document mode the launcher asks of the system's browser, as start-up writes it into the
// registry. HKEY_CURRENT_USER is pointed at a scratch key of this process for each test
// (RegOverridePredefKey), so the prefix's own feature controls stay as they are and each row
// starts from what it sets up itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/BrowserDocumentMode.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// The file this test runs as: the launcher names the value after its own file the same way.
constexpr wchar_t kOwnFileName[] = L"document_mode_test.exe";

struct RegistryValue {
    DWORD type = REG_NONE;
    std::wstring text;
    DWORD number = 0;
};

// A value under the browser's feature control in the current user's hive, if there is one.
std::optional<RegistryValue> ReadValue(HKEY user, const wchar_t* name) {
    UniqueRegistryKey key;
    if (::RegOpenKeyExW(user, kBrowserEmulationKey, 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return std::nullopt;
    BYTE data[512] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    RegistryValue value;
    if (::RegQueryValueExW(key.Get(), name, nullptr, &value.type, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (value.type == REG_DWORD && size == sizeof(DWORD)) value.number = *reinterpret_cast<DWORD*>(data);
    if (value.type == REG_SZ) value.text = reinterpret_cast<const wchar_t*>(data);
    return value;
}

void WriteNumber(HKEY user, const wchar_t* name, DWORD number) {
    UniqueRegistryKey key;
    ASSERT_EQ(::RegCreateKeyExW(user, kBrowserEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                               sizeof(number)),
              ERROR_SUCCESS);
}

void WriteText(HKEY user, const wchar_t* name, const std::wstring& text) {
    UniqueRegistryKey key;
    ASSERT_EQ(::RegCreateKeyExW(user, kBrowserEmulationKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                key.Receive(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

class DocumentModeTest : public testing::Test {
protected:
    void SetUp() override {
        m_scratchPath =
            L"Software\\MicroclientTests\\DocumentMode-" + std::to_wstring(::GetCurrentProcessId());
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_scratchPath.c_str());
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, m_scratchPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, m_scratch.Receive(), nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        m_scratch.Reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, m_scratchPath.c_str());
    }

    // Start-up's step with the current user's hive being the scratch key.
    void RunStartUpStep() {
        UniqueRegistryKey user;
        ASSERT_EQ(
            ::RegOpenKeyExW(HKEY_CURRENT_USER, m_scratchPath.c_str(), 0, KEY_ALL_ACCESS, user.Receive()),
            ERROR_SUCCESS);
        RunStartUpStepIn(user.Get());
    }
    static void RunStartUpStepIn(HKEY user) {
        ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, user), ERROR_SUCCESS);
        EnsureBrowserDocumentMode();
        ASSERT_EQ(::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr), ERROR_SUCCESS);
    }

    const std::wstring& ScratchPath() const { return m_scratchPath; }
    HKEY User() const { return m_scratch.Get(); }

private:
    std::wstring m_scratchPath;
    UniqueRegistryKey m_scratch;
};

TEST_F(DocumentModeTest, WritesInternetExplorer11ForItsOwnFileNameWhenNothingIsThere) {
    RunStartUpStep();
    const std::optional<RegistryValue> value = ReadValue(User(), kOwnFileName);
    ASSERT_TRUE(value) << "no value named after the running file";
    EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value->number, 11000u);
    EXPECT_EQ(value->number, kInternetExplorer11DocumentMode);
}

TEST_F(DocumentModeTest, AValueAlreadyThereIsKeptWhateverItHolds) {
    // The operator's or administrator's choice stands, even one the browser would not read.
    const struct {
        const char* what;
        std::function<void(HKEY)> setUp;
        DWORD type;
        DWORD number;
        const wchar_t* text;
    } cases[] = {
        {"Internet Explorer 8", [](HKEY user) { WriteNumber(user, kOwnFileName, 8000); }, REG_DWORD, 8000,
         L""},
        {"edge mode whatever the page says", [](HKEY user) { WriteNumber(user, kOwnFileName, 11001); },
         REG_DWORD, 11001, L""},
        {"zero", [](HKEY user) { WriteNumber(user, kOwnFileName, 0); }, REG_DWORD, 0, L""},
        {"a text", [](HKEY user) { WriteText(user, kOwnFileName, L"10000"); }, REG_SZ, 0, L"10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp(User());
        RunStartUpStep();
        const std::optional<RegistryValue> value = ReadValue(User(), kOwnFileName);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->number, c.number);
        EXPECT_EQ(value->text, c.text);
    }
}

TEST_F(DocumentModeTest, OtherProgramsValuesAreLeftAsTheyAre) {
    WriteNumber(User(), L"other.exe", 9000);
    WriteNumber(User(), L"document_mode_test", 7000);
    RunStartUpStep();
    ASSERT_TRUE(ReadValue(User(), kOwnFileName));
    EXPECT_EQ(ReadValue(User(), kOwnFileName)->number, 11000u) << "a value named without .exe is not ours";
    EXPECT_EQ(ReadValue(User(), L"other.exe")->number, 9000u);
    EXPECT_EQ(ReadValue(User(), L"document_mode_test")->number, 7000u);
}

TEST_F(DocumentModeTest, AHiveItCannotWriteLeavesTheDefaultAndStartUpGoesOn) {
    // The user's hive gone under the program's feet: its key deleted while a handle to it is
    // still open, so that nothing can be created beneath it.
    UniqueRegistryKey user;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, ScratchPath().c_str(), 0, KEY_ALL_ACCESS, user.Receive()),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegDeleteTreeW(HKEY_CURRENT_USER, ScratchPath().c_str()), ERROR_SUCCESS);
    UniqueRegistryKey unwritable;
    ASSERT_NE(::RegCreateKeyExW(user.Get(), kBrowserEmulationKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                unwritable.Receive(), nullptr),
              ERROR_SUCCESS)
        << "the setting up itself: a deleted key takes no subkey";

    RunStartUpStepIn(user.Get());
    // Nothing went anywhere else instead, the real hive included.
    EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kOwnFileName));
    UniqueRegistryKey scratch;
    EXPECT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, ScratchPath().c_str(), 0, KEY_READ, scratch.Receive()),
              ERROR_SUCCESS);
}

}  // namespace
