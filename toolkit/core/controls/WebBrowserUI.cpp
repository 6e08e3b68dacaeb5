/*
 * Stores the browser's settings, taking two of them from markup attributes and passing other
 * attribute names on to the base class.
 */
#include "toolkit/core/controls/WebBrowserUI.h"

#include "toolkit/core/markup/AttributeValues.h"

const char16_t* CWebBrowserUI::GetClass() const {
    return u"WebBrowserUI";
}

void CWebBrowserUI::SetWebBrowserEventHandler(CWebBrowserEventHandler* handler) {
    // A stored handler can be replaced here but not taken away.
    if (handler == nullptr || handler == m_eventHandler) return;
    m_eventHandler = handler;
}

void CWebBrowserUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (name == u"autonavi") {
        SetAutoNavigation(ParseBoolean(value));
    } else if (name == u"homepage") {
        SetHomePage(value);
    } else {
        CActiveXUI::SetAttribute(name, value);
    }
}
