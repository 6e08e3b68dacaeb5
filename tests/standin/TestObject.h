#pragma once

#include <windows.h>

#include <unknwn.h>
#include <wrl/client.h>

#include <utility>

// Reference counting for the host's objects, with the count open to the test.
template <typename... Interfaces>
class TestObject : public Interfaces... {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_references; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_references;
        if (left == 0) delete this;
        return left;
    }
    ULONG References() const { return m_references; }

protected:
    virtual ~TestObject() = default;

private:
    ULONG m_references = 1;
};

// The first reference goes straight into the ComPtr.
template <typename T, typename... Args>
Microsoft::WRL::ComPtr<T> Make(Args&&... args) {
    Microsoft::WRL::ComPtr<T> object;
    *object.GetAddressOf() = new T(std::forward<Args>(args)...);
    return object;
}

// The tail of the test objects' QueryInterface.
inline HRESULT Answer(IUnknown* chosen, void** object) {
    *object = chosen;
    chosen->AddRef();
    return S_OK;
}
