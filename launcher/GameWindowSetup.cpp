/*
 * Prepares the game window's layout through the paint manager: the browser is made visible, the
 * logo is registered and drawn, then the title is set. Controls are looked up by name and a
 * missing one is skipped, so no step depends on another's success. The logo bitmap is handed on by
 * move, so its pixels are inspected before it is passed along.
 */
#include "launcher/GameWindowSetup.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "launcher/LauncherNames.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

constexpr uint32_t kOpaqueAlpha = 0xFF;

}  // namespace

CWebBrowserUI* FindGameBrowser(const CPaintManagerCore& manager) {
    return dynamic_cast<CWebBrowserUI*>(manager.FindControl(kBrowserControlName));
}

void ShowGameBrowser(CWebBrowserUI* browser) {
    if (browser && !browser->IsVisible()) browser->SetVisible(true);
}

void RegisterGameLogo(CPaintManagerCore& manager, ImageBitmap logo, bool blend) {
    // Both sizes are read before the bitmap is moved into AddImage, after which it could no longer
    // be relied on for them.
    const int width = logo.Width();
    const int height = logo.Height();
    if (!manager.AddImage(kLogoImageName, std::move(logo), width, height, blend)) return;
    if (CControlUI* control = manager.FindControl(kLogoControlName)) control->SetBkImage(kLogoImageName);
}

void ShowPageTitle(CPaintManagerCore& manager, std::u16string_view title) {
    if (title.empty()) return;
    if (CControlUI* label = manager.FindControl(kTitleLabelName)) label->SetText(title);
}

bool HasTranslucentPixels(const ImageBitmap& bitmap) {
    const uint32_t* pixels = bitmap.Bits();
    const std::size_t count =
        static_cast<std::size_t>(bitmap.Width()) * static_cast<std::size_t>(bitmap.Height());
    for (std::size_t i = 0; i < count; ++i) {
        // The top byte is alpha: 0x80FFFFFF >> 24 gives 0x80, not 0xFF, so the scan ends there
        // with true.
        if ((pixels[i] >> 24) != kOpaqueAlpha) return true;
    }
    return false;
}

void SetUpGameWindow(CPaintManagerCore& manager, ImageBitmap logo, std::u16string_view title) {
    ShowGameBrowser(FindGameBrowser(manager));
    // Blended exactly when the icon lets anything through, as the launcher registers it:
    // copied opaquely, the icon's transparent surround would be a dark square on the title bar.
    const bool blend = HasTranslucentPixels(logo);
    RegisterGameLogo(manager, std::move(logo), blend);
    ShowPageTitle(manager, title);
}
