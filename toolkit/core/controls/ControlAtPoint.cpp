#include "toolkit/core/controls/ControlAtPoint.h"

#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/CoordinateMath.h"

namespace {

bool IsUnderPoint(const CControlUI& control, POINT point) {
    return control.IsVisible() && RectContains(control.GetPos(), point);
}

}  // namespace

CControlUI* FindControlAtPoint(CControlUI* root, POINT point) {
    if (!root || !IsUnderPoint(*root, point)) return nullptr;
    // Down one level at a time into the last child under the point: whatever lies in an
    // earlier sibling is painted beneath it.
    CControlUI* found = root;
    for (;;) {
        const CContainerUI* container = found->AsContainer();
        if (!container) return found;
        CControlUI* topChild = nullptr;
        for (int i = container->GetCount() - 1; i >= 0 && !topChild; --i) {
            CControlUI* child = container->GetItemAt(i);
            if (IsUnderPoint(*child, point)) topChild = child;
        }
        if (!topChild) return found;
        found = topChild;
    }
}
