/*
 * Holds a COM string until it is freed, replaced or moved away. Null is the empty state, and a
 * failed allocation ends there too, so callers test the object after constructing it from text. A
 * move leaves its source null, which keeps two objects from freeing one string.
 */
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string_view>
#include <utility>

#include "toolkit/win32/text/WideText.h"

// Owns one BSTR and frees it exactly once.
class UniqueBstr {
public:
    UniqueBstr() = default;
    explicit UniqueBstr(std::u16string_view text)
        : m_text(::SysAllocStringLen(AsWide(text.data()), static_cast<UINT>(text.size()))) {}
    ~UniqueBstr() { ::SysFreeString(m_text); }

    UniqueBstr(const UniqueBstr&) = delete;
    UniqueBstr& operator=(const UniqueBstr&) = delete;
    UniqueBstr(UniqueBstr&& other) noexcept : m_text(std::exchange(other.m_text, nullptr)) {}
    UniqueBstr& operator=(UniqueBstr&& other) noexcept {
        if (this != &other) {
            ::SysFreeString(m_text);
            m_text = std::exchange(other.m_text, nullptr);
        }
        return *this;
    }

    BSTR Get() const { return m_text; }
    explicit operator bool() const { return m_text != nullptr; }
    // For out parameters: whatever was held is freed first.
    BSTR* Receive() {
        ::SysFreeString(std::exchange(m_text, nullptr));
        return &m_text;
    }
    std::u16string_view View() const {
        // The length is the one stored with the BSTR, so embedded null characters stay in the
        // view.
        return m_text ? std::u16string_view(AsUtf16(m_text), ::SysStringLen(m_text)) : std::u16string_view();
    }

private:
    BSTR m_text = nullptr;
};
