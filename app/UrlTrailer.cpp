#include "app/UrlTrailer.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <span>

#include "app/MessageCaption.h"
#include "app/PeHeaderView.h"
#include "app/TrailerRules.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/text/WideText.h"

namespace {

constexpr char16_t kUnreadableFileText[] = u"资源文件不存在，打开错误";

// Win32 paths never exceed 32767 units; growing the buffer stops there.
constexpr size_t kLongestPathUnits = 32768;

void ShowUnreadableFileMessage(const CDuiString& path) {
    // The path follows the text directly, so the player sees exactly which file is missing.
    const CDuiString text = CDuiString(kUnreadableFileText) + path;
    ::MessageBoxW(nullptr, text.WideData(), kMessageCaption, MB_OK);
}

}  // namespace

std::optional<CDuiString> GetTrailerUrl(int piece) {
    const std::string text = ReadUrlTrailer(GetModulePath());
    const std::optional<std::string> chosen = ChooseTrailerPiece(text, piece);
    if (!chosen) return std::nullopt;
    CDuiString url = DecodeTrailerPiece(*chosen);
    if (url.IsEmpty()) return std::nullopt;
    return url;
}

CDuiString GetModulePath() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, AsWide(path.data()), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        // A path that fills the whole buffer may have been cut: try again with more room.
        if (length < path.size() || path.size() >= kLongestPathUnits) {
            path.resize(length);
            return CDuiString(std::move(path));
        }
        path.resize(path.size() * 2);
    }
}

std::string ReadUrlTrailer(const CDuiString& path) {
    // Others may go on reading the file while we hold it, but nobody may write it.
    UniqueFileHandle file(
        ::CreateFileW(path.WideData(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) {
        ShowUnreadableFileMessage(path);
        return {};
    }

    const std::optional<uint32_t> offset = GetTrailerOffset();
    if (!offset) return {};
    LARGE_INTEGER position{};
    position.QuadPart = *offset;
    // A failed seek would leave the file pointer at the start and read the program's own
    // headers as the trailer.
    if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return {};

    std::array<std::byte, kTrailerWindowSize> window{};
    DWORD read = 0;
    if (!::ReadFile(file.Get(), window.data(), static_cast<DWORD>(window.size()), &read, nullptr)) return {};
    return TrailerTextFrom(std::span(window).first(read));
}

std::optional<uint32_t> GetTrailerOffset() {
    const auto* image = reinterpret_cast<const std::byte*>(::GetModuleHandleW(nullptr));
    // The headers are the first pages of the mapped image; asking the memory manager how far
    // they reach gives the header reader its bounds without trusting any header field.
    MEMORY_BASIC_INFORMATION headers{};
    if (image == nullptr || ::VirtualQuery(image, &headers, sizeof headers) == 0) return std::nullopt;
    return PeHeaderView(std::span(image, headers.RegionSize)).TrailerOffset();
}

CDuiString DecodeTrailerPiece(std::string_view piece) {
    // A piece comes out of a 256-byte window, so its length always fits an int.
    const auto length = static_cast<int>(piece.size());
    UINT codePage = CP_UTF8;
    DWORD flags = MB_ERR_INVALID_CHARS;
    int units = ::MultiByteToWideChar(codePage, flags, piece.data(), length, nullptr, 0);
    if (units == 0) {
        codePage = CP_ACP;
        flags = 0;
        units = ::MultiByteToWideChar(codePage, flags, piece.data(), length, nullptr, 0);
    }
    if (units <= 0) return {};

    // Measured and converted with the same code page, so the text always fits its buffer.
    std::u16string text(static_cast<size_t>(units), u'\0');
    units = ::MultiByteToWideChar(codePage, flags, piece.data(), length, AsWide(text.data()), units);
    text.resize(static_cast<size_t>(units > 0 ? units : 0));
    return CDuiString(std::move(text));
}
