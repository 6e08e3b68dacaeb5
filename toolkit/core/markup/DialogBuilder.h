#pragma once

#include <memory>
#include <string_view>

#include "toolkit/core/markup/DialogBuilderCallback.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/text/DuiString.h"

class CContainerUI;
class CControlUI;
class CPaintManagerCore;

// Builds a window's control tree from a layout.
//
//   1. The root element's Font children declare the window's fonts and its Image children
//      preload images, in document order, before anything else (Default is accepted and
//      ignored).
//   2. When the root is named Window, its attributes configure the window: size, sizebox,
//      caption, roundcorner, bktrans.
//   3. The root's other children are built in document order. An element's children are
//      built and added to it before its own attributes are applied, in document order, with
//      the manager attached to it; it is added to its parent before that too. A control that
//      holds no children drops whatever is written inside it. A name outside the layout
//      vocabulary goes to the callback; without a control from it the element is skipped
//      with everything inside it.
//   4. The first control built directly under the root is the result.
//
// The manager is optional (without one, fonts and window attributes are not read). Building
// walks the document with a list of its own, so a layout nested however deeply cannot
// exhaust the stack.
class CDialogBuilder {
public:
    // layout is the layout text itself when it starts with "<", else the name of a skin
    // package entry. resourceType is kept for callers that name one; layouts are only ever
    // read by entry name or as text, where it plays no part. Null when the layout cannot be
    // read (GetLastErrorMessage says why) or holds no control.
    std::unique_ptr<CControlUI> Create(std::u16string_view layout, std::u16string_view resourceType = {},
                                       IDialogBuilderCallback* callback = nullptr,
                                       CPaintManagerCore* manager = nullptr);
    // The same, adding every control built directly under the root to parent; the first of
    // them (owned by parent), or null.
    CControlUI* Create(std::u16string_view layout, std::u16string_view resourceType,
                       IDialogBuilderCallback* callback, CPaintManagerCore* manager, CContainerUI& parent);

    // From a document already loaded. Controls built directly under the root after the first
    // have nowhere to go without a parent and are not built.
    static std::unique_ptr<CControlUI> Build(const CMarkup& markup, IDialogBuilderCallback* callback,
                                             CPaintManagerCore* manager);
    static CControlUI* Build(const CMarkup& markup, IDialogBuilderCallback* callback,
                             CPaintManagerCore* manager, CContainerUI& parent);

    const CMarkup& GetMarkup() const { return m_xml; }
    CDuiString GetLastErrorMessage() const { return m_xml.GetLastErrorMessage(); }
    CDuiString GetLastErrorLocation() const { return m_xml.GetLastErrorLocation(); }

private:
    bool LoadLayout(std::u16string_view layout);

    CMarkup m_xml;
};
