/*
 * Changes the controls of an already built window to match its configuration or its page. The
 * login part turns configured rectangles into fixed positions and sizes, while the game part shows
 * the browser, registers the logo and fills in the title. Controls are looked up by name and a
 * missing one is skipped, so a layout may leave them out.
 */
#include "LauncherWindowSetup.h"

#include <utility>

namespace {

constexpr uint32_t kOpaqueAlpha = 0xFF;

// Stops at the first pixel whose top byte is below 0xFF; a bitmap without pixels counts as opaque.
bool HasTransparentPixels(const ImageBitmap& bitmap) {
    const uint32_t* pixels = bitmap.Bits();
    // Both sides are widened before the multiplication, so the product is not formed in int.
    const std::size_t count =
        static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    for (std::size_t i = 0; i < count; ++i) {
        if ((pixels[i] >> 24) != kOpaqueAlpha) return true;
    }
    return false;
}

}  // namespace

bool PlaceButton(CControlUI* control, int x, int y, int width, int height) {
    if (!control) return false;
    if (!control->IsFloat()) control->SetFloat(true);
    control->SetFixedXY(x, y);
    control->SetFixedWidth(width);
    control->SetFixedHeight(height);
    return true;
}

void SetUpLoginWindow(CPaintManagerCore& manager, const CMicroClientConfig& config) {
    manager.SetCaptionRect(RECT{0, 0, 0, config.GetLoginFrameSize().cx});
    // For example, left 700, top 10, right 730, bottom 30 gives a 30 by 20 button at (700, 10).
    const RECT& mini = config.GetMiniRect();
    PlaceButton(manager.FindControl(u"minbtn"), mini.left, mini.top, mini.right - mini.left,
                mini.bottom - mini.top);
    const RECT& close = config.GetCloseRect();
    PlaceButton(manager.FindControl(u"closebtn"), close.left, close.top, close.right - close.left,
                close.bottom - close.top);
}

void SetUpGameWindow(CPaintManagerCore& manager, ImageBitmap logo, std::u16string_view title) {
    if (CControlUI* browser = manager.FindControl(u"WebBrowser")) {
        if (!browser->IsVisible()) browser->SetVisible(true);
    }
    // Size and alpha are read before the AddImage call, because that call moves `logo` away.
    const int width = logo.Width();
    const int height = logo.Height();
    const bool alpha = HasTransparentPixels(logo);
    // A refused image leaves the logo as the layout draws it, as in the launcher.
    if (manager.AddImage(kLogoImageName, std::move(logo), width, height, alpha)) {
        if (CControlUI* logoControl = manager.FindControl(u"logo")) logoControl->SetBkImage(kLogoImageName);
    }
    // The launcher sets the title only when the page has one, and the label starts empty.
    if (!title.empty()) {
        if (CControlUI* label = manager.FindControl(u"titelLabel")) label->SetText(title);
    }
}
