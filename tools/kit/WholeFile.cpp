#include "tools/kit/WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/kit/KitCommand.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void Refuse(const char* doing, const std::string& what, const std::filesystem::path& path,
                         int error) {
    const std::string subject = what.empty() ? Quoted(path.string()) : what + " " + Quoted(path.string());
    throw KitFailure{kExitBadInput,
                     std::string("cannot ") + doing + " " + subject + ": " + std::strerror(error)};
}

}  // namespace

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// stdio rather than a stream: a stream turns a failed read into an exception from deep inside
// the library whose text names no file.
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const std::string& what) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) Refuse("open", what, path, errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[64 * 1024];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A directory opens but does not read (EISDIR): that is an error too, not an empty file.
    if (std::ferror(file.get())) Refuse("read", what, path, errno);
    return bytes;
}
