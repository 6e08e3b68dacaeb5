/*
 * Supplies the vertical case of the shared stacking rule: the layout's area and children go
 * straight to StackChildren with the vertical axis.
 */
#include "toolkit/core/controls/VerticalLayoutUI.h"

#include "toolkit/core/controls/StackLayout.h"

const char16_t* CVerticalLayoutUI::GetClass() const {
    return u"VerticalLayoutUI";
}

void CVerticalLayoutUI::ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                                    std::vector<RECT>& rects) const {
    StackChildren(area, flowChildren, StackAxis::Vertical, rects);
}
