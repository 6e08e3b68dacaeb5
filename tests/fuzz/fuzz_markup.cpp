// The markup reader on arbitrary bytes, in both encodings and both whitespace modes, then
// the document walked end to end and its reading compared with the plain unit-by-unit reader's
// (tests/unit/PlainMarkupReader.h); and what the launcher does with a layout next: the
// control tree built from it, laid out, painted, hit-tested and clicked.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/fuzz/FixtureImages.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/unit/FixedLineTextRenderer.h"
#include "tests/unit/PlainMarkupReader.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/TrueTypeTextRenderer.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// Windows bigger than this are laid out at this size: the layout math is the same, and
// painting a huge surface would only make every run slow.
constexpr int kLargestClientSide = 256;
constexpr uint32_t kVirtualKeySpace = 0x20;

size_t TextLength(const char16_t* text) {
    return std::char_traits<char16_t>::length(text);
}

void CheckElement(const CMarkupNode& node) {
    TextLength(node.GetName());  // every text is terminated inside the reader's buffer
    TextLength(node.GetValue());
    const int count = node.GetAttributeCount();
    FUZZ_CHECK(count >= 0 && count <= kMarkupMaxAttributes);
    FUZZ_CHECK(node.HasAttributes() == (count > 0));
    for (int i = 0; i < count; ++i) {
        const std::u16string_view name = node.GetAttributeName(i);
        const char16_t* value = node.GetAttributeValue(i);
        TextLength(value);
        FUZZ_CHECK(node.HasAttribute(name));
        // Lookup by name gives the first attribute of that name, which is this one unless
        // an earlier one shares its name.
        int first = 0;
        while (node.GetAttributeName(first) != name) ++first;
        FUZZ_CHECK(first <= i);
        FUZZ_CHECK(node.GetAttributeValue(name) == node.GetAttributeValue(first));
    }
    FUZZ_CHECK(*node.GetAttributeName(count) == 0);
    FUZZ_CHECK(*node.GetAttributeValue(-1) == 0);
    if (node.HasChildren()) {
        const CMarkupNode child = node.GetChild();
        FUZZ_CHECK(child.IsValid());
        FUZZ_CHECK(node.GetChild(child.GetName()).IsValid());
    }
}

// Every element once, in document order, without recursion: the reader promises any depth.
size_t WalkDocument(const CMarkup& reader) {
    size_t elements = 0;
    CMarkupNode node = reader.GetRoot();
    while (node.IsValid()) {
        ++elements;
        CheckElement(node);
        if (node.HasChildren()) {
            node = node.GetChild();
            continue;
        }
        while (node.IsValid() && !node.HasSiblings()) node = node.GetParent();
        if (node.IsValid()) node = node.GetSibling();
    }
    return elements;
}

void ReadDocument(const uint8_t* data, size_t size, int encoding, bool preserveWhitespace) {
    CMarkup reader;
    reader.SetPreserveWhitespace(preserveWhitespace);
    const bool loaded = reader.LoadFromMem(data, size, encoding);
    FUZZ_CHECK(loaded == reader.IsValid());
    const std::u16string text =
        plain_markup::DecodeDocument(std::string_view(reinterpret_cast<const char*>(data), size), encoding);
    FUZZ_CHECK(plain_markup::ReadingOf(reader, loaded) ==
               plain_markup::ReadPlainly(text, preserveWhitespace));
    if (!loaded) {
        FUZZ_CHECK(!reader.GetLastErrorMessage().IsEmpty());
        FUZZ_CHECK(static_cast<size_t>(reader.GetLastErrorMessage().GetLength()) <= kMarkupMaxErrorMessage);
        FUZZ_CHECK(static_cast<size_t>(reader.GetLastErrorLocation().GetLength()) <= kMarkupMaxErrorLocation);
        FUZZ_CHECK(!reader.GetRoot().IsValid());
        return;
    }
    FUZZ_CHECK(reader.GetLastErrorMessage().IsEmpty());
    // Every element starts with a "<" of its own.
    FUZZ_CHECK(WalkDocument(reader) <= size);
}

int ClampSide(int side) {
    return side < 0 ? 0 : (side > kLargestClientSide ? kLargestClientSide : side);
}

// Half the inputs are drawn with the fixed-line stand-in, which is fast; the other half with
// the real TrueType renderer, so that what a layout's fonts and texts do to its metrics and
// rasterising is fuzzed too. One Latin file for every style keeps each run's font loading
// small.
std::unique_ptr<ITextRenderer> TextRendererFor(size_t size) {
    if (size % 2 == 0) return std::make_unique<FixedLineTextRenderer>();
    const std::string latin = TrueTypeFontFiles::Debian().regular;
    return std::make_unique<TrueTypeTextRenderer>(TrueTypeFontFiles{latin, latin, latin, latin, latin});
}

void BuildLayout(const uint8_t* data, size_t size) {
    CMarkup markup;
    if (!markup.LoadFromMem(data, size, kMarkupEncodingUtf8)) return;

    CPaintManagerCore manager(PatternImageSource());
    manager.GetImageCache().SetResourceSource(PatternResourceSource());
    manager.SetTextRenderer(TextRendererFor(size));
    if (!manager.AttachDialog(CDialogBuilder::Build(markup, nullptr, &manager))) return;

    const SIZE asked = manager.GetInitSize();
    const SIZE client{asked.cx > 0 ? ClampSide(asked.cx) : 97, asked.cy > 0 ? ClampSide(asked.cy) : 61};
    manager.SetClientSize(client);
    OwnedSurface surface(client.cx, client.cy);
    manager.Paint(surface.View(), RECT{0, 0, client.cx, client.cy});

    // A few points across the window and just outside it, as a pointer would visit them.
    const POINT points[] = {{0, 0},
                            {client.cx / 2, client.cy / 2},
                            {client.cx - 1, client.cy - 1},
                            {client.cx / 4, 3 * client.cy / 4},
                            {client.cx, client.cy},
                            {-1, client.cy / 3}};
    for (const POINT& point : points) {
        for (bool maximized : {false, true}) manager.HitTest(point, client, maximized);
        manager.QueryCursor(point);
        manager.HandleMouseMove(point);
        manager.HandleButtonDown(point);
        manager.HandleMouseMove(points[1]);
        manager.HandleButtonUp(point);
        manager.HandleDoubleClick(point);
        manager.HandleKeyDown(kVirtualKeySpace);
        manager.HandleButtonUp(point);
    }
    manager.HandleCaptureLost();
    manager.HandleMouseLeave();
    // Painted again after the input: buttons show their other state images now.
    manager.Paint(surface.View(), RECT{0, 0, client.cx, client.cy});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int encoding : {kMarkupEncodingUtf8, kMarkupEncodingUtf16}) {
        for (bool preserveWhitespace : {true, false}) ReadDocument(data, size, encoding, preserveWhitespace);
    }
    BuildLayout(data, size);
    return 0;
}
