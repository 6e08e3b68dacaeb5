#pragma once

#include "toolkit/core/controls/ControlUI.h"

// The system's WebBrowser class, hosted unless a layout names another.
inline constexpr char16_t kWebBrowserClsid[] = u"{8856F961-340A-11D0-A96B-00C04FD705A2}";
// The longest class identifier (or programmatic identifier) a layout can give; the rest is
// not read.
inline constexpr int kMaxClsidLength = 99;

// A control that hosts a COM control in the window. The hosting itself is Windows work: the
// Win32 side derives from this class and creates the real control in CreateHostedControl.
class CActiveXUI : public CControlUI {
public:
    const char16_t* GetClass() const override;

    // "{...}" in registry form, or a programmatic identifier when it does not start with "{".
    const CDuiString& GetClsid() const { return m_clsid; }
    // Takes at most kMaxClsidLength characters. Unless creation is delayed, the control is
    // created at once.
    void SetClsid(std::u16string_view clsid);
    // Delayed (the default): the control is created at its first layout, which comes after
    // the window's own initialisation has configured it.
    bool IsDelayCreate() const { return m_delayCreate; }
    void SetDelayCreate(bool delay) { m_delayCreate = delay; }
    bool IsCreated() const { return m_created; }

    void SetAttribute(std::u16string_view name, std::u16string_view value) override;

protected:
    // Creates the hosted control; answers whether it exists now. Called when the class id is
    // set without delayed creation, and at the control's first layout unless the control
    // exists by then; never again once it has answered true.
    virtual bool CreateHostedControl() { return false; }
    void OnPositionChanged() override;

private:
    void CreateIfMissing();

    CDuiString m_clsid{kWebBrowserClsid};
    bool m_delayCreate = true;
    bool m_created = false;
    bool m_laidOut = false;
};
