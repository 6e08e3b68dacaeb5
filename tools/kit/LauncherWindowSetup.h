#pragma once

#include <string_view>

#include "ClientConfig.h"
#include "ControlUI.h"
#include "ImageCache.h"
#include "PaintManagerCore.h"

// What the launcher's own window code does to a freshly built window before its first paint,
// as far as it shows in a picture. Native steps (icons, styles, the web frame's window, the
// tray) have no picture and are left out; the client size is the caller's to set.

// The client size the game window gives itself at creation, before it is maximized.
inline constexpr SIZE kGameWindowRestoredClient{1286, 768};
// The name under which the game window registers its logo; its layout names it as an image.
inline constexpr std::u16string_view kLogoImageName = u"Logo.png";
// The size of the system's small icon at 96 DPI, at which the game window loads its logo.
inline constexpr int kSmallIconSize = 16;

// Places one control of the login window: it becomes floating, at (x, y), width by height.
// False when there is no control.
bool PlaceButton(CControlUI* control, int x, int y, int width, int height);

// The login window: its caption band reaches down to the first number of loginFrameSize (its
// width, as the launcher has it), and minbtn and closebtn are placed from miniRect and
// closeRect (position left, top; size right - left by bottom - top).
void SetUpLoginWindow(CPaintManagerCore& manager, const CMicroClientConfig& config);

// The game window: the browser control is shown, the logo control draws `logo` registered as
// "Logo.png", and the title label holds the page's title. The logo is blended exactly when
// the icon has pixels that are not fully opaque, as the game window registers it: copied
// opaquely, the icon's transparent surround would be a dark square on the title bar.
void SetUpGameWindow(CPaintManagerCore& manager, ImageBitmap logo, std::u16string_view title);
