#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "tests/standin/ComObjectBase.h"

// A frame inside the stand-in's page, as the pDisp of its navigation events: an object of
// its own, so a host can tell a frame's navigation from the page's by comparing it with the
// browser. It offers nothing beyond IDispatch.
class StandinFrame final : public ComObjectBase<IDispatch> {
public:
    explicit StandinFrame(std::wstring name) : m_name(std::move(name)) {}
    const std::wstring& Name() const { return m_name; }

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch)
            return AnswerInterface(static_cast<IDispatch*>(this), object);
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    std::wstring m_name;
};
