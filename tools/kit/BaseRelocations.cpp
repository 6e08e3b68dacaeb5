#include "tools/kit/BaseRelocations.h"

#include <string>

#include "tools/kit/KitCommand.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/PrintableText.h"

using little_endian::Read16;
using little_endian::Read32;

namespace {

// IMAGE_BASE_RELOCATION: the page's address and the block's size, header included.
constexpr std::size_t kBlockHeaderSize = 8;
constexpr std::size_t kEntrySize = 2;
constexpr int kTypeShift = 12;
constexpr std::uint16_t kOffsetMask = 0x0FFF;

}  // namespace

std::vector<BaseRelocation> ReadBaseRelocations(const std::filesystem::path& path,
                                                std::span<const std::byte> table) {
    std::vector<BaseRelocation> relocations;
    std::size_t at = 0;
    while (at < table.size()) {
        const std::optional<std::uint32_t> page = Read32(table, at);
        const std::optional<std::uint32_t> blockSize = Read32(table, at + 4);
        if (!page || !blockSize || *blockSize < kBlockHeaderSize || *blockSize > table.size() - at) {
            throw KitFailure{kExitBadInput, PrintableText(path.string()) +
                                                ": a damaged base relocation table: the block at offset " +
                                                std::to_string(at) + " does not fit the table"};
        }
        for (std::size_t entry = at + kBlockHeaderSize; entry + kEntrySize <= at + *blockSize;
             entry += kEntrySize) {
            const std::uint16_t value = *Read16(table, entry);
            const auto type = static_cast<std::uint16_t>(value >> kTypeShift);
            if (type != kRelocationPadding)
                relocations.push_back(BaseRelocation{type, *page + (value & kOffsetMask)});
        }
        at += *blockSize;
    }
    return relocations;
}
