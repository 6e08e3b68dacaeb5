/*
 * Loads two PNG fixtures from MC_FIXTURES_DIR, each on its first use, and keeps them until the
 * process ends. The source callbacks copy those bytes out for each request. Both share one name
 * test, so a name is missing from both sources or from neither.
 */
#include "tests/fuzz/FixtureImages.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::vector<uint8_t> ReadFixtureOrDie(const char* relativePath) {
    const std::string path = std::string(MC_FIXTURES_DIR) + "/" + relativePath;
    std::ifstream file(path, std::ios::binary);
    // A file that fails to open yields no characters, so it reaches the same empty check as a
    // zero-length one.
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
    // Without the pattern every draw would meet a missing image and the fuzzer would
    // quietly test far less than it claims to.
    if (bytes.empty()) {
        std::fprintf(stderr, "missing fixture %s\n", path.c_str());
        std::abort();
    }
    return bytes;
}

// Emptiness is tested first because front() on an empty view is undefined.
bool IsMissing(std::u16string_view name) {
    return name.empty() || name.front() == kMissingImageMark;
}

}  // namespace

const std::vector<uint8_t>& PatternPng() {
    static const std::vector<uint8_t> bytes = ReadFixtureOrDie("images/pattern-13x11.png");
    return bytes;
}

const std::vector<uint8_t>& InterlacedPatternPng() {
    static const std::vector<uint8_t> bytes = ReadFixtureOrDie("images/pattern-13x11-adam7.png");
    return bytes;
}

ImageByteSource PatternImageSource() {
    return [](std::u16string_view name, EntryBytes& bytes) {
        if (IsMissing(name)) return false;
        bytes = CopyToEntryBytes(PatternPng());
        return true;
    };
}

ImageResourceSource PatternResourceSource() {
    return [](std::u16string_view name, std::u16string_view, EntryBytes& bytes) {
        if (IsMissing(name)) return false;
        bytes = CopyToEntryBytes(InterlacedPatternPng());
        return true;
    };
}
