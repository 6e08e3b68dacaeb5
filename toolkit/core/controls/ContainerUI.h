#pragma once

#include <memory>
#include <span>
#include <vector>

#include "toolkit/core/controls/ControlUI.h"

// A control that owns child controls. Each visible non-floating child receives the
// container's whole rectangle; floating children are placed by their fixed position and
// size in every kind of container.
class CContainerUI : public CControlUI {
public:
    CContainerUI() = default;
    // Takes the subtree down without recursing, however deep it is.
    ~CContainerUI() override;

    const char16_t* GetClass() const override;
    CContainerUI* AsContainer() override { return this; }

    // Takes the control as the last child; refuses (false) a null control.
    bool Add(std::unique_ptr<CControlUI> control);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // The child at index, or null out of range.
    CControlUI* GetItemAt(int index) const;

    struct ChildPlacement {
        CControlUI* child;
        RECT rect;
    };
    // Where each visible child goes inside the container's current rectangle, in document
    // order. Hidden children are left out: they take no room and keep their old place.
    void ArrangeChildren(std::vector<ChildPlacement>& placements) const;

    // A floating child's rectangle inside parent: x >= 0 puts its left edge x right of the
    // parent's left edge, x < 0 its right edge at the parent's right edge + x (y likewise);
    // its size is its fixed size, unbounded by its minimum and maximum.
    static RECT PlaceFloatingChild(const RECT& parent, const CControlUI& child);

protected:
    // Rectangles for the visible non-floating children (in order) inside area; rects has
    // one entry per child on return.
    virtual void ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                             std::vector<RECT>& rects) const;

private:
    std::vector<std::unique_ptr<CControlUI>> m_items;
};
