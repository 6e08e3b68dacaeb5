#include "tools/kit/WholeFile.h"

#include <algorithm>
#include <utility>

#include "tools/kit/BoundedRead.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"

std::string Quoted(const std::string& text) {
    return "'" + PrintableText(text) + "'";
}

std::string FileSubject(const std::string& what, const std::filesystem::path& path) {
    return what.empty() ? Quoted(path.string()) : what + " " + Quoted(path.string());
}

void RefuseToRead(const char* doing, const std::string& what, const std::filesystem::path& path,
                  const std::string& reason) {
    throw KitFailure{kExitBadInput,
                     std::string("cannot ") + doing + " " + FileSubject(what, path) + ": " + reason};
}

void RefuseNoRegularFile(const std::string& what, const std::filesystem::path& path, const char* kind) {
    throw KitFailure{kExitBadInput,
                     FileSubject(what, path) + " is " + kind + ", not a regular file: refusing to read it"};
}

BoundedFile ReadWithinLimit(std::uintmax_t reportedSize, std::size_t limit, const ReadSome& readSome) {
    BoundedFile read;
    if (reportedSize > limit) {
        read.tooLarge = true;
        read.size = reportedSize;
        return read;
    }
    read.bytes.resize(static_cast<std::size_t>(reportedSize) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == read.bytes.size()) {
            if (got > limit) break;
            read.bytes.resize(std::min(limit + 1, std::max<std::size_t>(got * 2, 64 * 1024)));
        }
        const std::size_t now = readSome(read.bytes.data() + got, read.bytes.size() - got);
        if (now == 0) break;
        got += now;
    }
    read.bytes.resize(got);
    read.size = got;
    if (got > limit) {
        read.tooLarge = true;
        read.bytes = {};
    }
    return read;
}

std::string TooLargeText(const BoundedFile& file, std::size_t limit) {
    // A file that reports no size (or a smaller one) was read one byte past the limit.
    if (file.size > limit + 1)
        return "holds " + std::to_string(file.size) + " bytes, more than " + std::to_string(limit);
    return "holds more than " + std::to_string(limit) + " bytes";
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const std::string& what,
                                        std::size_t limit) {
    BoundedFile read = ReadBoundedFile(path, what, limit);
    if (read.tooLarge) {
        throw KitFailure{kExitBadInput, FileSubject(what, path) + " " + TooLargeText(read, limit) +
                                            ", far beyond any real one: refusing to read it"};
    }
    return std::move(read.bytes);
}
