#pragma once

#include <cstdint>

#include "toolkit/core/controls/Geometry.h"

class CControlUI;

// What the window's input becomes before it reaches a control. The Win32 side translates
// window messages into these, so the controls' behaviour is the same code everywhere.
enum class UIEventType {
    MouseEnter,   // the pointer came over the control
    MouseLeave,   // the pointer left it (or the window)
    MouseMove,    // the pointer moved over the control, or anywhere while it holds the capture
    ButtonDown,   // left button pressed over the control
    DoubleClick,  // left button double-clicked over the control
    ButtonUp,     // left button released; goes to the control that took the press
    KeyDown,      // a key went down while the control had the keyboard focus
    SetFocus,     // the control received the keyboard focus
    KillFocus,    // the control lost it
    SetCursor,    // which cursor should show over the control: the answer goes into cursor
};

// The cursors a control can ask for; the Win32 side maps them to IDC_* cursors.
enum class CursorShape {
    Arrow,
    Hand,
};

// Virtual-key codes the controls react to, with the values of the Windows VK_* codes.
inline constexpr uint32_t kVirtualKeyReturn = 0x0D;
inline constexpr uint32_t kVirtualKeySpace = 0x20;

struct TEventUI {
    UIEventType Type = UIEventType::MouseMove;
    CControlUI* pSender = nullptr;
    POINT ptMouse{0, 0};                      // client coordinates
    uint32_t virtualKey = 0;                  // KeyDown only
    CursorShape cursor = CursorShape::Arrow;  // SetCursor: the control's answer
};
