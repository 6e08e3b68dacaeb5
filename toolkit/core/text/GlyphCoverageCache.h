#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "toolkit/core/controls/Geometry.h"

class TrueTypeFace;

// Whole glyphs as their face rasterises them, kept from draw to draw: a window repaints the
// same few glyphs of its title again and again, and flattening and filling outlines costs
// far more than blending their coverage. A record is keyed by face, glyph and scale (the
// font's size in that face), so every font of a window has glyphs of its own.
//
// The cache is bounded. A glyph whose coverage would pass kLargestKeptGlyph bytes keeps only
// its box (its draws rasterise what shows of it, as they always did), and when the coverage
// held would pass kMostBytesHeld, or the records kMostRecords, every record is dropped and the
// cache fills again with what is drawn from then on.
class GlyphCoverageCache {
public:
    static constexpr size_t kLargestKeptGlyph = 64 * 1024;
    static constexpr size_t kMostBytesHeld = 1024 * 1024;
    static constexpr size_t kMostRecords = 4096;

    struct Glyph {
        RECT box{0, 0, 0, 0};           // in pixels from the origin on the baseline, y down
        std::vector<uint8_t> coverage;  // the whole box, rows top-down; empty when not kept
        bool IsKept() const { return !coverage.empty(); }
    };

    // The glyph's record, made on first use. It stays valid until the next call.
    const Glyph& Find(const TrueTypeFace& face, int glyph, float scale);

    size_t BytesHeld() const { return m_bytesHeld; }
    size_t RecordCount() const { return m_glyphs.size(); }

private:
    struct Key {
        const TrueTypeFace* face;
        int glyph;
        uint32_t scaleBits;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    std::unordered_map<Key, Glyph, KeyHash> m_glyphs;
    size_t m_bytesHeld = 0;
};
