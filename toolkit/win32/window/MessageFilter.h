#pragma once

#include <windows.h>

// A window's pre-translation hook: sees queued messages before they are dispatched.
// Setting handled keeps the message from being dispatched at all.
class IMessageFilterUI {
public:
    virtual LRESULT MessageHandler(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) = 0;

protected:
    ~IMessageFilterUI() = default;
};

// Keyboard accelerators of a hosted control (the embedded browser takes its keys first).
// Returning S_OK means the key was taken and goes no further.
class ITranslateAccelerator {
public:
    virtual LRESULT TranslateAccelerator(MSG* message) = 0;

protected:
    ~ITranslateAccelerator() = default;
};
