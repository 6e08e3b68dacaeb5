#include "toolkit/core/render/ImagePieceDrawing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/RowCompositing.h"

namespace {

// Source runs are kept far below the point where the 64-bit stepping of the axis tables
// could overflow; no image the decoder accepts comes near it.
constexpr int32_t kLongestSourceRun = 1 << 30;

constexpr int32_t kNoRow = -1;
constexpr uint32_t kAlphaShift = 24;
constexpr uint32_t kOpaqueAlpha = 255;

// Skins stretch plain colour a lot (a window's black middle, the bands of its frame), and a
// run of one colour resamples, lerps and tiles to that very colour: such a row is filled
// instead. Looking costs a pass over the source run, so it is only done when the run is at
// most this many times the visible width; mostly the first pixels already differ.
constexpr size_t kUniformRunScanLimit = 2;

// A source row resampled to the visible columns, kept while consecutive destination rows
// still need it (a stretch upwards reuses each source row many times). A uniform row is
// only its colour until some draw needs its pixels spelled out.
struct ResampledRow {
    int32_t sourceRow = kNoRow;
    bool opaque = false;
    bool uniform = false;
    bool spelledOut = false;
    uint32_t colour = 0;
    std::vector<uint32_t> pixels;
};

// Scratch grown to the widest draw seen and then reused: no allocation per draw once the
// window has been painted. One for the process, as everything is drawn on the GUI thread: a
// thread-local one would bring the 32-bit build's per-thread clean-up (3 KB) with it.
struct PieceScratch {
    std::vector<AxisSample> columns;
    std::vector<AxisSample> rows;
    ResampledRow resampled[2];
    std::vector<uint32_t> lerped;
};

PieceScratch& Scratch() {
    static PieceScratch scratch;
    return scratch;
}

template <typename T>
T* Reserve(std::vector<T>& buffer, size_t count) {
    if (buffer.size() < count) buffer.resize(count);
    return buffer.data();
}

class PieceDrawer {
public:
    PieceDrawer(Surface& target, const ImageBitmap& image, const RECT& source, const RECT& dest,
                const RECT& visible, const PieceStyle& style)
        : m_target(target),
          m_image(image),
          m_source(source),
          m_dest(dest),
          m_visible(visible),
          m_style(style),
          m_scratch(Scratch()),
          m_width(static_cast<size_t>(RectWidth(visible))) {
        m_oneToOneColumns = RectWidth(source) == RectWidth(dest);
        if (!m_oneToOneColumns) {
            AxisSample* columns = Reserve(m_scratch.columns, m_width);
            MapAxis(AxisRun{dest.left, RectWidth(dest), source.left, static_cast<int32_t>(RectWidth(source))},
                    style.xFit, visible.left, visible.right, columns);
            FindColumnRun(columns);
            for (ResampledRow& row : m_scratch.resampled) {
                Reserve(row.pixels, m_width);
                row.sourceRow = kNoRow;
            }
        }
        Reserve(m_scratch.lerped, m_width);
    }

    void Draw() {
        const size_t height = static_cast<size_t>(RectHeight(m_visible));
        AxisSample* rows = Reserve(m_scratch.rows, height);
        MapAxis(
            AxisRun{m_dest.top, RectHeight(m_dest), m_source.top, static_cast<int32_t>(RectHeight(m_source))},
            m_style.yFit, m_visible.top, m_visible.bottom, rows);
        if (CopyAsOneBlock(rows, height)) return;
        for (size_t i = 0; i < height; ++i) DrawRow(m_visible.top + static_cast<int32_t>(i), rows[i]);
    }

private:
    // A copy of whole image rows, one to one, onto whole rows of the target (a window's face
    // the size of its frame): the rows lie back to back on both sides, so they are copied as
    // one block, which memcpy moves faster than row after row once it is larger than the
    // cache (it then writes past the cache).
    bool CopyAsOneBlock(const AxisSample* rows, size_t height) const {
        if (Blends() || !m_oneToOneColumns) return false;
        const size_t imageWidth = static_cast<size_t>(m_image.Width());
        if (m_width != imageWidth || m_visible.left != 0 || m_target.stride != m_target.width ||
            static_cast<size_t>(m_target.width) != m_width)
            return false;
        for (size_t i = 0; i < height; ++i) {
            if (rows[i].weight != 0 || rows[i].first != rows[0].first + static_cast<int32_t>(i)) return false;
        }
        std::memcpy(m_target.Row(m_visible.top), ImageRow(rows[0].first),
                    height * m_width * sizeof(uint32_t));
        return true;
    }

    // The source columns the visible ones read, and whether looking for a uniform run there
    // pays.
    void FindColumnRun(const AxisSample* columns) {
        int32_t first = columns[0].first;
        int32_t last = columns[0].second;
        for (size_t x = 1; x < m_width; ++x) {
            first = std::min(first, columns[x].first);
            last = std::max(last, columns[x].second);
        }
        m_columnRunBegin = first;
        m_columnRunLength = static_cast<size_t>(last - first) + 1;
        m_scanForUniformRows = m_columnRunLength <= kUniformRunScanLimit * m_width;
    }

    const uint32_t* ImageRow(int32_t sourceRow) const {
        return m_image.Bits() + static_cast<size_t>(sourceRow) * static_cast<size_t>(m_image.Width());
    }

    // The image's own pixels of a source row at the visible columns (columns map one to one).
    const uint32_t* VisibleImageRow(int32_t sourceRow) const {
        const int64_t firstColumn = m_source.left + (int64_t{m_visible.left} - m_dest.left);
        return ImageRow(sourceRow) + static_cast<size_t>(firstColumn);
    }

    // A source row resampled to the visible columns, without evicting the row protect (the
    // other row of the same destination row).
    ResampledRow& SourceRow(int32_t sourceRow, int32_t protect) {
        for (ResampledRow& row : m_scratch.resampled) {
            if (row.sourceRow == sourceRow) return row;
        }
        ResampledRow& row = m_scratch.resampled[m_scratch.resampled[0].sourceRow == protect ? 1 : 0];
        Resample(sourceRow, row);
        return row;
    }

    void Resample(int32_t sourceRow, ResampledRow& row) {
        const uint32_t* line = ImageRow(sourceRow);
        row.sourceRow = sourceRow;
        if (m_scanForUniformRows && IsRowUniform(line + m_columnRunBegin, m_columnRunLength)) {
            row.uniform = true;
            row.spelledOut = false;
            row.colour = line[m_columnRunBegin];
            row.opaque = (row.colour >> kAlphaShift) == kOpaqueAlpha;
            return;
        }
        const uint32_t all = LerpColumns(row.pixels.data(), line, m_scratch.columns.data(), m_width);
        row.uniform = false;
        row.spelledOut = true;
        row.opaque = (all >> kAlphaShift) == kOpaqueAlpha;
    }

    const uint32_t* Pixels(ResampledRow& row) {
        if (!row.spelledOut) {
            FillRow(row.pixels.data(), row.colour, m_width);
            row.spelledOut = true;
        }
        return row.pixels.data();
    }

    bool Blends() const { return m_style.blend || m_style.fade < 255; }

    void DrawRow(int32_t y, const AxisSample& sample) {
        uint32_t* dst = m_target.Row(y) + m_visible.left;
        if (m_oneToOneColumns) {
            const uint32_t* first = VisibleImageRow(sample.first);
            if (sample.weight == 0) {
                Composite(dst, first, false);
            } else {
                LerpAndComposite(dst, first, VisibleImageRow(sample.second), sample.weight, false);
            }
            return;
        }
        ResampledRow& first = SourceRow(sample.first, sample.weight ? sample.second : kNoRow);
        if (sample.weight == 0) {
            if (first.uniform) {
                CompositeColour(dst, first.colour);
            } else {
                Composite(dst, first.pixels.data(), first.opaque);
            }
            return;
        }
        ResampledRow& second = SourceRow(sample.second, sample.first);
        if (first.uniform && second.uniform) {
            CompositeColour(dst, LerpPixel(first.colour, second.colour, sample.weight));
            return;
        }
        LerpAndComposite(dst, Pixels(first), Pixels(second), sample.weight, first.opaque && second.opaque);
    }

    void LerpAndComposite(uint32_t* dst, const uint32_t* first, const uint32_t* second, uint32_t weight,
                          bool opaque) {
        if (!Blends() || (opaque && m_style.fade == 255)) {
            // Nothing underneath survives: the filtered row goes straight onto the target.
            LerpRows(dst, first, second, weight, m_width);
            return;
        }
        uint32_t* lerped = m_scratch.lerped.data();
        LerpRows(lerped, first, second, weight, m_width);
        Composite(dst, lerped, false);
    }

    void Composite(uint32_t* dst, const uint32_t* src, bool knownOpaque) {
        if (!Blends() || (knownOpaque && m_style.fade == 255)) {
            std::memcpy(dst, src, m_width * sizeof(uint32_t));
        } else if (m_style.fade < 255) {
            BlendRowOverFaded(dst, src, m_width, m_style.fade);
        } else {
            BlendRowOver(dst, src, m_width);
        }
    }

    // Composite for a row whose every pixel is colour.
    void CompositeColour(uint32_t* dst, uint32_t colour) {
        if (!Blends()) {
            FillRow(dst, colour, m_width);
        } else if (m_style.fade < 255) {
            BlendColourOverFaded(dst, colour, m_width, m_style.fade);
        } else {
            BlendColourOver(dst, colour, m_width);
        }
    }

    Surface& m_target;
    const ImageBitmap& m_image;
    const RECT m_source;
    const RECT m_dest;
    const RECT m_visible;
    const PieceStyle m_style;
    PieceScratch& m_scratch;
    const size_t m_width;
    bool m_oneToOneColumns = false;
    int32_t m_columnRunBegin = 0;
    size_t m_columnRunLength = 0;
    bool m_scanForUniformRows = false;
};

}  // namespace

bool DrawImagePiece(Surface& target, const ImageBitmap& image, const RECT& source, const RECT& dest,
                    const RECT& clip, const PieceStyle& style) {
    if (target.IsEmpty() || image.IsEmpty()) return false;
    if (!HasArea(source) || !HasArea(dest)) return false;
    if (source.left < 0 || source.top < 0 || source.right > image.Width() || source.bottom > image.Height())
        return false;
    if (RectWidth(source) > kLongestSourceRun || RectHeight(source) > kLongestSourceRun) return false;
    const RECT surface{0, 0, target.width, target.height};
    const RECT visible = ClipRect(ClipRect(dest, clip), surface);
    if (!HasArea(visible)) return false;
    if (style.fade == 0) return false;
    PieceDrawer(target, image, source, dest, visible, style).Draw();
    return true;
}
