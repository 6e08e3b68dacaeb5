// The markup reader's first pass (MarkupByteClasses.h): every way it can run gives each byte
// value, at every place in a block, the classes the dialect gives it.
#include "toolkit/core/markup/MarkupByteClasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using markup_classes::BlockMasks;
using markup_classes::kBlockBytes;
using markup_classes::MaskWord;

// Stops: '"', '<', '&', NUL and every byte of a character beyond ASCII. Name stops: all but
// ASCII letters, digits, "_" and ":".
bool Stops(unsigned byte) {
    return byte == '"' || byte == '<' || byte == '&' || byte == 0 || byte >= 0x80;
}
bool EndsAName(unsigned byte) {
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    return !(letter || digit || byte == '_' || byte == ':');
}

// Bit i of each mask answers for byte i of the block, counting from the lowest bit: a "<" at place
// 3 sets bit 3 (value 8) in both masks, an "=" there sets it in nameStops alone.
BlockMasks ExpectedMasks(const uint8_t* block) {
    BlockMasks masks{0, 0};
    for (size_t i = 0; i < kBlockBytes; ++i) {
        // The bool is widened to a MaskWord before the shift; shifted as an int it would be
        // undefined for places beyond the int's width.
        masks.stops |= MaskWord{Stops(block[i])} << i;
        masks.nameStops |= MaskWord{EndsAName(block[i])} << i;
    }
    return masks;
}

// Blocks in which every byte value stands at every place: block k holds value (k + i) % 256
// at place i, for 256 blocks.
std::vector<uint8_t> EveryValueAtEveryPlace() {
    std::vector<uint8_t> bytes(256 * kBlockBytes);
    for (size_t block = 0; block < 256; ++block) {
        // The narrowing to a byte does the modulo: block 250 holds 250 + 10 = 260, stored as 4, at
        // place 10.
        for (size_t i = 0; i < kBlockBytes; ++i)
            bytes[block * kBlockBytes + i] = static_cast<uint8_t>(block + i);
    }
    return bytes;
}

// The number of masks decides how many blocks are checked, so `bytes` must hold at least that many
// blocks.
void ExpectEveryBlockClassified(const std::vector<uint8_t>& bytes, const std::vector<BlockMasks>& masks,
                                const std::string& way) {
    for (size_t block = 0; block < masks.size(); ++block) {
        const BlockMasks expected = ExpectedMasks(bytes.data() + block * kBlockBytes);
        EXPECT_EQ(masks[block].stops, expected.stops) << way << ", block " << block;
        EXPECT_EQ(masks[block].nameStops, expected.nameStops) << way << ", block " << block;
    }
}

TEST(MarkupByteClasses, TheDefaultWayClassifiesEveryValueAtEveryPlace) {
    const std::vector<uint8_t> bytes = EveryValueAtEveryPlace();
    std::vector<BlockMasks> masks(256);
    markup_classes::ClassifyBytes(bytes.data(), masks.size(), masks.data());
    ExpectEveryBlockClassified(bytes, masks, "default");
}

TEST(MarkupByteClasses, BlockCountHoldsTheTerminatingNul) {
    // The two bounds together allow one answer, length / kBlockBytes + 1: one block for 0 and for
    // kBlockBytes - 1, two for kBlockBytes, four for 3 * kBlockBytes + 5. A full last block thus
    // still gets another one for the NUL.
    for (size_t length : {size_t{0}, kBlockBytes - 1, kBlockBytes, 3 * kBlockBytes + 5}) {
        EXPECT_GT(markup_classes::BlockCount(length) * kBlockBytes, length) << length;
        EXPECT_LE(markup_classes::BlockCount(length) * kBlockBytes, length + kBlockBytes) << length;
    }
}

#if defined(MC_MARKUP_CLASSIFY_WAYS)

using markup_classes::ClassifyWay;

struct Way {
    ClassifyWay way;
    const char* name;
};
const Way kWays[] = {
    {ClassifyWay::Portable, "Portable"},
    {ClassifyWay::Sse2, "Sse2"},
    {ClassifyWay::Avx2, "Avx2"},
    {ClassifyWay::Avx512, "Avx512"},
};

TEST(MarkupByteClasses, EveryWayClassifiesEveryValueAtEveryPlace) {
    const std::vector<uint8_t> bytes = EveryValueAtEveryPlace();
    for (const Way& way : kWays) {
        // Calling a way that the processor lacks would run instructions it does not know.
        if (!markup_classes::ClassifyWayAvailable(way.way)) continue;
        // Fresh masks for each way, so that what one way wrote cannot pass for the result of the
        // next.
        std::vector<BlockMasks> masks(256);
        markup_classes::ClassifyBytesUsing(way.way, bytes.data(), masks.size(), masks.data());
        ExpectEveryBlockClassified(bytes, masks, way.name);
    }
}

// SSE2 belongs to the x86-64 baseline, so neither answer may depend on the machine that runs the
// test.
TEST(MarkupByteClasses, TheWaysThatEveryX86HasAreAvailable) {
    EXPECT_TRUE(markup_classes::ClassifyWayAvailable(ClassifyWay::Portable));
    EXPECT_TRUE(markup_classes::ClassifyWayAvailable(ClassifyWay::Sse2));
}

// SelectClassifyWay returns the way it replaces, so each call shows what the one before had set.
// The last call also puts the first way back, since the choice outlives the call.
TEST(MarkupByteClasses, ASelectedWayIsTheOneTaken) {
    const ClassifyWay before = markup_classes::SelectClassifyWay(ClassifyWay::Portable);
    EXPECT_EQ(markup_classes::SelectClassifyWay(ClassifyWay::Sse2), ClassifyWay::Portable);
    EXPECT_EQ(markup_classes::SelectClassifyWay(before), ClassifyWay::Sse2);
}

#endif

}  // namespace
