#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

// Owns one BSTR and frees it exactly once.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text)
        : m_text(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { ::SysFreeString(m_text); }

    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        if (this != &other) ::SysFreeString(std::exchange(m_text, std::exchange(other.m_text, nullptr)));
        return *this;
    }

    BSTR Get() const { return m_text; }
    // Hands the string to a caller that frees it (an out parameter of ours).
    BSTR Detach() { return std::exchange(m_text, nullptr); }
    BSTR* Receive() {
        ::SysFreeString(std::exchange(m_text, nullptr));
        return &m_text;
    }
    std::wstring Text() const { return TextOf(m_text); }

    static std::wstring TextOf(BSTR text) {
        return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
    }

    // A fresh copy for an out parameter; E_OUTOFMEMORY when there is no memory for it.
    static HRESULT CopyOut(std::wstring_view text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

private:
    BSTR m_text = nullptr;
};
