/*
 * Extracts the title of a UTF-8 page and decodes character references. HtmlTitle locates the
 * element in a lowercased copy of the bytes, cuts the text from the original, then converts it to
 * UTF-16, decodes its references and collapses its white space, in that order. The reference
 * decoder also serves the attribute values of links.
 */
#include "tests/standin/HtmlTitle.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cwchar>

namespace {

std::string Lowercase(std::string_view text) {
    std::string lower(text);
    // The parameter is unsigned because std::tolower must not be given the negative values that
    // UTF-8 bytes have in a signed char. Length is kept, so offsets fit the original.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::wstring FromUtf8(std::string_view text) {
    if (text.empty()) return {};
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed conversion reports 0 and gives an empty string.
    std::wstring wide(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

void AppendCodePoint(std::wstring& text, unsigned long codePoint) {
    // Zero, surrogates and numbers beyond Unicode's range become the replacement character.
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x10000) {
        text += static_cast<wchar_t>(codePoint);
    } else {
        // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D give 0xD83D
        // and lower ten bits 0x200 give 0xDE00.
        codePoint -= 0x10000;
        text += static_cast<wchar_t>(0xD800 + (codePoint >> 10));
        text += static_cast<wchar_t>(0xDC00 + (codePoint & 0x3FF));
    }
}

// The named references that titles actually use; anything else stays as written.
struct NamedReference {
    const wchar_t* name;
    wchar_t character;
};
constexpr NamedReference kNamedReferences[] = {
    {L"amp", L'&'},         {L"lt", L'<'},        {L"gt", L'>'},          {L"quot", L'"'},
    {L"apos", L'\''},       {L"nbsp", L'\u00A0'}, {L"mdash", L'\u2014'},  {L"ndash", L'\u2013'},
    {L"hellip", L'\u2026'}, {L"copy", L'\u00A9'}, {L"middot", L'\u00B7'}, {L"laquo", L'\u00AB'},
    {L"raquo", L'\u00BB'},
};

}  // namespace

std::wstring DecodeCharacterReferences(const std::wstring& raw) {
    std::wstring text;
    for (size_t i = 0; i < raw.size();) {
        const size_t end = raw[i] == L'&' ? raw.find(L';', i) : std::wstring::npos;
        // The semicolon may stand at most ten characters after the ampersand, so a name has up to
        // nine; #x10FFFF needs eight.
        if (end == std::wstring::npos || end - i > 10) {
            text += raw[i++];
            continue;
        }
        const std::wstring name = raw.substr(i + 1, end - i - 1);
        bool decoded = false;
        if (name.size() > 1 && name[0] == L'#') {
            const bool hex = name[1] == L'x' || name[1] == L'X';
            wchar_t* stop = nullptr;
            const unsigned long codePoint = std::wcstoul(name.c_str() + (hex ? 2 : 1), &stop, hex ? 16 : 10);
            // The digits must run to the end of the name, so #12a is refused; the size test
            // refuses #x, which has none.
            if (stop && *stop == L'\0' && name.size() > (hex ? 2u : 1u)) {
                AppendCodePoint(text, codePoint);
                decoded = true;
            }
        } else {
            for (const NamedReference& reference : kNamedReferences) {
                if (name == reference.name) {
                    text += reference.character;
                    decoded = true;
                    break;
                }
            }
        }
        if (decoded) {
            // Decoded text is not read again: &amp;lt; becomes &lt; and stays so.
            i = end + 1;
        } else {
            // Copies only the ampersand and goes on right behind it, so a reference further along
            // is still found: &x &amp; gives &x &.
            text += raw[i++];
        }
    }
    return text;
}

namespace {

std::wstring CollapseWhiteSpace(const std::wstring& text) {
    std::wstring collapsed;
    bool pendingSpace = false;
    for (const wchar_t c : text) {
        if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f') {
            // Stays false until something has been written, which trims the start; a space at the
            // end is never written, because no character follows to bring it out.
            pendingSpace = !collapsed.empty();
            continue;
        }
        if (pendingSpace) collapsed += L' ';
        pendingSpace = false;
        collapsed += c;
    }
    return collapsed;
}

}  // namespace

std::wstring HtmlTitle(std::string_view utf8Page) {
    const std::string lower = Lowercase(utf8Page);
    size_t open = 0;
    // "<title>" or "<title lang=...>", but not "<titlebar>".
    while ((open = lower.find("<title", open)) != std::string::npos) {
        // Six is the length of the text searched for; at the end of the page the null matches
        // neither test.
        const char next = open + 6 < lower.size() ? lower[open + 6] : '\0';
        if (next == '>' || std::isspace(static_cast<unsigned char>(next))) break;
        open += 6;
    }
    if (open == std::string::npos) return {};
    const size_t start = lower.find('>', open);
    if (start == std::string::npos) return {};
    const size_t end = lower.find("</title", start);
    if (end == std::string::npos) return {};
    // References are decoded before the collapse, so a space written as &#32; is collapsed too.
    return CollapseWhiteSpace(
        DecodeCharacterReferences(FromUtf8(utf8Page.substr(start + 1, end - start - 1))));
}
