/*
 * Reads a picture file whole into memory and passes the bytes to DecodeImage, with a separate
 * reason for a file that cannot be read and one that cannot be decoded.
 */
#include "bench/startup/PictureFile.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

constexpr uint32_t kNoMask = 0;
// The frames the timers watch are a screen's worth at most.
constexpr LONGLONG kLargestFileBytes = 64 * 1024 * 1024;

bool ReadWholeFile(const std::wstring& path, std::vector<uint8_t>& bytes) {
    UniqueFileHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    // An empty file counts as unreadable. The upper limit is checked before the buffer is
    // allocated and keeps the size within the DWORD that ReadFile takes.
    if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kLargestFileBytes)
        return false;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    // A short read is a failure too, or the decoder would be given the buffer's zero-filled tail
    // as picture data.
    return ::ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
           read == bytes.size();
}

}  // namespace

std::optional<ImageBitmap> DecodePictureFile(const std::wstring& path, std::wstring& whyNot) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        whyNot = L"cannot read " + path;
        return std::nullopt;
    }
    ImageBitmap picture;
    bool hasAlpha = false;
    if (!DecodeImage(bytes.data(), bytes.size(), kNoMask, picture, hasAlpha)) {
        whyNot = L"cannot decode " + path;
        return std::nullopt;
    }
    return picture;
}
