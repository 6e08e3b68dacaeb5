/*
 * Reads a file to its end through C stdio into either kind of byte buffer. Both public overloads
 * forward to one template, which rejects unusable names, opens the file and gathers the content in
 * a local buffer. That buffer is moved out only after the last check, so the caller gets the whole
 * file or nothing.
 */
#include "toolkit/core/archive/FileReader.h"

#include <cstdio>
#include <memory>
#include <string>

#ifndef _WIN32
#include "toolkit/core/text/Utf8.h"
#endif

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kReadChunkSize = 64 * 1024;

FileHandle OpenForReading(std::u16string_view name) {
#ifdef _WIN32
    // wchar_t is a UTF-16 unit on Windows; the copy adds the terminator.
    const std::u16string terminated(name);
    return FileHandle(_wfopen(reinterpret_cast<const wchar_t*>(terminated.c_str()), L"rb"));
#else
    return FileHandle(std::fopen(Utf16ToUtf8(name).c_str(), "rb"));
#endif
}

template <typename Bytes>
bool ReadWholeFileInto(std::u16string_view name, size_t largestSize, Bytes& bytes) {
    bytes.clear();
    if (name.empty() || name.find(u'\0') != std::u16string_view::npos) return false;
    FileHandle file = OpenForReading(name);
    if (!file) return false;

    // Read in chunks instead of trusting a size from seeking: pipes and devices have none.
    Bytes content;
    // Each pass grows the buffer by a full chunk and trims it to what arrived; a short read means
    // end or error, which ferror tells apart afterwards. A file of exactly 65536 bytes takes a
    // second pass that reads 0.
    for (;;) {
        const size_t had = content.size();
        if (had > largestSize) {
            bytes.clear();
            return false;
        }
        content.resize(had + kReadChunkSize);
        const size_t got = std::fread(content.data() + had, 1, kReadChunkSize, file.get());
        content.resize(had + got);
        if (got < kReadChunkSize) break;
    }
    if (std::ferror(file.get()) || content.size() > largestSize) return false;
    bytes = std::move(content);
    return true;
}

}  // namespace

bool ReadWholeFile(std::u16string_view name, size_t largestSize, EntryBytes& bytes) {
    return ReadWholeFileInto(name, largestSize, bytes);
}

bool ReadWholeFile(std::u16string_view name, size_t largestSize, std::vector<uint8_t>& bytes) {
    return ReadWholeFileInto(name, largestSize, bytes);
}
