#pragma once

#include <windows.h>

#include <oaidl.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

// The DWebBrowserEvents2 sinks advised on one browser, by cookie.
class EventSinks {
public:
    DWORD Add(Microsoft::WRL::ComPtr<IDispatch> sink);
    bool Remove(DWORD cookie);
    size_t Count() const { return m_sinks.size(); }

    struct Delivery {
        size_t sinks = 0;
        // The answer of the last sink called (S_OK when there was none).
        HRESULT result = S_OK;
    };
    // Calls Invoke on each sink with the event's arguments, as the browser does: method
    // call, no named arguments, IID_NULL. A sink may unadvise itself, or others, from
    // inside; each sink advised when the event started is still called while it is advised.
    Delivery Fire(DISPID id, DISPPARAMS& parameters);

private:
    std::vector<std::pair<DWORD, Microsoft::WRL::ComPtr<IDispatch>>> m_sinks;
    DWORD m_lastCookie = 0;
};
