// microclient-kit skin render LAYOUT --size WxH -o OUT.png: the client area of a layout as
// its window paints it, optionally with one button under the pointer or held down.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/ClientSizeArgument.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitWindow.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/PngFile.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/ProjectTree.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WindowShape.h"

namespace {

struct RenderOptions {
    std::string layout;
    std::string size;
    std::string output;
    std::optional<std::string> skin;
    std::string codePage;
    std::optional<std::string> hot;
    std::optional<std::string> pushed;
};

// The middle of the named button, where the pointer goes; the button must be what the window
// finds there, so that the input reaches it as a player's would.
POINT PointerOver(KitWindow& window, const std::string& name, const char* option) {
    CControlUI& control = window.Control(name, option);
    const std::string what = std::string(option) + " " + PrintableText(name);
    if (!dynamic_cast<CButtonUI*>(&control)) {
        throw KitFailure{kExitBadInput, what + ": it is a " + std::string(Utf16ToUtf8(control.GetClass())) +
                                            ", not a button: only buttons have hot and pushed images"};
    }
    const RECT& rect = control.GetPos();
    const POINT middle{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
    if (window.Manager().FindControlAt(middle) != &control) {
        throw KitFailure{kExitBadInput,
                         what +
                             ": the pointer cannot reach it at this size (it is hidden, has no "
                             "area inside the window, or another control covers it)"};
    }
    return middle;
}

void RunSkinRender(const RenderOptions& options) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);
    const SIZE client = ParseClientSize(options.size, 1);
    if (options.hot && options.pushed && *options.hot != *options.pushed) {
        throw KitFailure{kExitBadInput,
                         "--hot " + PrintableText(*options.hot) + " and --pushed " +
                             PrintableText(*options.pushed) +
                             ": the pointer cannot be over one button while it holds another down"};
    }
    KitWindow window(ChooseLayout(options.layout, options.skin, codePage));
    window.LayOut(client);

    // A held button is one the pointer went to first, as with a real mouse.
    if (options.pushed) {
        const POINT point = PointerOver(window, *options.pushed, "--pushed");
        window.Manager().HandleMouseMove(point);
        window.Manager().HandleButtonDown(point);
    } else if (options.hot) {
        window.Manager().HandleMouseMove(PointerOver(window, *options.hot, "--hot"));
    }

    OwnedSurface surface = window.Paint();
    if (!window.Manager().IsBackgroundTransparent()) ShowOverOpaqueBlack(surface.View());
    WritePngFile(Utf8Path(options.output), surface.View());
}

void SetupSkinRender(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "render", "Draw a layout's client area at a given size into a PNG, as its window paints it");
    auto options = std::make_shared<RenderOptions>();
    command
        ->add_option("LAYOUT", options->layout, "an entry of the skin (login.xml) or a path to a layout file")
        ->required();
    command->add_option("--size", options->size, "the client area, WIDTHxHEIGHT in pixels (1080x623)")
        ->required();
    command->add_option("-o,--output", options->output, "the PNG to write (replaced as a whole)")
        ->required()
        ->check(NonEmptyPath());
    command->add_option("--skin", options->skin,
                        std::string(kSkinOptionHelp) +
                            "; a layout file takes its images from its own folder "
                            "unless --skin is given");
    AddCodePageOption(*command, options->codePage);
    command->add_option("--hot", options->hot, "draw this button with the pointer over it");
    command->add_option("--pushed", options->pushed, "draw this button held down");
    command->footer(
        "Writes an 8-bit RGBA PNG with straight alpha. A window with a transparent background (bktrans) "
        "keeps\n"
        "each pixel's alpha, its shape on screen; any other window is drawn over opaque black, as the "
        "launcher\n"
        "paints it. A browser control is left empty: the launcher lays the browser's own window over it.\n"
        "Text is drawn with the kit's fonts. An image the skin lacks is not drawn, as in the launcher.\n"
        "Exit codes: 0 written; 1 the launcher could not build the layout; 2 bad arguments or unreadable\n"
        "files. Nothing is written unless the whole picture is.");
    command->callback([options] { RunSkinRender(*options); });
}

// Hands the setup function over during static initialisation, before main parses any arguments;
// nothing else in the program names it.
const KitCommandRegistration registration(SetupSkinRender);

}  // namespace
