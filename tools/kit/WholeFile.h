#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A path as the kit's messages show it: in single quotes, so that spaces stay visible.
std::string Quoted(const std::string& text);

// Every byte of a file an operator handed the kit. Throws KitFailure (bad input) with a
// message naming the file and the system's reason when it cannot be opened or read to its end
// (a directory, a device that refuses reads, a disk error): a file cut short is never taken
// for the whole. `what` says what the file is to the command ("settings", "icon", ...).
std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& path, const std::string& what);
