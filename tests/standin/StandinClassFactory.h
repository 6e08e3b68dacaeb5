/*
 * Declares the class factory that makes a new browser for each accepted request and passes server
 * locks to the module's count.
 */
#pragma once

#include <windows.h>

#include <unknwn.h>

#include "tests/standin/ComObjectBase.h"

// Makes stand-in browsers for CoCreateInstance.
class StandinClassFactory final : public ComObjectBase<IClassFactory> {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    STDMETHODIMP LockServer(BOOL lock) override;
};
