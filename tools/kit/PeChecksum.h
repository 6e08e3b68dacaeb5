#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The checksum of the optional header (CheckSum), as the linker and the system's
// CheckSumMappedFile compute it: the file's 16-bit little-endian words (an odd last byte
// taken as a word of its own) added with the carry folded back into the low 16 bits, the
// checksum field itself counted as zero, and the file's length added to the folded sum.
// `checksumOffset` is where the field lies in the file.
std::uint32_t PeChecksum(std::span<const std::byte> file, std::size_t checksumOffset);
