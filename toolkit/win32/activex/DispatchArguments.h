#pragma once

#include <windows.h>

#include <oaidl.h>

// The arguments of an event delivered through IDispatch::Invoke, read by their position in
// the event's declaration (COM passes them last first). An argument of an unexpected type
// reads as empty instead of being trusted, so a caller that gets an event wrong cannot
// make us read or write through a pointer it never gave.
class DispatchArguments {
public:
    explicit DispatchArguments(const DISPPARAMS* params) : m_params(params) {}

    bool HasCount(UINT count) const {
        return m_params && m_params->cArgs == count && (count == 0 || m_params->rgvarg);
    }

    // A by-reference variant as the value it refers to; any other argument as itself. The
    // typed readers below look through such a wrapper too.
    VARIANT* Variant(UINT position) const {
        VARIANT* argument = At(position);
        if (argument && V_VT(argument) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(argument))
            return V_VARIANTREF(argument);
        return argument;
    }
    VARIANT_BOOL* BoolReference(UINT position) const {
        VARIANT* argument = At(position);
        return argument && V_VT(argument) == (VT_BYREF | VT_BOOL) ? V_BOOLREF(argument) : nullptr;
    }
    VARIANT_BOOL Bool(UINT position) const {
        VARIANT* argument = Variant(position);
        return argument && V_VT(argument) == VT_BOOL ? V_BOOL(argument) : VARIANT_FALSE;
    }
    IDispatch* Dispatch(UINT position) const {
        VARIANT* argument = Variant(position);
        return argument && V_VT(argument) == VT_DISPATCH ? V_DISPATCH(argument) : nullptr;
    }
    IDispatch** DispatchReference(UINT position) const {
        VARIANT* argument = At(position);
        return argument && V_VT(argument) == (VT_BYREF | VT_DISPATCH) ? V_DISPATCHREF(argument) : nullptr;
    }
    // Any integer type, as events declare their numbers loosely.
    long Long(UINT position) const {
        VARIANT* argument = Variant(position);
        if (!argument) return 0;
        switch (V_VT(argument)) {
            case VT_I4:
                return V_I4(argument);
            case VT_UI4:
                return static_cast<long>(V_UI4(argument));
            case VT_INT:
                return V_INT(argument);
            case VT_UINT:
                return static_cast<long>(V_UINT(argument));
            case VT_I2:
                return V_I2(argument);
            case VT_UI2:
                return V_UI2(argument);
            default:
                return 0;
        }
    }
    BSTR Bstr(UINT position) const {
        VARIANT* argument = Variant(position);
        return argument && V_VT(argument) == VT_BSTR ? V_BSTR(argument) : nullptr;
    }

private:
    VARIANT* At(UINT position) const {
        if (!m_params || !m_params->rgvarg || position >= m_params->cArgs) return nullptr;
        return &m_params->rgvarg[m_params->cArgs - 1 - position];
    }
    const DISPPARAMS* m_params;
};
