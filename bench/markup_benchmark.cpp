// Reading the three skin layouts from memory: our markup reader against pugixml given the
// same bytes. Every skinned window reads its layout when it is created, so this lies on the
// way to the login window's first frame. pugixml is the yardstick of a fast, general XML
// reader; ours does less (one small dialect) and should not be slower for it.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <vector>

#include "bench/SkinFiles.h"
#include "toolkit/core/markup/Markup.h"

namespace {

std::vector<std::vector<uint8_t>> ReadLayouts() {
    std::vector<std::vector<uint8_t>> layouts;
    for (const std::string& name : skin_files::LayoutNames())
        layouts.push_back(skin_files::ReadSkinFile(name));
    return layouts;
}

bool AnyEmpty(const std::vector<std::vector<uint8_t>>& layouts) {
    for (const std::vector<uint8_t>& layout : layouts) {
        if (layout.empty()) return true;
    }
    return false;
}

void OurReaderOnTheThreeLayouts(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> layouts = ReadLayouts();
    if (AnyEmpty(layouts)) return state.SkipWithError("a layout of the skin folder is missing");
    CMarkup reader;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& layout : layouts) {
            if (!reader.LoadFromMem(layout.data(), layout.size(), kMarkupEncodingUtf8)) {
                return state.SkipWithError("our reader refused a layout");
            }
            benchmark::DoNotOptimize(reader.GetRoot().GetName());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(layouts[0].size() + layouts[1].size() + layouts[2].size()));
}
BENCHMARK(OurReaderOnTheThreeLayouts)->Unit(benchmark::kMicrosecond);

void PugixmlOnTheThreeLayouts(benchmark::State& state) {
    const std::vector<std::vector<uint8_t>> layouts = ReadLayouts();
    if (AnyEmpty(layouts)) return state.SkipWithError("a layout of the skin folder is missing");
    pugi::xml_document document;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& layout : layouts) {
            // load_buffer copies the bytes, as our reader does: neither may touch the caller's.
            if (!document.load_buffer(layout.data(), layout.size())) {
                return state.SkipWithError("pugixml refused a layout");
            }
            benchmark::DoNotOptimize(document.first_child().name());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(layouts[0].size() + layouts[1].size() + layouts[2].size()));
}
BENCHMARK(PugixmlOnTheThreeLayouts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
