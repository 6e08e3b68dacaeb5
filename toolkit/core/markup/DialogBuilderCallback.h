#pragma once

#include <memory>

class CControlUI;

// Lets a window make controls for element names the toolkit does not know; null skips the
// element with everything inside it.
class IDialogBuilderCallback {
public:
    virtual std::unique_ptr<CControlUI> CreateControl(const char16_t* elementName) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};
