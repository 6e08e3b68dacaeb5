// Reading the three skin layouts from memory: our markup reader against pugixml given the
// same bytes. Every skinned window reads its layout when it is created, so this lies on the
// way to the login window's first frame. pugixml is the yardstick of a fast, general XML
// reader; ours does less (one small dialect) and should not be slower for it.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "bench/SkinFiles.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/markup/MarkupByteClasses.h"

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

#if defined(MC_MARKUP_CLASSIFY_WAYS)

// The reader with its first pass forced onto one way, as a processor whose widest way that is
// would run it: SSE2 is every x86-64's (and our 32-bit launcher's), AVX2 most from 2013 on.
// OurReaderOnTheThreeLayouts is whichever this one takes.
class ForcedClassifyWay {
public:
    explicit ForcedClassifyWay(markup_classes::ClassifyWay way)
        : m_before(markup_classes::SelectClassifyWay(way)) {}
    ForcedClassifyWay(const ForcedClassifyWay&) = delete;
    ForcedClassifyWay& operator=(const ForcedClassifyWay&) = delete;
    ~ForcedClassifyWay() { markup_classes::SelectClassifyWay(m_before); }

private:
    markup_classes::ClassifyWay m_before;
};

void OurReaderOnTheThreeLayoutsWithClassifyWay(benchmark::State& state, markup_classes::ClassifyWay way) {
    const ForcedClassifyWay forced(way);
    OurReaderOnTheThreeLayouts(state);
}

// Only the ways this processor runs are registered; the bench runner reports the others as not
// measured here.
void RegisterEveryAvailableClassifyWay() {
    using markup_classes::ClassifyWay;
    const std::pair<ClassifyWay, const char*> ways[] = {
        {ClassifyWay::Portable, "Portable"},
        {ClassifyWay::Sse2, "Sse2"},
        {ClassifyWay::Avx2, "Avx2"},
        {ClassifyWay::Avx512, "Avx512"},
    };
    for (const auto& [way, name] : ways) {
        if (!markup_classes::ClassifyWayAvailable(way)) continue;
        const std::string benchmarkName = std::string("OurReaderOnTheThreeLayouts/") + name;
        benchmark::RegisterBenchmark(benchmarkName.c_str(), OurReaderOnTheThreeLayoutsWithClassifyWay, way)
            ->Unit(benchmark::kMicrosecond);
    }
}

#endif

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

int main(int argc, char** argv) {
#if defined(MC_MARKUP_CLASSIFY_WAYS)
    RegisterEveryAvailableClassifyWay();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
