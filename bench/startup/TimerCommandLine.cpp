/*
 * Turns command-line text into numbers, points and named programs, and text into JSON strings; a
 * parser that returns false may already have written part of its result.
 */
#include "bench/startup/TimerCommandLine.h"

#include <cstdio>
#include <cwchar>

bool ParseNumber(const wchar_t* text, long& value) {
    wchar_t* end = nullptr;
    value = std::wcstol(text, &end, 10);
    // Without digits end stays at text, and leftovers keep it off the terminator: "" and "12x"
    // both fail.
    return end != text && *end == 0 && value >= 0;
}

bool ParsePoint(const wchar_t* text, POINT& point) {
    wchar_t* end = nullptr;
    point.x = std::wcstol(text, &end, 10);
    if (end == text || *end != L',') return false;
    const wchar_t* second = end + 1;
    point.y = std::wcstol(second, &end, 10);
    return end != second && *end == 0;
}

bool ParseProgram(const wchar_t* text, TimedProgram& program) {
    // The first = splits, so a path may contain more of them. The name is appended to and must
    // come in empty.
    const wchar_t* equals = std::wcschr(text, L'=');
    if (!equals || equals == text || equals[1] == 0) return false;
    for (const wchar_t* c = text; c != equals; ++c) {
        const bool plain = (*c >= L'a' && *c <= L'z') || (*c >= L'A' && *c <= L'Z') ||
                           (*c >= L'0' && *c <= L'9') || *c == L'_' || *c == L'-';
        if (!plain) return false;
        program.name += static_cast<char>(*c);
    }
    program.path = equals + 1;
    return true;
}

std::string JsonString(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    return out + "\"";
}
