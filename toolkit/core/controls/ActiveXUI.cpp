/*
 * Creates the hosted control at most once, either as soon as a class id is set without delay or at
 * the first layout.
 */
#include "toolkit/core/controls/ActiveXUI.h"

#include "toolkit/core/markup/AttributeValues.h"

const char16_t* CActiveXUI::GetClass() const {
    return u"ActiveXUI";
}

void CActiveXUI::SetClsid(std::u16string_view clsid) {
    m_clsid = CDuiString(clsid.substr(0, kMaxClsidLength));
    if (!m_delayCreate) CreateIfMissing();
}

void CActiveXUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (name == u"clsid") {
        SetClsid(value);
    } else if (name == u"delaycreate") {
        // Only stores the flag, so a false value affects just the clsid attributes that come after
        // it.
        SetDelayCreate(ParseBoolean(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CActiveXUI::OnPositionChanged() {
    if (m_laidOut) return;
    // Set before the attempt, so a failed creation is not retried by later layouts.
    m_laidOut = true;
    CreateIfMissing();
}

void CActiveXUI::CreateIfMissing() {
    if (!m_created) m_created = CreateHostedControl();
}
