#pragma once

#include "toolkit/core/controls/ContainerUI.h"

// Stacks its visible non-floating children top to bottom (see StackLayout.h for the rule).
class CVerticalLayoutUI : public CContainerUI {
public:
    const char16_t* GetClass() const override;

protected:
    void ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                     std::vector<RECT>& rects) const override;
};
