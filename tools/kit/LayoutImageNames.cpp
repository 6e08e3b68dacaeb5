/*
 * Collects image names from two sources into one list: the Image elements directly under the
 * markup's root, then the descriptors of the controls in the built tree. Names from both pass
 * through AddOnce, which drops empty ones and keeps the first place of a repeated one. The order
 * of the two passes and of the tree walk therefore decides the order of the result.
 */
#include "tools/kit/LayoutImageNames.h"

#include <algorithm>

#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/image/ImageDescriptor.h"

namespace {

constexpr std::u16string_view kImageElement = u"Image";

void AddOnce(std::vector<std::u16string>& names, std::u16string_view name) {
    if (name.empty()) return;
    // A linear search keeps the list in first-seen order, which sorting or a set would lose.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

void AddDescriptor(std::vector<std::u16string>& names, const CDuiString& descriptor) {
    if (descriptor.IsEmpty()) return;
    ImageDescriptorReader reader(descriptor.View(), {});
    ImageDrawAttributes draw;
    while (reader.Next(draw)) {
        // The resource type is tested for each draw, so one descriptor can add some of its files
        // and skip others.
        if (draw.resourceType.empty()) AddOnce(names, draw.file);
    }
}

void AddControlImages(std::vector<std::u16string>& names, const CControlUI& control) {
    AddDescriptor(names, control.GetBkImage());
    // The cast also accepts classes derived from CButtonUI, so their state images are listed too.
    if (const auto* button = dynamic_cast<const CButtonUI*>(&control)) {
        AddDescriptor(names, button->GetNormalImage());
        AddDescriptor(names, button->GetHotImage());
        AddDescriptor(names, button->GetPushedImage());
        AddDescriptor(names, button->GetFocusedImage());
        AddDescriptor(names, button->GetDisabledImage());
    }
}

}  // namespace

std::vector<std::u16string> LayoutImageNames(const CControlUI& root, const CMarkup& markup) {
    std::vector<std::u16string> names;
    for (CMarkupNode child = markup.GetRoot().GetChild(); child.IsValid(); child = child.GetSibling()) {
        if (std::u16string_view(child.GetName()) != kImageElement) continue;
        if (std::u16string_view(child.GetAttributeValue(u"restype")).empty())
            AddOnce(names, child.GetAttributeValue(u"name"));
    }
    // Document order without recursion: a skin may nest as deeply as it likes.
    std::vector<const CControlUI*> pending{&root};
    // The vector serves as a stack of borrowed pointers; the tree must stay unchanged during the
    // walk.
    while (!pending.empty()) {
        const CControlUI* control = pending.back();
        pending.pop_back();
        AddControlImages(names, *control);
        if (const CContainerUI* container = control->AsContainer()) {
            // Children are pushed last to first so that the first is popped next. With children A
            // and B, and A1 inside A, the visits run root, A, A1, B.
            for (int i = container->GetCount() - 1; i >= 0; --i) pending.push_back(container->GetItemAt(i));
        }
    }
    return names;
}
