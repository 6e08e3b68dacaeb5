#pragma once

#include <ole2.h>

// The GUI thread's single-threaded apartment with OLE on top, for the embedded browsers.
// Each successful initialisation is undone in reverse order when the scope ends.
class ComApartment {
public:
    ComApartment() {
        m_com = SUCCEEDED(::CoInitialize(nullptr));
        m_ole = SUCCEEDED(::OleInitialize(nullptr));
    }
    ~ComApartment() {
        if (m_ole) ::OleUninitialize();
        if (m_com) ::CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_com = false;
    bool m_ole = false;
};
