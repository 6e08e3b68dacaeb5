#pragma once

#include <string>

#include "toolkit/win32/text/WideText.h"

// The toolkit keeps text as char16_t, Win32 and the tests' expectations as wchar_t: the same
// UTF-16 units either way, so these only change the type.
inline std::wstring Wide(const std::u16string& text) {
    return std::wstring(AsWide(text.c_str()));
}
inline std::u16string Utf16(const std::wstring& text) {
    return std::u16string(AsUtf16(text.c_str()));
}
