// How much a full repaint of the game window costs next to one plain copy of its frame. The
// game window repaints its whole client area whenever it is resized or maximized, so this
// is the cost a player feels; a memcpy of the same frame is the floor nothing can beat.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ControlUI.h"
#include "DialogBuilder.h"
#include "Markup.h"
#include "PaintManagerCore.h"
#include "Surface.h"
#include "TrueTypeTextRenderer.h"
#include "Utf8.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The project's skin folder stands in for the skin package.
bool ReadSkinImage(std::u16string_view name, std::vector<uint8_t>& bytes) {
    bytes = ReadFile(std::filesystem::path(MC_SOURCE_DIR) / "skin" / Utf16ToUtf8(name));
    return !bytes.empty();
}

struct GameWindow {
    CPaintManagerCore manager{&ReadSkinImage};
    OwnedSurface frame{kWidth, kHeight};

    GameWindow() {
        manager.SetTextRenderer(std::make_unique<TrueTypeTextRenderer>());
        const std::vector<uint8_t> layout = ReadFile(std::filesystem::path(MC_SOURCE_DIR) / "skin" / "playGameWindow.xml");
        CMarkup markup;
        markup.LoadFromMem(layout.data(), layout.size(), kMarkupEncodingUtf8);
        manager.AttachDialog(CDialogBuilder::Build(markup, nullptr, &manager));
        manager.SetClientSize(SIZE{kWidth, kHeight});
        if (CControlUI* title = manager.FindControl(u"titelLabel")) title->SetText(u"Valdrenne — Realm of Embers");
        Paint();  // first paint: layout and image decoding are not part of a repaint
    }
    void Paint() { manager.Paint(frame.View(), RECT{0, 0, kWidth, kHeight}); }
};

void FullRepaintOfTheGameWindow(benchmark::State& state) {
    GameWindow window;
    if (!window.manager.GetRoot()) {
        state.SkipWithError("the game layout did not build");
        return;
    }
    for (auto _ : state) {
        window.Paint();
        benchmark::DoNotOptimize(window.frame.View().pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullRepaintOfTheGameWindow)->Unit(benchmark::kMicrosecond);

void CopyOfTheSameFrame(benchmark::State& state) {
    std::vector<uint32_t> source(static_cast<size_t>(kWidth) * kHeight, 0xFF102040u);
    std::vector<uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyOfTheSameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
