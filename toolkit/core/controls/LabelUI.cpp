/*
 * Adds text drawing to the plain control: two colours, a font and a word of style flags. Layout
 * attributes fill these in, with the align keywords translated into flags through a table. A
 * colour of 0 means none was set, and PaintText then looks up the default at each paint, so a
 * changed default shows without touching the label.
 */
#include "toolkit/core/controls/LabelUI.h"

#include "toolkit/core/markup/AttributeValues.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// What a label without a fixed height adds to its font's line height.
constexpr int kLabelTextPadding = 4;

// One rule of the align attribute: if substring occurs anywhere in the value, the cleared flags go
// first and the set flags are added after.
struct AlignKeyword {
    std::u16string_view substring;
    uint32_t cleared;
    uint32_t set;
};

// In this order: a later keyword works on what the earlier ones left.
constexpr AlignKeyword kAlignKeywords[] = {
    {u"left", kTextCenter | kTextRight | kTextVCenter | kTextSingleLine, kTextLeft},
    {u"center", kTextRight, kTextCenter},
    {u"right", kTextCenter | kTextVCenter | kTextSingleLine, kTextRight},
    {u"top", kTextVCenter | kTextBottom, kTextTop | kTextSingleLine},
    {u"vcenter", kTextBottom, kTextCenter | kTextVCenter | kTextSingleLine},
    {u"bottom", kTextVCenter, kTextBottom | kTextSingleLine},
};

}  // namespace

const char16_t* CLabelUI::GetClass() const {
    return u"LabelUI";
}

void CLabelUI::SetTextColor(uint32_t colour) {
    m_textColor = colour;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(uint32_t colour) {
    m_disabledTextColor = colour;
    Invalidate();
}

void CLabelUI::SetTextStyle(uint32_t style) {
    m_textStyle = style;
    Invalidate();
}

void CLabelUI::SetFont(int font) {
    m_font = font;
    // The font's line height feeds EstimateSize, so a repaint alone would leave the old height.
    NeedUpdate();
}

SIZE CLabelUI::EstimateSize(SIZE available) const {
    SIZE wanted = CControlUI::EstimateSize(available);
    // A line height of 16 gives 20, and without a manager only the padding of 4 remains. A fixed
    // height is kept, and a width of 0 stays 0.
    if (wanted.cy == 0) {
        const int lineHeight = GetManager() ? GetManager()->GetLineHeight(m_font) : 0;
        wanted.cy = lineHeight + kLabelTextPadding;
    }
    return wanted;
}

// Works on the style passed in, so flags no keyword touches survive. "right" turns centred,
// vertically centred single-line text into kTextRight alone. "vcenter" also contains "center", so
// both rules apply and the text is centred both ways.
uint32_t CLabelUI::ApplyAlignKeywords(uint32_t style, std::u16string_view align) {
    for (const AlignKeyword& keyword : kAlignKeywords) {
        if (align.find(keyword.substring) == std::u16string_view::npos) continue;
        style &= ~keyword.cleared;
        style |= keyword.set;
    }
    return style;
}

void CLabelUI::SetAttribute(std::u16string_view name, std::u16string_view value) {
    if (name == u"textcolor") {
        SetTextColor(ParseColour(value));
    } else if (name == u"disabledtextcolor") {
        SetDisabledTextColor(ParseColour(value));
    } else if (name == u"align") {
        SetTextStyle(ApplyAlignKeywords(m_textStyle, value));
    } else if (name == u"font") {
        SetFont(ParseInteger(value));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CLabelUI::PaintText(IPaintContext& context, const RECT& clip) {
    if (GetText().IsEmpty()) return;
    const CPaintManagerCore* manager = GetManager();
    uint32_t colour;
    if (IsEnabled()) {
        // The label's own colour wins, then the manager's default, then the built-in constant for
        // a label with no manager.
        colour = m_textColor != 0 ? m_textColor
                 : manager        ? manager->GetDefaultFontColor()
                                  : kDefaultTextColour;
    } else {
        colour = m_disabledTextColor != 0 ? m_disabledTextColor
                 : manager                ? manager->GetDefaultDisabledColor()
                                          : kDefaultDisabledTextColour;
    }
    // The "left" and "right" keywords strip kTextSingleLine from the style, so it is added back
    // for drawing while m_textStyle stays as set.
    context.DrawText(GetPos(), clip, GetText().View(), colour, m_textStyle | kTextSingleLine, m_font);
}
