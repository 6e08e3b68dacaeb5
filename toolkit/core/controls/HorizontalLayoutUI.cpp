/*
 * Hands its flow children to StackChildren along the horizontal axis; floating and hidden children
 * are already sorted out by the base class.
 */
#include "toolkit/core/controls/HorizontalLayoutUI.h"

#include "toolkit/core/controls/StackLayout.h"

const char16_t* CHorizontalLayoutUI::GetClass() const {
    return u"HorizontalLayoutUI";
}

void CHorizontalLayoutUI::ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                                      std::vector<RECT>& rects) const {
    StackChildren(area, flowChildren, StackAxis::Horizontal, rects);
}
