/*
 * Maps an element name of the layout markup to a new control by a linear search of one constant
 * table. The entry found selects the class to construct through its kind, and for the plain kinds
 * it also supplies the class name the control is given. An unknown name yields null rather than an
 * error, which lets the dialog builder go on to ask its callback. The caller owns the result,
 * which has no manager, parent or attributes from here.
 */
#include "toolkit/core/markup/ControlFactory.h"

#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/HorizontalLayoutUI.h"
#include "toolkit/core/controls/LabelUI.h"
#include "toolkit/core/controls/PlainControlUI.h"
#include "toolkit/core/controls/VerticalLayoutUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"

namespace {

// Selects the C++ class CreateOfKind constructs. A new enumerator needs a case there, or its
// elements come out as null and look like unknown names.
enum class ElementKind {
    Control,
    Container,
    VerticalLayout,
    HorizontalLayout,
    Label,
    Button,
    ActiveX,
    WebBrowser,
    // Elements our skins do not use, built as the plain kind of control they are.
    PlainControl,
    // The choice of base matters for nested markup: the dialog builder builds child elements only
    // for a control whose AsContainer() is not null, and drops them otherwise.
    PlainContainer,
    PlainLabel,
    PlainButton,
};

// One row of the table. Several elements may share a kind: "List" and "Combo" are both
// PlainContainer and differ only in className.
struct ElementEntry {
    std::u16string_view element;
    ElementKind kind;
    const char16_t* className;  // for the plain kinds
};

// Include and TreeNode are plain containers here: Include pulls in no other layout file, and
// a tree node is a container of its own class, so whatever is written inside either keeps its
// place in the tree.
constexpr ElementEntry kElements[] = {
    {u"Include", ElementKind::PlainContainer, u"IncludeUI"},
    {u"TreeNode", ElementKind::PlainContainer, u"TreeNodeUI"},
    {u"Control", ElementKind::Control, nullptr},
    {u"Container", ElementKind::Container, nullptr},
    {u"VerticalLayout", ElementKind::VerticalLayout, nullptr},
    {u"HorizontalLayout", ElementKind::HorizontalLayout, nullptr},
    {u"TileLayout", ElementKind::PlainContainer, u"TileLayoutUI"},
    {u"TabLayout", ElementKind::PlainContainer, u"TabLayoutUI"},
    {u"ChildLayout", ElementKind::PlainContainer, u"ChildLayoutUI"},
    {u"ActiveX", ElementKind::ActiveX, nullptr},
    {kWebBrowserElementName, ElementKind::WebBrowser, nullptr},
    {u"Label", ElementKind::Label, nullptr},
    {u"Text", ElementKind::PlainLabel, u"TextUI"},
    {u"Button", ElementKind::Button, nullptr},
    {u"Option", ElementKind::PlainButton, u"OptionUI"},
    {u"CheckBox", ElementKind::PlainButton, u"CheckBoxUI"},
    {u"Edit", ElementKind::PlainControl, u"EditUI"},
    {u"RichEdit", ElementKind::PlainContainer, u"RichEditUI"},
    {u"Combo", ElementKind::PlainContainer, u"ComboUI"},
    {u"ComboBox", ElementKind::PlainContainer, u"ComboBoxUI"},
    {u"List", ElementKind::PlainContainer, u"ListUI"},
    {u"ListHeader", ElementKind::PlainContainer, u"ListHeaderUI"},
    {u"ListHeaderItem", ElementKind::PlainControl, u"ListHeaderItemUI"},
    {u"ListLabelElement", ElementKind::PlainControl, u"ListLabelElementUI"},
    {u"ListTextElement", ElementKind::PlainControl, u"ListTextElementUI"},
    {u"ListContainerElement", ElementKind::PlainContainer, u"ListContainerElementUI"},
    {u"Progress", ElementKind::PlainControl, u"ProgressUI"},
    {u"Slider", ElementKind::PlainControl, u"SliderUI"},
    {u"ScrollBar", ElementKind::PlainControl, u"ScrollBarUI"},
    {u"DateTime", ElementKind::PlainControl, u"DateTimeUI"},
    {u"TreeView", ElementKind::PlainContainer, u"TreeViewUI"},
};

// Reads className for the four plain kinds only, so the other rows can leave it null. The pointers
// passed on are string literals from the table and stay valid for the whole run of the program.
std::unique_ptr<CControlUI> CreateOfKind(const ElementEntry& entry) {
    switch (entry.kind) {
        case ElementKind::Control:
            return std::make_unique<CControlUI>();
        case ElementKind::Container:
            return std::make_unique<CContainerUI>();
        case ElementKind::VerticalLayout:
            return std::make_unique<CVerticalLayoutUI>();
        case ElementKind::HorizontalLayout:
            return std::make_unique<CHorizontalLayoutUI>();
        case ElementKind::Label:
            return std::make_unique<CLabelUI>();
        case ElementKind::Button:
            return std::make_unique<CButtonUI>();
        case ElementKind::ActiveX:
            return std::make_unique<CActiveXUI>();
        case ElementKind::WebBrowser:
            return std::make_unique<CWebBrowserUI>();
        case ElementKind::PlainControl:
            // The template argument is the base the element builds on, and the class name is the
            // row's: "Edit" becomes a CPlainControlUI over CControlUI named "EditUI", while
            // "Option" builds on CButtonUI and is named "OptionUI".
            return std::make_unique<CPlainControlUI<CControlUI>>(entry.className);
        case ElementKind::PlainContainer:
            return std::make_unique<CPlainControlUI<CContainerUI>>(entry.className);
        case ElementKind::PlainLabel:
            return std::make_unique<CPlainControlUI<CLabelUI>>(entry.className);
        case ElementKind::PlainButton:
            return std::make_unique<CPlainControlUI<CButtonUI>>(entry.className);
    }
    // Reached only for a kind without a case above; no row of the table has one.
    return nullptr;
}

}  // namespace

std::unique_ptr<CControlUI> CreateControlForElement(std::u16string_view elementName) {
    // The first match wins, so a second row with the same element name would never be reached.
    for (const ElementEntry& entry : kElements) {
        if (entry.element == elementName) return CreateOfKind(entry);
    }
    // The dialog builder consults its callback only after this null, so a callback can add element
    // names but cannot replace one listed in the table.
    return nullptr;
}
