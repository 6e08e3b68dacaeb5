/*
 * Owns child controls and works out their rectangles. ArrangeChildren sends floating children to
 * PlaceFloatingChild and the rest to the virtual ArrangeFlow, which a subclass overrides to change
 * the layout. It only reports the placements; CControlUI::SetPos stores them and goes on into the
 * children.
 */
#include "toolkit/core/controls/ContainerUI.h"

#include "toolkit/core/controls/CoordinateMath.h"
#include "toolkit/core/window/PaintManagerCore.h"

CContainerUI::~CContainerUI() {
    // Children are detached from their containers before they are destroyed, so no
    // destructor ever runs another container's teardown inside itself.
    std::vector<std::unique_ptr<CControlUI>> pending = std::move(m_items);
    while (!pending.empty()) {
        std::unique_ptr<CControlUI> control = std::move(pending.back());
        pending.pop_back();
        if (CContainerUI* container = control->AsContainer()) {
            for (auto& item : container->m_items) pending.push_back(std::move(item));
            // The moved-from entries are null. Left in place, they would be called through when
            // this container's own destructor walks its list.
            container->m_items.clear();
        }
    }
}

const char16_t* CContainerUI::GetClass() const {
    return u"ContainerUI";
}

bool CContainerUI::Add(std::unique_ptr<CControlUI> control) {
    if (!control) return false;
    CControlUI& added = *control;
    m_items.push_back(std::move(control));
    // InitControls binds the whole subtree; without a manager only the added control's parent link
    // is set.
    if (CPaintManagerCore* manager = GetManager()) {
        manager->InitControls(added, this);
    } else {
        added.SetManager(nullptr, this);
    }
    NeedUpdate();
    return true;
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[static_cast<size_t>(index)].get();
}

// In a parent spanning 0 to 200, x = -10 and width 50 give left = 200 - 10 - 50 = 140 and right =
// 190.
RECT CContainerUI::PlaceFloatingChild(const RECT& parent, const CControlUI& child) {
    const POINT fixed = child.GetFixedXY();
    const int64_t width = child.GetFixedWidth();
    const int64_t height = child.GetFixedHeight();
    const int64_t left =
        fixed.x >= 0 ? int64_t{parent.left} + fixed.x : int64_t{parent.right} + fixed.x - width;
    const int64_t top =
        fixed.y >= 0 ? int64_t{parent.top} + fixed.y : int64_t{parent.bottom} + fixed.y - height;
    return MakeRect(left, top, left + width, top + height);
}

void CContainerUI::ArrangeChildren(std::vector<ChildPlacement>& placements) const {
    const RECT& area = GetPos();
    std::vector<CControlUI*> flowChildren;
    for (const auto& item : m_items) {
        if (item->IsVisible() && !item->IsFloat()) flowChildren.push_back(item.get());
    }
    std::vector<RECT> flowRects;
    ArrangeFlow(area, flowChildren, flowRects);

    size_t nextFlow = 0;
    for (const auto& item : m_items) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            placements.push_back({item.get(), PlaceFloatingChild(area, *item)});
        } else {
            // Both loops must skip the same children: with A flowing, B floating, C hidden and D
            // flowing, A takes flowRects[0] and D flowRects[1].
            placements.push_back({item.get(), flowRects[nextFlow++]});
        }
    }
}

void CContainerUI::ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                               std::vector<RECT>& rects) const {
    // The children overlap completely, so a later one is painted over an earlier one.
    rects.assign(flowChildren.size(), area);
}
