#include "tests/standin/StandinRegistration.h"

#include <optional>
#include <string>
#include <vector>

#include "tests/standin/StandinModule.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr wchar_t kClassKey[] = L"Software\\Classes\\CLSID\\{8856F961-340A-11D0-A96B-00C04FD705A2}";
constexpr wchar_t kServerSubkey[] = L"InprocServer32";
constexpr wchar_t kThreadingModel[] = L"ThreadingModel";
// Beside the class's own values: the stand-in made the whole class key (no browser was
// registered at all), or it took over the server key and keeps what was there.
constexpr wchar_t kCreatedClassMarker[] = L"StandinCreatedClass";
constexpr wchar_t kRegisteredMarker[] = L"StandinRegistered";
constexpr wchar_t kPreviousServer[] = L"StandinPreviousServer";
constexpr wchar_t kPreviousThreadingModel[] = L"StandinPreviousThreadingModel";

struct RegistryValue {
    DWORD type = REG_SZ;
    std::vector<BYTE> data;
};

// Asks for the size first, then for the data. The type is kept too, so an expandable string goes
// back as one. An empty result stands for any failure, not just a missing value. A null name means
// the key's default value.
std::optional<RegistryValue> ReadValue(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
    RegistryValue value;
    value.type = type;
    value.data.resize(size);
    if (::RegQueryValueExW(key, name, nullptr, &type, value.data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    value.data.resize(size);
    return value;
}

LSTATUS WriteValue(HKEY key, const wchar_t* name, const RegistryValue& value) {
    return ::RegSetValueExW(key, name, 0, value.type, value.data.data(),
                            static_cast<DWORD>(value.data.size()));
}

LSTATUS WriteText(HKEY key, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and includes the terminating null: "Apartment" has 9 characters, so (9
    // + 1) * 2 = 20 bytes.
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                            static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Readers test only whether the marker exists; its number is not looked at.
LSTATUS WriteMarker(HKEY key, const wchar_t* name) {
    const DWORD one = 1;
    return ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
}

// Moves value `from` to `to` (or removes `to` when `from` does not exist) and removes `from`.
LSTATUS MoveValue(HKEY key, const wchar_t* from, const wchar_t* to) {
    const std::optional<RegistryValue> value = ReadValue(key, from);
    LSTATUS status = value ? WriteValue(key, to, *value) : ::RegDeleteValueW(key, to);
    if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    ::RegDeleteValueW(key, from);
    return status;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(StandinModule::Instance(), path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path that does not fit fills the buffer and returns its full size, so only a smaller
        // length proves the path is whole. Otherwise the buffer doubles, from 260 to 520
        // characters and so on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

HRESULT RegisterStandinBrowser() {
    const std::wstring path = ModulePath();
    if (path.empty()) return HRESULT_FROM_WIN32(::GetLastError());

    UniqueRegistryKey classKey;
    DWORD disposition = 0;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                                       nullptr, classKey.Receive(), &disposition);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    if (disposition == REG_CREATED_NEW_KEY) {
        WriteText(classKey.Get(), nullptr, L"Microsoft Web Browser (stand-in)");
        WriteMarker(classKey.Get(), kCreatedClassMarker);
    }

    UniqueRegistryKey serverKey;
    status = ::RegCreateKeyExW(classKey.Get(), kServerSubkey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                               serverKey.Receive(), nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

    // Registered again (from this build or another): the values kept the first time are the
    // system's, and stay.
    if (!ReadValue(serverKey.Get(), kRegisteredMarker)) {
        for (const auto& [value, keep] : {std::pair{static_cast<const wchar_t*>(nullptr), kPreviousServer},
                                          std::pair{kThreadingModel, kPreviousThreadingModel}}) {
            if (const std::optional<RegistryValue> previous = ReadValue(serverKey.Get(), value)) {
                status = WriteValue(serverKey.Get(), keep, *previous);
                if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
            }
        }
        status = WriteMarker(serverKey.Get(), kRegisteredMarker);
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    status = WriteText(serverKey.Get(), nullptr, path);
    if (status == ERROR_SUCCESS) status = WriteText(serverKey.Get(), kThreadingModel, L"Apartment");
    return HRESULT_FROM_WIN32(status);
}

HRESULT UnregisterStandinBrowser() {
    UniqueRegistryKey classKey;
    LSTATUS status =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kClassKey, 0, KEY_READ | KEY_WRITE, classKey.Receive());
    if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);

    if (ReadValue(classKey.Get(), kCreatedClassMarker)) {
        classKey.Reset();
        status = ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClassKey);
        return HRESULT_FROM_WIN32(status);
    }

    UniqueRegistryKey serverKey;
    status = ::RegOpenKeyExW(classKey.Get(), kServerSubkey, 0, KEY_READ | KEY_WRITE, serverKey.Receive());
    if (status == ERROR_FILE_NOT_FOUND) return S_FALSE;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    if (!ReadValue(serverKey.Get(), kRegisteredMarker)) return S_FALSE;

    status = MoveValue(serverKey.Get(), kPreviousServer, nullptr);
    if (status == ERROR_SUCCESS)
        status = MoveValue(serverKey.Get(), kPreviousThreadingModel, kThreadingModel);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    ::RegDeleteValueW(serverKey.Get(), kRegisteredMarker);
    return S_OK;
}
