// microclient-kit skin layout LAYOUT --size WxH: where every control of a layout lands in a
// client area of that size, and the window settings the layout gives, as JSON.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/ClientSizeArgument.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitWindow.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/ProjectTree.h"
#include "tools/kit/SkinCommandGroup.h"

namespace {

using Json = nlohmann::ordered_json;

struct LayoutOptions {
    std::string layout;
    std::string size;
    std::optional<std::string> skin;
    std::string codePage;
};

// Edges, not a width and height: a control at 10, 20 that is 30 wide and 40 high gives [10, 20,
// 40, 60].
Json RectJson(const RECT& rect) {
    return Json::array({rect.left, rect.top, rect.right, rect.bottom});
}

Json SizeJson(const SIZE& size) {
    return Json::array({size.cx, size.cy});
}

// The keys print in the order they are assigned, because Json is the ordered variant; reordering
// these lines changes the output.
Json WindowJson(const CPaintManagerCore& manager) {
    Json window;
    window["size"] = SizeJson(manager.GetInitSize());
    window["caption"] = RectJson(manager.GetCaptionRect());
    window["sizebox"] = RectJson(manager.GetSizeBox());
    window["roundcorner"] = SizeJson(manager.GetRoundCorner());
    window["bktrans"] = manager.IsBackgroundTransparent();
    return window;
}

// The rectangle is whatever the last layout pass left in the control, so LayOut must have run
// before. Depth comes from the caller's walk.
Json ControlJson(const CControlUI& control, int depth) {
    Json entry;
    entry["name"] = Utf16ToUtf8(control.GetName().View());
    entry["class"] = Utf16ToUtf8(control.GetClass());
    entry["rect"] = RectJson(control.GetPos());
    entry["visible"] = control.IsVisible();
    entry["float"] = control.IsFloat();
    entry["depth"] = depth;
    return entry;
}

// Every control in document order, without recursion.
std::vector<Json> ControlsJson(const CControlUI& root) {
    // Borrows the control from the window's tree, which must stay alive and unchanged during the
    // walk.
    struct Pending {
        const CControlUI* control;
        int depth;
    };
    std::vector<Json> controls;
    std::vector<Pending> pending{{&root, 0}};
    while (!pending.empty()) {
        // Copied before the pop, since a reference to the last element would dangle after it.
        const Pending next = pending.back();
        pending.pop_back();
        controls.push_back(ControlJson(*next.control, next.depth));
        if (const CContainerUI* container = next.control->AsContainer()) {
            // Children go on the stack last to first, so the first one is popped next and its
            // whole subtree comes before its sibling. For a root with children A and B, where A
            // holds A1, the output is root, A, A1, B with depths 0, 1, 2, 1.
            for (int i = container->GetCount() - 1; i >= 0; --i)
                pending.push_back({container->GetItemAt(i), next.depth + 1});
        }
    }
    return controls;
}

void RunSkinLayout(const LayoutOptions& options) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);
    const SIZE client = ParseClientSize(options.size, 0);
    KitWindow window(ChooseLayout(options.layout, options.skin, codePage));
    window.LayOut(client);

    // One control to a line: the list stays readable and diffs well.
    std::string text = "{\"window\": " + WindowJson(window.Manager()).dump() + ",\n \"controls\": [";
    const std::vector<Json> controls = ControlsJson(*window.Manager().GetRoot());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        text += (i == 0 ? "\n  " : ",\n  ") + controls[i].dump();
    }
    text += "\n ]}\n";
    // Control names come from the layout: the dump escapes C0 controls, not DEL or C1.
    std::fputs(PrintableJson(text).c_str(), stdout);
}

void SetupSkinLayout(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "layout",
        "Lay a layout out in a client area of a given size and print every control's place as JSON");
    auto options = std::make_shared<LayoutOptions>();
    command
        ->add_option("LAYOUT", options->layout, "an entry of the skin (login.xml) or a path to a layout file")
        ->required();
    command->add_option("--size", options->size, "the client area, WIDTHxHEIGHT in pixels (1286x768)")
        ->required();
    command->add_option("--skin", options->skin, kSkinOptionHelp);
    AddCodePageOption(*command, options->codePage);
    command->footer(
        "Prints {\"window\": {\"size\", \"caption\", \"sizebox\", \"roundcorner\", \"bktrans\"}, "
        "\"controls\": [...]}:\n"
        "the window settings as the layout gives them (size is the layout's own window size, 0,0 without "
        "one),\n"
        "then every control in document order with its name, class, rect [left, top, right, bottom] in "
        "client\n"
        "coordinates, visible, float and depth (0 for the root control). A hidden control is never placed.\n"
        "Labels measure their text with the kit's fonts (DejaVu Sans, WenQuanYi Micro Hei) where the "
        "launcher\n"
        "uses GDI's.\n"
        "Exit codes: 0 laid out; 1 the launcher could not build the layout; 2 bad arguments or unreadable "
        "files.");
    command->callback([options] { RunSkinLayout(*options); });
}

// Passes the setup function on during static initialisation, before main runs, so the command
// needs no call by name from elsewhere.
const KitCommandRegistration registration(SetupSkinLayout);

}  // namespace
