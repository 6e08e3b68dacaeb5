#include "toolkit/win32/browser/DocHostCommandTarget.h"

#include <oleauto.h>

namespace {

// A null group is the standard commands (OLECMDID_*): none of them is ours to answer.
bool IsDocHostGroup(const GUID* group) {
    return group && *group == kDocHostCommandGroup;
}

}  // namespace

STDMETHODIMP CDocHostCommandTarget::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleCommandTarget)
        return AnswerInterface(static_cast<IOleCommandTarget*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP CDocHostCommandTarget::QueryStatus(const GUID* group, ULONG count, OLECMD commands[],
                                                OLECMDTEXT* text) {
    if (count > 0 && !commands) return E_POINTER;
    if (group && !IsDocHostGroup(group)) return OLECMDERR_E_UNKNOWNGROUP;
    // Of the standard commands none is supported; of the host's group only the script error.
    for (ULONG i = 0; i < count; ++i) {
        const bool ours = IsDocHostGroup(group) && commands[i].cmdID == OLECMDID_SHOWSCRIPTERROR;
        commands[i].cmdf = ours ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : 0;
    }
    // No names or status texts to give.
    if (text) text->cwActual = 0;
    return S_OK;
}

STDMETHODIMP CDocHostCommandTarget::Exec(const GUID* group, DWORD command, DWORD, VARIANT*, VARIANT* out) {
    if (!IsDocHostGroup(group)) return group ? OLECMDERR_E_UNKNOWNGROUP : OLECMDERR_E_NOTSUPPORTED;
    if (command != OLECMDID_SHOWSCRIPTERROR) return OLECMDERR_E_NOTSUPPORTED;
    // The engine reads "go on running scripts" from a true answer; with S_OK it shows nothing.
    if (out) {
        ::VariantClear(out);
        V_VT(out) = VT_BOOL;
        V_BOOL(out) = VARIANT_TRUE;
    }
    return S_OK;
}
