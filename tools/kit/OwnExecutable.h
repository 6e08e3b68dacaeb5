#pragma once

#include <filesystem>
#include <optional>

// Where the running kit's own executable lies, as the system knows it (/proc/self/exe, or
// GetModuleFileNameW); nothing when it cannot tell.
std::optional<std::filesystem::path> OwnExecutablePath();
