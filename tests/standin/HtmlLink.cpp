/*
 * Finds a link by its id in the text of a page and returns its decoded href. LinkTarget searches a
 * lowercased copy for tags but cuts the attributes out of the original, so ids and addresses keep
 * their case; Attributes splits that piece into names and values.
 */
#include "tests/standin/HtmlLink.h"

#include <cwctype>
#include <map>

#include "tests/standin/HtmlTitle.h"

namespace {

std::wstring Lowercase(std::wstring_view text) {
    std::wstring lower(text);
    // One character gives one character, so offsets in the copy fit the original text; LinkTarget
    // depends on this.
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f';
}

// The attributes of the tag whose text (between "<a" and ">") is given, names lowercased.
std::map<std::wstring, std::wstring> Attributes(std::wstring_view tag) {
    std::map<std::wstring, std::wstring> attributes;
    size_t i = 0;
    // Each turn takes one name and its value, if any: id=x checked gives id with "x" and checked
    // with an empty value.
    while (i < tag.size()) {
        while (i < tag.size() && (IsSpace(tag[i]) || tag[i] == L'/')) ++i;
        const size_t nameStart = i;
        while (i < tag.size() && !IsSpace(tag[i]) && tag[i] != L'=' && tag[i] != L'/') ++i;
        const std::wstring name = Lowercase(tag.substr(nameStart, i - nameStart));
        while (i < tag.size() && IsSpace(tag[i])) ++i;
        std::wstring value;
        if (i < tag.size() && tag[i] == L'=') {
            ++i;
            while (i < tag.size() && IsSpace(tag[i])) ++i;
            if (i < tag.size() && (tag[i] == L'"' || tag[i] == L'\'')) {
                const wchar_t quote = tag[i++];
                const size_t end = tag.find(quote, i);
                // A quote that is not closed takes the rest of the tag.
                value = tag.substr(i, (end == std::wstring_view::npos ? tag.size() : end) - i);
                i = end == std::wstring_view::npos ? tag.size() : end + 1;
            } else {
                // A bare value ends only at white space, so the slashes of an address stay in it.
                const size_t valueStart = i;
                while (i < tag.size() && !IsSpace(tag[i])) ++i;
                value = tag.substr(valueStart, i - valueStart);
            }
        }
        // An entry already there is kept, so the first of two equal names wins.
        if (!name.empty()) attributes.emplace(name, DecodeCharacterReferences(value));
        if (name.empty() && i == nameStart) ++i;
    }
    return attributes;
}

}  // namespace

std::optional<std::wstring> LinkTarget(std::wstring_view html, std::wstring_view id) {
    const std::wstring lower = Lowercase(html);
    for (size_t open = lower.find(L"<a"); open != std::wstring::npos; open = lower.find(L"<a", open + 2)) {
        // White space must follow, which passes over other tags such as abbr.
        if (open + 2 >= lower.size() || !IsSpace(lower[open + 2])) continue;
        const size_t close = lower.find(L'>', open);
        // With no closing bracket from here on, no later tag can be complete either.
        if (close == std::wstring::npos) break;
        const std::map<std::wstring, std::wstring> attributes =
            Attributes(html.substr(open + 2, close - open - 2));
        const auto found = attributes.find(L"id");
        const auto href = attributes.find(L"href");
        // The id must match in case as well. A link with this id but no href is passed over and
        // the search goes on.
        if (found != attributes.end() && found->second == id && href != attributes.end()) return href->second;
    }
    return std::nullopt;
}
