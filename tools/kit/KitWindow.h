#pragma once

#include <string_view>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/window/PaintManagerCore.h"
#include "tools/kit/LayoutSource.h"

// A launcher window as the kit builds it, without a native window: the layout built as the
// launcher builds it, in a manager whose images come from the skin and whose text is drawn
// with the kit's TrueType fonts (so labels measure and draw as close to GDI as the kit gets).
class KitWindow {
public:
    // Fails with a KitFailure (exit 1) naming the layout and the reader's reason when the
    // launcher could not build it.
    explicit KitWindow(const LayoutSource& layout);
    KitWindow(const KitWindow&) = delete;
    KitWindow& operator=(const KitWindow&) = delete;

    CPaintManagerCore& Manager() { return m_manager; }

    // Gives the window a client area of this size and lays its tree out.
    void LayOut(SIZE client);
    SIZE ClientSize() const { return m_manager.GetClientSize(); }

    // The control of that exact name; a KitFailure (exit 2) naming `option` when there is
    // none.
    CControlUI& Control(std::string_view name, std::string_view option);

    // Paints the whole client area, laid out as it stands, into a surface that starts fully
    // transparent, as the launcher's layered bitmap does.
    OwnedSurface Paint();

private:
    CPaintManagerCore m_manager;
};
