#pragma once

#include <windows.h>

#include <oaidl.h>

// What the host of one particular kind of control adds to the generic site: interfaces the
// control looks for on its site, ambient properties and services. Unless overridden, the
// site knows nothing more than any container does.
class ActiveXSiteExtension {
public:
    virtual HRESULT QuerySiteInterface(REFIID iid, void** object) {
        (void)iid;
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // True when value has been filled with the property's value.
    virtual bool GetAmbientProperty(DISPID id, VARIANT* value) {
        (void)id, (void)value;
        return false;
    }
    virtual HRESULT QueryService(REFGUID service, REFIID iid, void** object) {
        (void)service, (void)iid;
        *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    ~ActiveXSiteExtension() = default;
};
