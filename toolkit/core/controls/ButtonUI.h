#pragma once

#include <cstdint>

#include "toolkit/core/controls/LabelUI.h"

// A push button drawn with one image per state. It clicks when the left button is released
// over it after being pressed over it, or on space or Enter while it has the focus.
class CButtonUI : public CLabelUI {
public:
    CButtonUI() : CLabelUI(kTextCenter | kTextVCenter | kTextSingleLine) {}

    const char16_t* GetClass() const override;

    bool IsHot() const { return (m_state & kHot) != 0; }
    bool IsPushed() const { return (m_state & kPushed) != 0; }
    bool IsCaptured() const { return (m_state & kCaptured) != 0; }

    const CDuiString& GetNormalImage() const { return m_normalImage; }
    void SetNormalImage(std::u16string_view descriptor);
    const CDuiString& GetHotImage() const { return m_hotImage; }
    void SetHotImage(std::u16string_view descriptor);
    const CDuiString& GetPushedImage() const { return m_pushedImage; }
    void SetPushedImage(std::u16string_view descriptor);
    const CDuiString& GetFocusedImage() const { return m_focusedImage; }
    void SetFocusedImage(std::u16string_view descriptor);
    const CDuiString& GetDisabledImage() const { return m_disabledImage; }
    void SetDisabledImage(std::u16string_view descriptor);

    // The descriptor the button paints in its present state: disabled, else pushed, else
    // hot, else focused, each falling back to the normal image when its own is not set.
    const CDuiString& GetStatusImage() const;

    // A disabled button forgets that it was hot or pressed.
    void SetEnabled(bool enabled) override;
    void SetAttribute(std::u16string_view name, std::u16string_view value) override;
    void DoEvent(TEventUI& event) override;

protected:
    void PaintStatusImage(IPaintContext& context, const RECT& clip) override;

private:
    static constexpr uint32_t kHot = 0x1;
    static constexpr uint32_t kPushed = 0x2;
    static constexpr uint32_t kCaptured = 0x4;

    void SetState(uint32_t state);

    uint32_t m_state = 0;
    CDuiString m_normalImage;
    CDuiString m_hotImage;
    CDuiString m_pushedImage;
    CDuiString m_focusedImage;
    CDuiString m_disabledImage;
};
