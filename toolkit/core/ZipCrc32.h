#pragma once

#include <cstdint>
#include <span>

// The CRC-32 that ZIP entries carry (the ISO-HDLC one, as zlib's crc32 computes it) of a
// whole buffer. The archive reader checks every entry it inflates against it, so on the
// skin package, whose images hardly compress, checking costs nearly as much as inflating:
// where the processor multiplies without carries (PCLMULQDQ, on every x86 since about
// 2010) this folds 64 bytes a step, several times faster than zlib's tables.
std::uint32_t ZipCrc32(std::span<const std::uint8_t> bytes);
