#pragma once

#include <windows.h>

#include <wrl/client.h>

#include <utility>

#include "tests/standin/StandinModule.h"

// Reference counting for the stand-in's COM objects. They all live in the apartment of the
// thread that created the browser, so a plain count will do. Each live object keeps the DLL
// from being unloaded (DllCanUnloadNow). Derived classes answer QueryInterface themselves.
template <typename... Bases>
class ComObjectBase : public Bases... {
public:
    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObjectBase() { StandinModule::ObjectCreated(); }
    virtual ~ComObjectBase() { StandinModule::ObjectDestroyed(); }

private:
    // Starts owned by whoever called MakeComObject.
    ULONG m_references = 1;
};

// The first reference goes straight into the ComPtr (ComPtr::Attach in mingw-w64 would add
// a second one and keep the object alive for ever).
template <typename T, typename... Args>
Microsoft::WRL::ComPtr<T> MakeComObject(Args&&... args) {
    Microsoft::WRL::ComPtr<T> object;
    *object.GetAddressOf() = new T(std::forward<Args>(args)...);
    return object;
}

// The tail of every QueryInterface: hands out the interface the object chose, or nothing.
inline HRESULT AnswerInterface(IUnknown* chosen, void** object) {
    *object = chosen;
    if (!chosen) return E_NOINTERFACE;
    chosen->AddRef();
    return S_OK;
}
