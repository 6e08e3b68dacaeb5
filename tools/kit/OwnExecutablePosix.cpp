#include "tools/kit/OwnExecutable.h"

#include <system_error>

std::optional<std::filesystem::path> OwnExecutablePath() {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable;
}
