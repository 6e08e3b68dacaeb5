#include "tools/kit/OwnExecutable.h"

#include <windows.h>

#include <string>

namespace {
// The longest path Windows has.
constexpr DWORD kLongestPath = 32768;
}  // namespace

std::optional<std::filesystem::path> OwnExecutablePath() {
    // A path cut at the buffer's end would name some other file: the buffer grows until the
    // whole path fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        if (length < buffer.size()) return std::filesystem::path(buffer.substr(0, length));
        if (buffer.size() >= kLongestPath) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}
