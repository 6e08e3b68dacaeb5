/*
 * Keeps the advised sinks in the order they were added and calls them one after another for an
 * event. Cookies come from a counter that removal does not turn back, so a removed sink's number
 * is not handed to the next one.
 */
#include "tests/standin/EventSinks.h"

#include <algorithm>

DWORD EventSinks::Add(Microsoft::WRL::ComPtr<IDispatch> sink) {
    // Incremented before use: the first cookie is 1, which leaves 0 free to mean no connection.
    m_sinks.emplace_back(++m_lastCookie, std::move(sink));
    return m_lastCookie;
}

bool EventSinks::Remove(DWORD cookie) {
    const auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                    [cookie](const auto& entry) { return entry.first == cookie; });
    if (found == m_sinks.end()) return false;
    m_sinks.erase(found);
    return true;
}

EventSinks::Delivery EventSinks::Fire(DISPID id, DISPPARAMS& parameters) {
    // A copy: the list may change while a sink runs, and each sink must stay alive during
    // its own call even when it is unadvised in it.
    const auto snapshot = m_sinks;
    Delivery delivery;
    for (const auto& [cookie, sink] : snapshot) {
        // Checked against the live list, since an earlier sink may have removed this one. A sink
        // added during the event is not in the snapshot and waits for the next event.
        const bool stillAdvised =
            std::any_of(m_sinks.begin(), m_sinks.end(),
                        [cookie = cookie](const auto& entry) { return entry.first == cookie; });
        if (!stillAdvised) continue;
        VARIANT result;
        ::VariantInit(&result);
        EXCEPINFO exception = {};
        UINT argumentError = 0;
        delivery.result = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                       &result, &exception, &argumentError);
        ::VariantClear(&result);
        ::SysFreeString(exception.bstrSource);
        ::SysFreeString(exception.bstrDescription);
        ::SysFreeString(exception.bstrHelpFile);
        ++delivery.sinks;
    }
    return delivery;
}
