#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// The bytes of a file under tests/fixtures, exactly as stored.
inline std::string ReadFixture(const std::string& relativePath) {
    const std::string path = std::string(MC_FIXTURES_DIR) + "/" + relativePath;
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("missing fixture " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
