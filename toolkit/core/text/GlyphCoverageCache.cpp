/*
 * Serves glyph boxes and coverage from a map; a miss measures the glyph, makes room, rasterises it
 * and stores the record. Faces are told apart by address, so a record holds good only while its
 * face lives.
 */
#include "toolkit/core/text/GlyphCoverageCache.h"

#include <bit>
#include <functional>

#include "toolkit/core/text/TrueTypeFace.h"

size_t GlyphCoverageCache::KeyHash::operator()(const Key& key) const {
    size_t hash = std::hash<const TrueTypeFace*>{}(key.face);
    // Boost's combining step: cheap, and spreads the small glyph and scale values.
    const auto mix = [&hash](size_t value) { hash ^= value + 0x9E3779B9u + (hash << 6) + (hash >> 2); };
    mix(static_cast<size_t>(key.glyph));
    mix(key.scaleBits);
    return hash;
}

const GlyphCoverageCache::Glyph& GlyphCoverageCache::Find(const TrueTypeFace& face, int glyph, float scale) {
    const Key key{&face, glyph, std::bit_cast<uint32_t>(scale)};
    if (const auto found = m_glyphs.find(key); found != m_glyphs.end()) return found->second;

    Glyph made;
    made.box = face.GlyphBox(glyph, scale);
    const int64_t width = int64_t{made.box.right} - made.box.left;
    const int64_t height = int64_t{made.box.bottom} - made.box.top;
    // A blank or oversized glyph is still recorded, with its box alone, so repeated lookups need
    // not measure it.
    const bool keep = width > 0 && height > 0 && width * height <= static_cast<int64_t>(kLargestKeptGlyph);
    const size_t bytes = keep ? static_cast<size_t>(width * height) : 0;
    // Clearing comes before the insertion, so the returned record survives it: 1,000,000 bytes
    // held plus 60,000 passes 1,048,576 and drops the older ones.
    if (m_glyphs.size() >= kMostRecords || m_bytesHeld + bytes > kMostBytesHeld) {
        m_glyphs.clear();
        m_bytesHeld = 0;
    }
    if (keep) {
        made.coverage.resize(bytes);
        face.Rasterize(glyph, scale, made.box, made.coverage.data());
        m_bytesHeld += bytes;
    }
    return m_glyphs.emplace(key, std::move(made)).first->second;
}
