#pragma once

#include <windows.h>

#include <utility>

#include <wrl/client.h>

// Reference counting for the small COM objects the toolkit hands to hosted controls.
// Everything runs in the GUI thread's single-threaded apartment, so a plain count will do.
// Derived classes answer QueryInterface themselves.
//
// The process-wide count of live objects is how a leak shows: once every host is torn
// down and the controls have let go, it is back where it started.
inline long& ComObjectsAliveCounter() {
    static long alive = 0;
    return alive;
}
inline long ComObjectsAlive() {
    return ComObjectsAliveCounter();
}

template <typename... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }

protected:
    ComObject() { ++ComObjectsAliveCounter(); }
    virtual ~ComObject() { --ComObjectsAliveCounter(); }

private:
    // Starts owned by whoever called MakeComObject.
    ULONG m_references = 1;
};

// The only way to make one: the first reference goes straight into a ComPtr. It is placed
// there by hand because the mingw-w64 ComPtr::Attach adds a reference of its own, which
// would keep the object alive for ever.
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
