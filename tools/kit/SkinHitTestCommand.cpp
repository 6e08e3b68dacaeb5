// microclient-kit skin hittest LAYOUT --size WxH X Y: what the window answers WM_NCHITTEST at
// a point of its client area: drag, resize from an edge or corner, or the client's own.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/core/window/HitTest.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/ClientSizeArgument.h"
#include "tools/kit/DecimalArgument.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitWindow.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/ProjectTree.h"
#include "tools/kit/SkinCommandGroup.h"

namespace {

struct HitTestOptions {
    std::string layout;
    std::string size;
    // As written: the command line parser would take "" for 0 and "0x10" for 16.
    std::string x;
    std::string y;
    bool maximized = false;
    std::optional<std::string> skin;
    std::string codePage;
};

// The Windows names of the answers.
const char* HitTestName(HitTestCode code) {
    // There is no default case, so a compiler that checks switches over enums can point out an
    // enumerator added later without a name here.
    switch (code) {
        case HitTestCode::Client:
            return "HTCLIENT";
        case HitTestCode::Caption:
            return "HTCAPTION";
        case HitTestCode::Left:
            return "HTLEFT";
        case HitTestCode::Right:
            return "HTRIGHT";
        case HitTestCode::Top:
            return "HTTOP";
        case HitTestCode::TopLeft:
            return "HTTOPLEFT";
        case HitTestCode::TopRight:
            return "HTTOPRIGHT";
        case HitTestCode::Bottom:
            return "HTBOTTOM";
        case HitTestCode::BottomLeft:
            return "HTBOTTOMLEFT";
        case HitTestCode::BottomRight:
            return "HTBOTTOMRIGHT";
    }
    // Reached only by a value that matches none of the cases; it is then reported like the client
    // area.
    return "HTCLIENT";
}

void RunSkinHitTest(const HitTestOptions& options) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);
    const SIZE client = ParseClientSize(options.size, 0);
    const POINT point{ParseDecimalArgument(options.x, "X"), ParseDecimalArgument(options.y, "Y")};
    KitWindow window(ChooseLayout(options.layout, options.skin, codePage));
    window.LayOut(client);
    const HitTestCode code = window.Manager().HitTest(point, client, options.maximized);
    std::printf("%s\n", HitTestName(code));
}

void SetupSkinHitTest(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "hittest",
        "Say what the window's hit test answers at a point of its client area (HTCAPTION, HTLEFT, ...)");
    auto options = std::make_shared<HitTestOptions>();
    command
        ->add_option("LAYOUT", options->layout, "an entry of the skin (login.xml) or a path to a layout file")
        ->required();
    command->add_option("X", options->x, "the point's x in client coordinates, in decimal")->required();
    command->add_option("Y", options->y, "the point's y in client coordinates, in decimal")->required();
    command->add_option("--size", options->size, "the client area, WIDTHxHEIGHT in pixels (637x523)")
        ->required();
    command->add_flag("--maximized", options->maximized, "the window is maximized: no resize borders");
    command->add_option("--skin", options->skin, kSkinOptionHelp);
    AddCodePageOption(*command, options->codePage);
    command->footer(
        "Prints one of HTCLIENT, HTCAPTION, HTLEFT, HTRIGHT, HTTOP, HTTOPLEFT, HTTOPRIGHT, HTBOTTOM,\n"
        "HTBOTTOMLEFT, HTBOTTOMRIGHT. The layout's own caption band and size box decide (the launcher's "
        "login\n"
        "window sets its caption band in code, which this does not). Write a negative coordinate after "
        "\"--\":\n"
        "skin hittest playGameWindow.xml --size 637x523 -- -1 5.\n"
        "Exit codes: 0 answered; 1 the launcher could not build the layout; 2 bad arguments or unreadable "
        "files.");
    command->callback([options] { RunSkinHitTest(*options); });
}

// Nothing else here refers to SetupSkinHitTest: constructing this object during static
// initialisation is what passes it on. The unnamed namespace lets other command files use the same
// variable name.
const KitCommandRegistration registration(SetupSkinHitTest);

}  // namespace
