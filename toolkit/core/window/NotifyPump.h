#pragma once

#include "toolkit/core/window/NotifyUI.h"

// Turns notifications into calls of the window's handlers. Our windows only ever map one
// notification, "click" from any control, to OnClick.
class CNotifyPump {
public:
    virtual ~CNotifyPump() = default;

    // Calls the handler the notification's type maps to; false when none does.
    bool LoopDispatch(TNotifyUI& msg);

protected:
    virtual void OnClick(TNotifyUI& msg) { (void)msg; }
};
