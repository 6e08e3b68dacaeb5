#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The toolkit's text type: UTF-16 on every platform, so that tests on Linux see
// exactly the code units the launcher hands to Win32.
class CDuiString {
public:
    CDuiString() = default;
    CDuiString(const char16_t* text);  // null reads as empty
    CDuiString(const char16_t* text, int length);
    CDuiString(std::u16string_view text) : m_text(text) {}
    CDuiString(std::u16string text) : m_text(std::move(text)) {}

    CDuiString& operator=(const char16_t* text);
    CDuiString& operator+=(const CDuiString& other) {
        m_text += other.m_text;
        return *this;
    }
    CDuiString& operator+=(char16_t ch) {
        m_text += ch;
        return *this;
    }
    friend CDuiString operator+(CDuiString left, const CDuiString& right) { return left += right; }

    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    char16_t GetAt(int index) const { return m_text[static_cast<size_t>(index)]; }

    // Always zero-terminated.
    const char16_t* GetData() const { return m_text.c_str(); }
    std::u16string_view View() const { return m_text; }
    const std::u16string& Str() const { return m_text; }
#ifdef _WIN32
    // wchar_t is a 16-bit unit on Windows, so the storage can be handed over as it is.
    const wchar_t* WideData() const {
        return reinterpret_cast<const wchar_t*>(m_text.c_str());
    }
#endif

    // Position of the first occurrence of text at or after start, or -1. An empty text is
    // found at start itself, as long as start lies within the string.
    int Find(std::u16string_view text, int start = 0) const;
    int Find(char16_t ch, int start = 0) const;

    CDuiString Left(int count) const;
    CDuiString Mid(int start, int count = -1) const;
    CDuiString Right(int count) const;

    int Compare(std::u16string_view other) const {
        return std::u16string_view(m_text).compare(other);
    }
    friend bool operator==(const CDuiString& a, const CDuiString& b) {
        return a.m_text == b.m_text;
    }
    friend bool operator==(const CDuiString& a, std::u16string_view b) {
        return a.View() == b;
    }
    friend bool operator==(const CDuiString& a, const char16_t* b) {
        return a.View() == std::u16string_view(b ? b : u"");
    }
    friend bool operator<(const CDuiString& a, const CDuiString& b) {
        return a.m_text < b.m_text;
    }

private:
    std::u16string m_text;
};
