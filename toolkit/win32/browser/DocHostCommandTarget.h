#pragma once

#include <windows.h>

#include <docobj.h>

#include "toolkit/win32/activex/ComObject.h"

// The command group in which the engine asks its host what to do about page events it
// would otherwise show a box for. mshtmhst.h declares it, but no import library defines it.
inline constexpr GUID kDocHostCommandGroup = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// The command target the browser finds on its host's client site. The engine asks it,
// before it opens its modal "script error" box, whether to show the box and whether to go
// on running the page's scripts: the answer is always to go on and show nothing, so a
// faulty script on the operator's page never puts a box over the game. Only that question
// is answered; every other command keeps the browser's own handling, so a page's alert and
// confirm still show (the control is never made silent).
//
// It holds nothing of the host's, so the browser may keep it as long as it likes.
class CDocHostCommandTarget final : public ComObject<IOleCommandTarget> {
public:
    CDocHostCommandTarget() = default;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IOleCommandTarget
    STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
    STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) override;
};
