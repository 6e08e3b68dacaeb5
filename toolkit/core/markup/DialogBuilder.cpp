/*
 * Builds a tree of controls from layout markup. Create parses the layout into m_xml and hands it
 * to Build; both Build overloads end in BuildDocument, which first passes fonts, images and window
 * attributes to the manager and then builds the root's other children one by one. Each of those
 * subtrees is built with an explicit stack, children before parents. The controls end up owned by
 * the given parent, or by the returned pointer when there is none.
 */
#include "toolkit/core/markup/DialogBuilder.h"

#include <string>
#include <vector>

#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/markup/AttributeValues.h"
#include "toolkit/core/markup/ControlFactory.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

constexpr std::u16string_view kWindowElement = u"Window";
constexpr std::u16string_view kFontElement = u"Font";
constexpr std::u16string_view kImageElement = u"Image";
constexpr std::u16string_view kDefaultElement = u"Default";

// These names are left out only directly under the root. Deeper in the tree they go through
// CreateControl like any other element name.
bool IsWindowSettingElement(std::u16string_view name) {
    return name == kFontElement || name == kImageElement || name == kDefaultElement;
}

void DeclareFont(const CMarkupNode& element, CPaintManagerCore& manager) {
    // Only a Font that names its face declares a font.
    if (!element.HasAttribute(u"name")) return;
    // Attributes the element does not give keep FontSpec's own defaults, and unknown ones are
    // ignored.
    FontSpec font;
    for (int i = 0; i < element.GetAttributeCount(); ++i) {
        const std::u16string_view name = element.GetAttributeName(i);
        const std::u16string_view value = element.GetAttributeValue(i);
        if (name == u"name") {
            font.face = std::u16string(value);
        } else if (name == u"size") {
            font.size = ParseInteger(value);
        } else if (name == u"bold") {
            font.bold = ParseBoolean(value);
        } else if (name == u"italic") {
            font.italic = ParseBoolean(value);
        }
    }
    manager.AddFont(std::move(font));
}

// The result of GetImageEx is not used here; an Image without a name is skipped.
void PreloadImage(const CMarkupNode& element, CPaintManagerCore& manager) {
    const std::u16string_view name = element.GetAttributeValue(u"name");
    if (name.empty()) return;
    manager.GetImageEx(name, element.GetAttributeValue(u"restype"),
                       ParseColour(element.GetAttributeValue(u"mask")));
}

void ApplyWindowAttributes(const CMarkupNode& window, CPaintManagerCore& manager) {
    for (int i = 0; i < window.GetAttributeCount(); ++i) {
        const std::u16string_view name = window.GetAttributeName(i);
        const std::u16string_view value = window.GetAttributeValue(i);
        if (name == u"size") {
            // "600,400" gives cx 600 and cy 400; a lone "600" leaves cy at 0.
            const SIZE size = ParseSizeValue(value);
            manager.SetInitSize(size.cx, size.cy);
        } else if (name == u"sizebox") {
            manager.SetSizeBox(ParseRectValue(value));
        } else if (name == u"caption") {
            manager.SetCaptionRect(ParseRectValue(value));
        } else if (name == u"roundcorner") {
            const SIZE corner = ParseSizeValue(value);
            manager.SetRoundCorner(corner.cx, corner.cy);
        } else if (name == u"bktrans") {
            manager.SetBackgroundTransparent(ParseBoolean(value));
        }
    }
}

// Fonts and images are taken from the root's direct children whatever the root is called, in
// document order; the attributes of the root count only when it is a Window. All of this happens
// before the first control is created, so control attributes are applied with the fonts already
// added.
void ApplyWindowSettings(const CMarkupNode& root, CPaintManagerCore& manager) {
    for (CMarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
        const std::u16string_view name = child.GetName();
        if (name == kFontElement) {
            DeclareFont(child, manager);
        } else if (name == kImageElement) {
            PreloadImage(child, manager);
        }
    }
    if (std::u16string_view(root.GetName()) == kWindowElement) ApplyWindowAttributes(root, manager);
}

// The order sets the precedence: the manager's platform control may replace a built-in one, the
// built-in table comes next, and the callback sees only names that both left unanswered. Null when
// none of them makes a control.
std::unique_ptr<CControlUI> CreateControl(const CMarkupNode& element, IDialogBuilderCallback* callback,
                                          CPaintManagerCore* manager) {
    const char16_t* name = element.GetName();
    if (manager) {
        if (auto control = manager->CreatePlatformControl(name)) return control;
    }
    if (auto control = CreateControlForElement(name)) return control;
    return callback ? callback->CreateControl(name) : nullptr;
}

// Attributes are set in document order, so a later one acts on a control that has already taken
// the earlier ones.
void ApplyAttributes(CControlUI& control, const CMarkupNode& element) {
    for (int i = 0; i < element.GetAttributeCount(); ++i) {
        control.SetAttribute(element.GetAttributeName(i), element.GetAttributeValue(i));
    }
}

// Builds one element directly under the root and everything inside it. The finished control
// goes into parent, or into detached without one. Null when the element makes no control.
CControlUI* BuildControlTree(const CMarkupNode& element, IDialogBuilderCallback* callback,
                             CPaintManagerCore* manager, CContainerUI* parent,
                             std::unique_ptr<CControlUI>& detached) {
    // One element whose children are still being built. The stack holds the path from the top
    // element down to the current one, so deeply nested markup grows this vector rather than the
    // call stack.
    struct OpenElement {
        CMarkupNode element;
        std::unique_ptr<CControlUI> control;
        CMarkupNode nextChild;  // the next child element to build; invalid once all are
    };
    auto firstChildOf = [](const CMarkupNode& node, const CControlUI& control) {
        // A control that cannot hold children drops them unbuilt.
        return control.AsContainer() ? node.GetChild() : CMarkupNode();
    };

    std::unique_ptr<CControlUI> top = CreateControl(element, callback, manager);
    if (!top) return nullptr;
    std::vector<OpenElement> open;
    // Must come before the push, which moves top away and leaves it null.
    CMarkupNode topChildren = firstChildOf(element, *top);
    open.push_back({element, std::move(top), topChildren});

    for (;;) {
        OpenElement& current = open.back();
        if (current.nextChild.IsValid()) {
            const CMarkupNode child = current.nextChild;
            // Advanced before the push_back below, which may reallocate the vector and leave
            // current dangling.
            current.nextChild = child.GetSibling();
            // A child that makes no control is skipped together with everything inside it; its
            // siblings are still built.
            if (std::unique_ptr<CControlUI> control = CreateControl(child, callback, manager)) {
                const CMarkupNode grandChildren = firstChildOf(child, *control);
                open.push_back({child, std::move(control), grandChildren});
            }
            continue;
        }
        // Every child is built and added: the control joins its parent, then takes its own
        // attributes with the manager attached.
        OpenElement finished = std::move(open.back());
        // Popped before the holder is looked up, so that open.back() is now the parent element's
        // entry.
        open.pop_back();
        // Taken while finished still owns the control; the pointer is moved away below, but the
        // control itself stays where it is.
        CControlUI& built = *finished.control;
        // Not null for a nested element: firstChildOf hands out children only for controls that
        // have an AsContainer().
        CContainerUI* holder = open.empty() ? parent : open.back().control->AsContainer();
        if (holder) {
            holder->Add(std::move(finished.control));
        } else {
            detached = std::move(finished.control);
        }
        // Comes after Add so that GetParent() can report the new holder. For A containing B and C,
        // the order of attributes is B, C, then A: a control gets its own only once its children
        // are in place.
        built.SetManager(manager, built.GetParent());
        ApplyAttributes(built, finished.element);
        if (open.empty()) return &built;
    }
}

// Returns the first control built, or null if there was none. The root itself never becomes a
// control; it only carries the settings and the elements to build.
CControlUI* BuildDocument(const CMarkup& markup, IDialogBuilderCallback* callback, CPaintManagerCore* manager,
                          CContainerUI* parent, std::unique_ptr<CControlUI>& result) {
    const CMarkupNode root = markup.GetRoot();
    if (!root.IsValid()) return nullptr;
    if (manager) ApplyWindowSettings(root, *manager);

    CControlUI* first = nullptr;
    for (CMarkupNode child = root.GetChild(); child.IsValid(); child = child.GetSibling()) {
        // Without a parent, result can hold just one control, so building ends at the first
        // success; an element that makes no control does not count, and the next one is tried.
        // With a parent, every child of the root is built and added.
        if (!parent && first) break;
        if (IsWindowSettingElement(child.GetName())) continue;
        CControlUI* built = BuildControlTree(child, callback, manager, parent, result);
        if (!first) first = built;
    }
    return first;
}

}  // namespace

bool CDialogBuilder::LoadLayout(std::u16string_view layout) {
    // The copy supplies the terminating null that the c_str() calls need and a string_view does
    // not promise.
    const std::u16string text(layout);
    // The very first character decides: markup with a space or line break before its "<" is taken
    // for a file name.
    if (!text.empty() && text.front() == u'<') return m_xml.Load(text.c_str());
    return m_xml.LoadFromFile(text.c_str(), kMarkupEncodingUtf8);
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(std::u16string_view layout,
                                                   std::u16string_view resourceType,
                                                   IDialogBuilderCallback* callback,
                                                   CPaintManagerCore* manager) {
    (void)resourceType;
    // Null can mean that the layout did not load or that it held no element that makes a control;
    // the caller cannot tell these apart.
    if (!LoadLayout(layout)) return nullptr;
    return Build(m_xml, callback, manager);
}

// The returned pointer does not own the control, parent does. It is the first of possibly several
// controls added.
CControlUI* CDialogBuilder::Create(std::u16string_view layout, std::u16string_view resourceType,
                                   IDialogBuilderCallback* callback, CPaintManagerCore* manager,
                                   CContainerUI& parent) {
    (void)resourceType;
    if (!LoadLayout(layout)) return nullptr;
    return Build(m_xml, callback, manager, parent);
}

std::unique_ptr<CControlUI> CDialogBuilder::Build(const CMarkup& markup, IDialogBuilderCallback* callback,
                                                  CPaintManagerCore* manager) {
    std::unique_ptr<CControlUI> result;
    BuildDocument(markup, callback, manager, nullptr, result);
    return result;
}

CControlUI* CDialogBuilder::Build(const CMarkup& markup, IDialogBuilderCallback* callback,
                                  CPaintManagerCore* manager, CContainerUI& parent) {
    // Stays empty: with a parent given, each finished top control goes to it through Add.
    std::unique_ptr<CControlUI> unused;
    return BuildDocument(markup, callback, manager, &parent, unused);
}
