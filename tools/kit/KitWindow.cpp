#include "tools/kit/KitWindow.h"

#include <memory>
#include <string>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitFonts.h"
#include "tools/kit/LayoutBuild.h"
#include "tools/kit/PrintableText.h"

namespace {

ImageByteSource ImagesOf(const LayoutSource& layout) {
    if (layout.images) return layout.images->ImageSource();
    return [](std::u16string_view, EntryBytes&) { return false; };
}

}  // namespace

KitWindow::KitWindow(const LayoutSource& layout) : m_manager(ImagesOf(layout)) {
    m_manager.SetTextRenderer(MakeKitTextRenderer());
    LayoutBuild build(Utf8ToUtf16(layout.name), layout.read, m_manager);
    if (!build.Ok()) {
        throw KitFailure{kExitRejected, "the launcher cannot build layout '" + PrintableText(layout.name) +
                                            "': " + build.Reason() + " at: " + build.Location()};
    }
    m_manager.AttachDialog(build.TakeRoot());
}

void KitWindow::LayOut(SIZE client) {
    m_manager.SetClientSize(client);
    m_manager.LayoutIfNeeded();
}

CControlUI& KitWindow::Control(std::string_view name, std::string_view option) {
    CControlUI* control = m_manager.FindControl(Utf8ToUtf16(name));
    if (!control) {
        throw KitFailure{kExitBadInput,
                         std::string(option) + " " + PrintableText(name) +
                             ": the layout has no control of that name (names are compared exactly)"};
    }
    return *control;
}

OwnedSurface KitWindow::Paint() {
    const SIZE client = m_manager.GetClientSize();
    OwnedSurface surface(client.cx, client.cy);
    m_manager.Paint(surface.View(), RECT{0, 0, client.cx, client.cy});
    return surface;
}
