// What painting the launcher's two windows costs next to one plain copy of their frames.
// The game window repaints its whole client area whenever it is resized or maximized, so
// that is the cost a player feels; a button going hot repaints only the button. The login
// window is layered: every repaint hands the whole frame over, painted afresh from a cleared
// frame as the launcher paints it. A memcpy of the same frame is the floor nothing can beat,
// so each paint runs side by side with its copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ClientConfig.h"
#include "launcher/GameWindowSetup.h"
#include "launcher/LauncherNames.h"
#include "launcher/LoginWindowSetup.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/TrueTypeTextRenderer.h"
#include "toolkit/core/text/Utf8.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// The game window maximized on a full-HD screen.
constexpr SIZE kGameClient{1920, 1080};

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path SourceFile(const char* folder, const char* name) {
    return std::filesystem::path(MC_SOURCE_DIR) / folder / name;
}

// The project's skin folder stands in for the skin package.
bool ReadSkinImage(std::u16string_view name, EntryBytes& bytes) {
    bytes = CopyToEntryBytes(ReadFile(std::filesystem::path(MC_SOURCE_DIR) / "skin" / Utf16ToUtf8(name)));
    return !bytes.empty();
}

// A window's manager that remembers what its controls invalidated since the last paint, as
// Windows gathers the update region that WM_PAINT then repaints.
class RecordingManager : public CPaintManagerCore {
public:
    RecordingManager() : CPaintManagerCore(&ReadSkinImage) {}

    RECT TakeInvalidated() {
        const RECT taken = m_invalidated;
        m_invalidated = RECT{0, 0, 0, 0};
        return taken;
    }

protected:
    void OnInvalidate(const RECT& rect) override {
        if (!HasArea(rect)) return;
        if (!HasArea(m_invalidated)) {
            m_invalidated = rect;
            return;
        }
        m_invalidated =
            RECT{std::min(m_invalidated.left, rect.left), std::min(m_invalidated.top, rect.top),
                 std::max(m_invalidated.right, rect.right), std::max(m_invalidated.bottom, rect.bottom)};
    }

private:
    RECT m_invalidated{0, 0, 0, 0};
};

// A window built from its layout and painted once: layout and image decoding are not part
// of a repaint.
struct Window {
    RecordingManager manager;
    OwnedSurface frame;

    explicit Window(const char* layoutName) {
        manager.SetTextRenderer(std::make_unique<TrueTypeTextRenderer>());
        const std::vector<uint8_t> layout = ReadFile(SourceFile("skin", layoutName));
        CMarkup markup;
        markup.LoadFromMem(layout.data(), layout.size(), kMarkupEncodingUtf8);
        manager.AttachDialog(CDialogBuilder::Build(markup, nullptr, &manager));
    }
    void Show(SIZE client) {
        manager.SetClientSize(client);
        frame.Resize(client.cx, client.cy);
        Paint();
        manager.TakeInvalidated();
    }
    void Paint() { Paint(RECT{0, 0, frame.View().width, frame.View().height}); }
    void Paint(const RECT& area) {
        if (clearsTo) {
            manager.PaintCleared(frame.View(), area, *clearsTo);
        } else {
            manager.Paint(frame.View(), area);
        }
    }

    // What the window clears its area to before painting it, as the launcher does; none: the
    // paint goes over the frame as the last one left it.
    std::optional<uint32_t> clearsTo;
};

struct GameWindow : Window {
    GameWindow() : Window(Utf16ToUtf8(kGameLayoutFile).c_str()) {
        ShowPageTitle(manager, u"Valdrenne — Realm of Embers");
        Show(kGameClient);
    }
};

// The settings the launcher ships with.
CMicroClientConfig ShippedSettings() {
    const std::vector<uint8_t> settings = ReadFile(SourceFile("res", "settings.xml"));
    CMarkup reader;
    CMicroClientConfig config;
    if (LoadConfigBytes(reader, settings.data(), settings.size())) ParseConfig(reader, config);
    return config;
}

// The login window as its own start-up code leaves it: at the settings' frame size, with
// its two round buttons where the settings place them.
struct LoginWindow : Window {
    LoginWindow() : Window(Utf16ToUtf8(kLoginLayoutFile).c_str()) {
        // A layered frame is cleared to transparent before every paint.
        clearsTo = 0;
        const CMicroClientConfig config = ShippedSettings();
        SetUpLoginWindow(manager, config);
        Show(config.GetLoginFrameSize());
    }
};

void Repaint(benchmark::State& state, Window& window, const char* what) {
    if (!window.manager.GetRoot() || window.frame.View().IsEmpty()) {
        state.SkipWithError(what);
        return;
    }
    for (auto _ : state) {
        window.Paint();
        benchmark::DoNotOptimize(window.frame.View().pixels);
        benchmark::ClobberMemory();
    }
}

// One memcpy of a frame the size of the window's.
void CopyFrame(benchmark::State& state, SIZE client) {
    std::vector<uint32_t> source(static_cast<size_t>(client.cx) * static_cast<size_t>(client.cy),
                                 0xFF102040u);
    std::vector<uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

void FullRepaintOfTheGameWindow(benchmark::State& state) {
    GameWindow window;
    Repaint(state, window, "the game layout did not build");
}
BENCHMARK(FullRepaintOfTheGameWindow)->Unit(benchmark::kMicrosecond);

void CopyOfTheGameFrame(benchmark::State& state) {
    CopyFrame(state, kGameClient);
}
BENCHMARK(CopyOfTheGameFrame)->Unit(benchmark::kMicrosecond);

// The pointer moves onto the close button and off it again, in turns: each time the button
// invalidates its rectangle and just that area is repainted.
void HotButtonRepaintOfTheGameWindow(benchmark::State& state) {
    GameWindow window;
    const auto* button = dynamic_cast<const CButtonUI*>(window.manager.FindControl(kCloseButtonName));
    if (!button || !HasArea(button->GetPos())) {
        state.SkipWithError("the game window has no close button");
        return;
    }
    const RECT place = button->GetPos();
    const POINT onButton{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
    const POINT offButton{onButton.x, place.bottom + 1};
    // Just the button is repainted, or this measures something else.
    window.manager.HandleMouseMove(onButton);
    const RECT first = window.manager.TakeInvalidated();
    const bool justTheButton = first.left == place.left && first.top == place.top &&
                               first.right == place.right && first.bottom == place.bottom;
    if (!button->IsHot() || !justTheButton) {
        state.SkipWithError("the close button did not go hot by itself");
        return;
    }
    window.manager.HandleMouseMove(offButton);
    window.Paint(window.manager.TakeInvalidated());
    bool hot = false;
    for (auto _ : state) {
        hot = !hot;
        window.manager.HandleMouseMove(hot ? onButton : offButton);
        window.Paint(window.manager.TakeInvalidated());
        benchmark::DoNotOptimize(window.frame.View().pixels);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(HotButtonRepaintOfTheGameWindow)->Unit(benchmark::kMicrosecond);

void FullRepaintOfTheLoginWindow(benchmark::State& state) {
    LoginWindow window;
    Repaint(state, window, "the login layout did not build");
}
BENCHMARK(FullRepaintOfTheLoginWindow)->Unit(benchmark::kMicrosecond);

void CopyOfTheLoginFrame(benchmark::State& state) {
    CopyFrame(state, ShippedSettings().GetLoginFrameSize());
}
BENCHMARK(CopyOfTheLoginFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

// The machine is shared and noisy: unless told otherwise, every benchmark runs a number of
// times, interleaved with the others, so a paint and its reference see the same
// disturbances and their medians compare.
int main(int argc, char** argv) {
    std::vector<char*> arguments{argv[0]};
    char repetitions[] = "--benchmark_repetitions=12";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(repetitions);
    arguments.push_back(interleaving);
    // The caller's own flags come later and so win.
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
