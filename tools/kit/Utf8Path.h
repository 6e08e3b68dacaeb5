#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The kit holds paths as UTF-8 text: the command line's (on Windows the entry point turns the
// UTF-16 command line into UTF-8) and the names in a folder listing. std::filesystem reads a
// plain narrow string in the ANSI code page on Windows, which would turn a name beyond ASCII
// into some other name; so a path is made from text here, and only here. Its string() is
// UTF-8 again on both platforms.
inline std::filesystem::path Utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
