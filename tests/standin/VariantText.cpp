#include "tests/standin/VariantText.h"

#include <oleauto.h>

#include "tests/standin/BstrText.h"

std::wstring VariantText(const VARIANT& value) {
    if (V_VT(&value) == VT_BSTR) return BstrText(V_BSTR(&value));
    VARIANT text;
    ::VariantInit(&text);
    // The conversion only reads its source, whatever the declaration says.
    if (FAILED(::VariantChangeType(&text, const_cast<VARIANT*>(&value), VARIANT_ALPHABOOL, VT_BSTR)))
        return {};
    std::wstring result = BstrText(V_BSTR(&text));
    ::VariantClear(&text);
    return result;
}
