/*
 * Builds strings from raw UTF-16 pointers and searches or slices them by int position. Null
 * pointers and positions outside the string are caught first and give an empty string or -1, since
 * substr throws on a start past the end.
 */
#include "toolkit/core/text/DuiString.h"

CDuiString::CDuiString(const char16_t* text) {
    if (text) m_text = text;
}

// A negative length means text is zero-terminated; null or a zero length leaves the string empty.
CDuiString::CDuiString(const char16_t* text, int length) {
    if (text && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
    else if (text && length < 0)
        m_text = text;
}

CDuiString& CDuiString::operator=(const char16_t* text) {
    if (text)
        m_text = text;
    else
        m_text.clear();
    return *this;
}

int CDuiString::Find(std::u16string_view text, int start) const {
    if (start < 0 || start > GetLength()) return -1;
    const size_t at = std::u16string_view(m_text).find(text, static_cast<size_t>(start));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int CDuiString::Find(char16_t ch, int start) const {
    return Find(std::u16string_view(&ch, 1), start);
}

CDuiString CDuiString::Left(int count) const {
    if (count <= 0) return {};
    return CDuiString(m_text.substr(0, static_cast<size_t>(count)));
}

CDuiString CDuiString::Mid(int start, int count) const {
    if (start < 0 || start >= GetLength()) return {};
    const size_t n = count < 0 ? std::u16string::npos : static_cast<size_t>(count);
    return CDuiString(m_text.substr(static_cast<size_t>(start), n));
}

CDuiString CDuiString::Right(int count) const {
    if (count <= 0) return {};
    // Past this check the subtraction below cannot wrap: five units with count 2 start at 5 - 2 =
    // 3.
    if (count >= GetLength()) return *this;
    return CDuiString(m_text.substr(m_text.size() - static_cast<size_t>(count)));
}
