#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/text/Utf8.h"
#include "toolkit/core/window/PaintManagerCore.h"

// Reading layouts in tests: from text written in the test, or from a fixture file under
// tests/fixtures/layouts read as the launcher reads its package entries (UTF-8 bytes).

inline std::unique_ptr<CControlUI> BuildLayoutText(const std::u16string& text,
                                                   CPaintManagerCore* manager = nullptr,
                                                   IDialogBuilderCallback* callback = nullptr) {
    CMarkup markup;
    EXPECT_TRUE(markup.Load(text.c_str())) << "layout does not parse";
    return CDialogBuilder::Build(markup, callback, manager);
}

inline std::vector<uint8_t> ReadLayoutFixture(const std::string& name) {
    std::ifstream file(std::string(MC_FIXTURES_DIR) + "/layouts/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing fixture " << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::unique_ptr<CControlUI> BuildLayoutFixture(const std::string& name, CPaintManagerCore* manager,
                                                      IDialogBuilderCallback* callback = nullptr) {
    const std::vector<uint8_t> bytes = ReadLayoutFixture(name);
    CMarkup markup;
    EXPECT_TRUE(markup.LoadFromMem(bytes.data(), bytes.size(), kMarkupEncodingUtf8))
        << "fixture does not parse";
    return CDialogBuilder::Build(markup, callback, manager);
}

// Images never load in these tests: layout and input do not need them.
inline ImageByteSource NoImages() {
    return [](std::u16string_view, EntryBytes&) { return false; };
}

// A rectangle as (left, top, right, bottom), which gtest compares and prints.
using Box = std::tuple<int, int, int, int>;
inline Box BoxOf(const RECT& r) {
    return Box(r.left, r.top, r.right, r.bottom);
}

// Text for failure messages.
inline std::string Printable(std::u16string_view text) {
    return Utf16ToUtf8(text);
}
