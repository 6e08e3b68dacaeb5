#pragma once

#include <windows.h>

// What the launcher sees of a shell that dies and comes up again (Explorer after a crash or
// an update): every icon in the notification area is gone, and the new shell tells every
// top-level window that the taskbar has been created.

// Takes the icon with id 0 of owner out of the notification area, as a dying shell loses it.
bool LoseTrayIcon(HWND owner);

// Sends the registered "TaskbarCreated" message to every top-level window and returns once
// each has handled it (or has not answered within a few seconds); false if it could not be
// sent at all.
bool AnnounceTaskbarCreated();
