#pragma once

#include "app/ClientConfig.h"

class CControlUI;
class CPaintManagerCore;

// What the login window does to its freshly built layout, as far as it shows in a picture;
// the launcher and the kit's preview both run it. The client size, the icon and the web
// frame's own window are the native window's part.

// Makes a control float at (x, y), width by height: its layout's position, sizes and maximum
// sizes no longer count. False when there is no control.
bool PlaceButton(CControlUI* control, int x, int y, int width, int height);

// The band that drags the window reaches down to the first number of loginFrameSize (the
// width, not the height: with the shipped size it reaches below the window's bottom, and the
// whole window drags).
void SetLoginCaptionBand(CPaintManagerCore& manager, const CMicroClientConfig& config);

// minbtn and closebtn from miniRect and closeRect (position left, top; size right - left by
// bottom - top).
void PlaceLoginButtons(CPaintManagerCore& manager, const CMicroClientConfig& config);

// Both of the above, in the launcher's order, for a window with no web frame to make between.
void SetUpLoginWindow(CPaintManagerCore& manager, const CMicroClientConfig& config);
