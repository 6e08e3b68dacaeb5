/*
 * Gathers the members as one growing string without the outer braces, which Text adds when asked,
 * so an object can be read and then extended. The Add functions write the key, then the value in
 * its JSON form; text passes through Quoted, and wide text is turned into UTF-8 before that. Keys
 * are not checked for duplicates.
 */
#include "tests/standin/JsonObject.h"

#include <cstdio>

void JsonObject::Key(std::string_view key) {
    // The comma goes before each member but the first, so no trailing comma has to be removed.
    if (!m_members.empty()) m_members += ',';
    m_members += Quoted(key);
    m_members += ':';
}

JsonObject& JsonObject::Add(std::string_view key, std::wstring_view text) {
    return Add(key, std::string_view(Utf8(text)));
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view utf8Text) {
    Key(key);
    m_members += Quoted(utf8Text);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, long long number) {
    Key(key);
    m_members += std::to_string(number);
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
    Key(key);
    m_members += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::AddWindow(std::string_view key, HWND window) {
    return Add(key, static_cast<long long>(reinterpret_cast<UINT_PTR>(window)));
}

JsonObject& JsonObject::AddResult(std::string_view key, HRESULT result) {
    char text[16];
    // Ten characters and the terminator, so 16 is enough: E_FAIL gives 0x80004005.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return Add(key, std::string_view(text));
}

JsonObject& JsonObject::AddRect(std::string_view key, const RECT& rect) {
    return AddRaw(key, "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]");
}

// The text goes in unquoted and unchecked, so it must be valid JSON already, or the whole object
// is not.
JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
    Key(key);
    m_members += json;
    return *this;
}

std::string JsonObject::Quoted(std::string_view utf8Text) {
    std::string quoted = "\"";
    for (const char c : utf8Text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    quoted += escape;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

// The first call measures and the second converts. An empty text returns early because the
// conversion treats a length of zero as an error.
std::string JsonObject::Utf8(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                              nullptr, nullptr);
    return utf8;
}
