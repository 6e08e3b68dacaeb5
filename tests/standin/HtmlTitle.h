#pragma once

#include <string>
#include <string_view>

// The text of the first <title> element of a UTF-8 page, as document.title gives it:
// character references decoded, runs of white space made one space, ends trimmed. Empty when
// the page has no title.
std::wstring HtmlTitle(std::string_view utf8Page);

// Text with its character references (&amp;, &#39;, &#x4E2D; and the names titles use)
// decoded; anything that is no reference stays as written.
std::wstring DecodeCharacterReferences(const std::wstring& raw);
