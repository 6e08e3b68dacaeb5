/*
 * Applies the configured geometry to the login window's layout: first the caption band, then the
 * minimize and close buttons. Each button is found by name, and its configured rectangle is turned
 * into a position and a size.
 */
#include "launcher/LoginWindowSetup.h"

#include "launcher/LauncherNames.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

void PlaceFromRect(CControlUI* control, const RECT& place) {
    // The rectangle holds edges, not a size: left 10, top 20, right 40, bottom 45 gives a button
    // 30 by 25 at (10, 20).
    PlaceButton(control, place.left, place.top, place.right - place.left, place.bottom - place.top);
}

}  // namespace

bool PlaceButton(CControlUI* control, int x, int y, int width, int height) {
    // A layout without the button ends here; PlaceFromRect ignores the result, so the other button
    // is still placed.
    if (!control) return false;
    // A floating control's size is its fixed size: the layout's pos, width, height and
    // maximum sizes of the button no longer count.
    if (!control->IsFloat()) control->SetFloat(true);
    control->SetFixedXY(x, y);
    control->SetFixedWidth(width);
    control->SetFixedHeight(height);
    return true;
}

void SetLoginCaptionBand(CPaintManagerCore& manager, const CMicroClientConfig& config) {
    manager.SetCaptionRect(RECT{0, 0, 0, config.GetLoginFrameSize().cx});
}

void PlaceLoginButtons(CPaintManagerCore& manager, const CMicroClientConfig& config) {
    PlaceFromRect(manager.FindControl(kMinimizeButtonName), config.GetMiniRect());
    PlaceFromRect(manager.FindControl(kCloseButtonName), config.GetCloseRect());
}

void SetUpLoginWindow(CPaintManagerCore& manager, const CMicroClientConfig& config) {
    SetLoginCaptionBand(manager, config);
    PlaceLoginButtons(manager, config);
}
