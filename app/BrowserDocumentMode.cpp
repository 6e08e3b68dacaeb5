#include "app/BrowserDocumentMode.h"

#include <string_view>

#include "app/UrlTrailer.h"
#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// The browser looks its feature controls up by the bare file name of the process.
std::u16string_view FileNameOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

}  // namespace

void EnsureBrowserDocumentMode() {
    const CDuiString path = GetModulePath();
    const CDuiString name(FileNameOf(path.View()));
    if (name.IsEmpty()) return;

    UniqueRegistryKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kBrowserEmulationKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
        return;
    // Only a value that is not there at all is written; one that cannot be read is left too.
    if (::RegQueryValueExW(key.Get(), name.WideData(), nullptr, nullptr, nullptr, nullptr) !=
        ERROR_FILE_NOT_FOUND)
        return;
    const DWORD mode = kInternetExplorer11DocumentMode;
    ::RegSetValueExW(key.Get(), name.WideData(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                     sizeof(mode));
}
