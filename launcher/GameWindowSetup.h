#pragma once

#include <string_view>

#include "toolkit/core/image/ImageCache.h"

class CPaintManagerCore;
class CWebBrowserUI;

// What the game window does to its layout, as far as it shows in a picture; the launcher and
// the kit's preview both run it. The icons, the styles and the tray are the native window's
// part.

// The game page's browser: the control named WebBrowser, when it is a browser. A control of
// that name of another kind counts as no browser at all.
CWebBrowserUI* FindGameBrowser(const CPaintManagerCore& manager);

// Shows the browser (a skin may hide it); null does nothing.
void ShowGameBrowser(CWebBrowserUI* browser);

// Registers the logo, the program's icon at the small-icon size, as "Logo.png" and has the
// logo control draw it. `blend` says whether any of its pixels let the title bar show
// through. A refused image leaves the logo as the layout draws it.
void RegisterGameLogo(CPaintManagerCore& manager, ImageBitmap logo, bool blend);

// The title label shows the page's title; a page without one keeps what it shows.
void ShowPageTitle(CPaintManagerCore& manager, std::u16string_view title);

// True when some pixel of the bitmap is not fully opaque.
bool HasTranslucentPixels(const ImageBitmap& bitmap);

// All of the above for a window with no native side: the picture the player sees first.
void SetUpGameWindow(CPaintManagerCore& manager, ImageBitmap logo, std::u16string_view title);
