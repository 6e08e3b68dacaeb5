#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>

#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/text/WideText.h"

// The stand-in keeps its text as std::wstring, the way the COM calls it answers see it; these
// carry that text into and out of their BSTRs. A BSTR of our own is owned by a UniqueBstr.

inline std::wstring BstrText(BSTR text) {
    return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

inline UniqueBstr MakeBstr(std::wstring_view text) {
    return UniqueBstr(std::u16string_view(AsUtf16(text.data()), text.size()));
}

// A fresh copy for an out parameter, which its caller frees; E_OUTOFMEMORY when there is no
// memory for it.
inline HRESULT CopyBstrOut(std::wstring_view text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}
