#pragma once

#include "toolkit/core/controls/ContainerUI.h"

// Stacks its visible non-floating children left to right (see StackLayout.h for the rule).
class CHorizontalLayoutUI : public CContainerUI {
public:
    const char16_t* GetClass() const override;

protected:
    void ArrangeFlow(const RECT& area, std::span<CControlUI* const> flowChildren,
                     std::vector<RECT>& rects) const override;
};
