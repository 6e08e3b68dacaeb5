#pragma once

#include "toolkit/core/controls/ControlUI.h"

// A control of the layout vocabulary that our skins do not use (an edit box, a list, a
// slider...). It keeps its element's place in the tree and takes part in layout, painting
// and hit testing under its own class name, with the behaviour of Base: a plain control or
// container, or the label or button it is a kind of.
template <typename Base>
class CPlainControlUI final : public Base {
public:
    explicit CPlainControlUI(const char16_t* className) : m_className(className) {}

    const char16_t* GetClass() const override { return m_className; }

private:
    const char16_t* m_className;  // a literal
};
