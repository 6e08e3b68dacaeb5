#pragma once

#include <cstdint>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/text/TextRenderer.h"

// One line of text over the control's background.
class CLabelUI : public CControlUI {
public:
    CLabelUI() : CLabelUI(kTextVCenter) {}

    const char16_t* GetClass() const override;

    // 0 stands for the window's default colours when the text is drawn.
    uint32_t GetTextColor() const { return m_textColor; }
    void SetTextColor(uint32_t colour);
    uint32_t GetDisabledTextColor() const { return m_disabledTextColor; }
    void SetDisabledTextColor(uint32_t colour);
    // DrawText flags (the kText* values); the single-line flag is added whenever text is drawn.
    uint32_t GetTextStyle() const { return m_textStyle; }
    void SetTextStyle(uint32_t style);
    // Index into the window's font list; -1 is the window's default font.
    int GetFont() const { return m_font; }
    void SetFont(int font);

    // Without a fixed height a label wants its font's line height plus 4 pixels; it never
    // asks for a width of its own.
    SIZE EstimateSize(SIZE available) const override;
    void SetAttribute(std::u16string_view name, std::u16string_view value) override;

    // The "align" keywords, tested as substrings in a fixed order ("left", "center",
    // "right", "top", "vcenter", "bottom"), each found one clearing and setting flags of
    // style; "vcenter" therefore also counts as "center".
    static uint32_t ApplyAlignKeywords(uint32_t style, std::u16string_view align);

protected:
    explicit CLabelUI(uint32_t startStyle) : m_textStyle(startStyle) {}

    void PaintText(IPaintContext& context, const RECT& clip) override;

private:
    uint32_t m_textColor = 0;
    uint32_t m_disabledTextColor = 0;
    uint32_t m_textStyle;
    int m_font = -1;
};
