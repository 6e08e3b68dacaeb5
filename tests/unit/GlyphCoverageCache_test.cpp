/*
 * Checks a cache of glyph coverage against the font face it draws from: whatever Find returns must
 * equal a fresh rasterisation of the same glyph at the same scale. The fixture loads two faces and
 * gives each test an empty cache, so byte and record counts start from nothing. Later tests push
 * the cache past its byte and record bounds and ask for glyphs it does not keep. Find returns a
 * reference into the cache, so the tests finish with each result before a later Find could drop
 * it.
 */
#include "toolkit/core/text/GlyphCoverageCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/text/TrueTypeFace.h"

namespace {

// The font paths are absolute, so these tests depend on the DejaVu fonts being installed on the
// machine.
const std::string kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The face's own rasterisation of the whole glyph, as an uncached draw makes it.
std::vector<uint8_t> Rasterised(const TrueTypeFace& face, int glyph, float scale) {
    const RECT box = face.GlyphBox(glyph, scale);
    // One byte a pixel over the glyph's box, rows as wide as the box; a box 9 wide and 12 high
    // gives 108 bytes. An empty box gives an empty vector.
    std::vector<uint8_t> coverage(static_cast<size_t>((box.right - box.left) * (box.bottom - box.top)));
    face.Rasterize(glyph, scale, box, coverage.data());
    return coverage;
}

bool SameBox(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class GlyphCoverageCacheTest : public testing::Test {
protected:
    void SetUp() override {
        m_regular = TrueTypeFace::Load(kRegular);
        m_bold = TrueTypeFace::Load(kBold);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a
        // null face.
        ASSERT_TRUE(m_regular && m_bold) << "fonts-dejavu-core is needed";
    }

    // The faces are declared before the cache, so they are destroyed after it.
    std::unique_ptr<TrueTypeFace> m_regular;
    std::unique_ptr<TrueTypeFace> m_bold;
    GlyphCoverageCache m_cache;
};

TEST_F(GlyphCoverageCacheTest, KeepsWhatTheFaceRasterisesAndRasterisesItOnce) {
    const float scale = m_regular->ScaleForEm(15.0f);
    const int glyph = m_regular->GlyphIndex(U'g');
    const GlyphCoverageCache::Glyph& first = m_cache.Find(*m_regular, glyph, scale);
    ASSERT_TRUE(first.IsKept());
    EXPECT_TRUE(SameBox(first.box, m_regular->GlyphBox(glyph, scale)));
    EXPECT_EQ(first.coverage, Rasterised(*m_regular, glyph, scale));
    const size_t held = m_cache.BytesHeld();
    // With one record held, the byte count is exactly its coverage size; the record's own overhead
    // is not counted.
    EXPECT_EQ(held, first.coverage.size());

    const GlyphCoverageCache::Glyph& again = m_cache.Find(*m_regular, glyph, scale);
    // Equal content would not show that the second call was a hit, so the addresses are compared.
    EXPECT_EQ(&again, &first) << "the same record, not a second rasterisation";
    EXPECT_EQ(m_cache.BytesHeld(), held);
    EXPECT_EQ(m_cache.RecordCount(), 1u);
}

TEST_F(GlyphCoverageCacheTest, EveryFaceGlyphAndSizeHasARecordOfItsOwn) {
    struct Case {
        const char* what;
        const TrueTypeFace* face;
        char32_t character;
        float em;
    };
    // Every row after the first differs from it in one part of the key: size, glyph or face.
    const Case cases[] = {
        {"g at 15", m_regular.get(), U'g', 15.0f},
        {"g at 16", m_regular.get(), U'g', 16.0f},
        {"h at 15", m_regular.get(), U'h', 15.0f},
        {"bold g at 15", m_bold.get(), U'g', 15.0f},
    };
    // Each one found after all the others, so a record taken for another key would show.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const float scale = c.face->ScaleForEm(c.em);
            const int glyph = c.face->GlyphIndex(c.character);
            EXPECT_EQ(m_cache.Find(*c.face, glyph, scale).coverage, Rasterised(*c.face, glyph, scale))
                << c.what;
        }
    }
    // Eight lookups over two rounds leave four records, so the second round added none.
    EXPECT_EQ(m_cache.RecordCount(), 4u);
}

TEST_F(GlyphCoverageCacheTest, StaysWithinItsBounds) {
    // Every letter at many sizes passes the bytes bound many times over.
    for (int em = 8; em <= 160; em += 4) {
        for (char32_t letter = U'A'; letter <= U'Z'; ++letter) {
            const float scale = m_regular->ScaleForEm(static_cast<float>(em));
            const int glyph = m_regular->GlyphIndex(letter);
            const GlyphCoverageCache::Glyph& found = m_cache.Find(*m_regular, glyph, scale);
            // Checked after each Find, so the bound has to hold at every step and not just at the
            // end.
            ASSERT_LE(m_cache.BytesHeld(), GlyphCoverageCache::kMostBytesHeld);
            ASSERT_EQ(found.coverage, Rasterised(*m_regular, glyph, scale))
                << "dropping keeps the new record";
        }
    }
    // Thousands of small glyphs pass the record bound.
    const float small = m_regular->ScaleForEm(6.0f);
    // Runs 500 distinct glyph indices past the record bound, at a size small enough that the
    // record count is what matters.
    for (int glyph = 1; glyph <= static_cast<int>(GlyphCoverageCache::kMostRecords) + 500; ++glyph) {
        m_cache.Find(*m_regular, glyph, small);
        ASSERT_LE(m_cache.RecordCount(), GlyphCoverageCache::kMostRecords);
    }

    // A glyph too large to keep has its box all the same; a blank one has nothing.
    const float huge = m_regular->ScaleForEm(600.0f);
    const int w = m_regular->GlyphIndex(U'W');
    const GlyphCoverageCache::Glyph& large = m_cache.Find(*m_regular, w, huge);
    EXPECT_FALSE(large.IsKept());
    EXPECT_TRUE(SameBox(large.box, m_regular->GlyphBox(w, huge)));
    // One side is widened to 64 bits first so the area is not multiplied in 32 bits. It shows that
    // the glyph really exceeds the largest kept size.
    EXPECT_GT(int64_t{large.box.right - large.box.left} * (large.box.bottom - large.box.top),
              static_cast<int64_t>(GlyphCoverageCache::kLargestKeptGlyph));
    EXPECT_FALSE(m_cache.Find(*m_regular, m_regular->GlyphIndex(U' '), small).IsKept());
}

}  // namespace
