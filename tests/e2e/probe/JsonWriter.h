#pragma once

#include <cstdio>
#include <string>

// Writes JSON as plain ASCII: every character outside printable ASCII goes out as a \uXXXX
// escape of its UTF-16 code unit, so the output survives any console code page and any
// locale of the Python side that reads it.
class JsonWriter {
public:
    void BeginObject() { Separate(); m_out += '{'; m_first = true; }
    void EndObject() { m_out += '}'; m_first = false; }
    void BeginArray() { Separate(); m_out += '['; m_first = true; }
    void EndArray() { m_out += ']'; m_first = false; }

    void Key(const char* name) {
        Separate();
        AppendQuoted(name);
        m_out += ':';
        m_afterKey = true;
    }

    void String(const std::wstring& text) {
        Separate();
        m_out += '"';
        for (wchar_t c : text) AppendEscaped(static_cast<unsigned>(c));
        m_out += '"';
    }
    void Number(long long value) { Separate(); m_out += std::to_string(value); }
    void Bool(bool value) { Separate(); m_out += value ? "true" : "false"; }

    void StringField(const char* name, const std::wstring& text) { Key(name); String(text); }
    void NumberField(const char* name, long long value) { Key(name); Number(value); }
    void BoolField(const char* name, bool value) { Key(name); Bool(value); }

    // One document per line, so a reader can take the last line as the answer.
    void Flush() {
        m_out += '\n';
        std::fwrite(m_out.data(), 1, m_out.size(), stdout);
        std::fflush(stdout);
        m_out.clear();
        m_first = true;
    }

private:
    void Separate() {
        if (m_afterKey) {
            m_afterKey = false;
            return;
        }
        if (!m_first) m_out += ',';
        m_first = false;
    }

    void AppendQuoted(const char* text) {
        m_out += '"';
        for (const char* p = text; *p; ++p) AppendEscaped(static_cast<unsigned char>(*p));
        m_out += '"';
    }

    void AppendEscaped(unsigned c) {
        if (c == '"' || c == '\\') {
            m_out += '\\';
            m_out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            m_out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c & 0xFFFF);
            m_out += escape;
        }
    }

    std::string m_out;
    bool m_first = true;
    bool m_afterKey = false;
};
