/*
 * Routes a click notification to OnClick and reports other types as unhandled.
 */
#include "toolkit/core/window/NotifyPump.h"

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    if (msg.sType == kNotifyClick) {
        OnClick(msg);
        return true;
    }
    return false;
}
