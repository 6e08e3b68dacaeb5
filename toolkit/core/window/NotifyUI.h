#pragma once

#include <cstdint>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/text/DuiString.h"

class CControlUI;

// The notification a button sends when it is clicked.
inline constexpr char16_t kNotifyClick[] = u"click";

// A control event reported to the window's code.
struct TNotifyUI {
    CDuiString sType;  // "click", ...
    CControlUI* pSender = nullptr;
    POINT ptMouse{0, 0};
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Receives the notifications of a window's controls.
class INotifyUI {
public:
    virtual void Notify(TNotifyUI& msg) = 0;

protected:
    ~INotifyUI() = default;
};
