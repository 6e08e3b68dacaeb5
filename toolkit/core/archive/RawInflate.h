#pragma once

#include <cstdint>
#include <span>
#include <string>

// Inflates one raw deflate stream (no zlib or gzip wrapper, as ZIP stores it) into out,
// which the caller has sized to exactly the length the stream must yield. True only when
// the stream is sound, ends, and fills out to the last byte; otherwise whyNot says how it
// went wrong and out holds nothing of use.
bool InflateRawExactly(std::span<const std::uint8_t> compressed, std::span<std::uint8_t> out,
                       std::string& whyNot);
