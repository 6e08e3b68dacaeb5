#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/window/PaintManagerCore.h"

// One layout read and built the way a launcher window builds its own at creation: the entry's
// bytes parsed as UTF-8 by the toolkit's reader, then the control tree built into the
// window's manager (window attributes and fonts included). Where the launcher would show its
// failure box, this says why: the archive's reason with the entry name as its location (as
// the reader records it), the reader's last error, or, for a layout that parses but builds no
// control, kNoControlReason with the root element as its location.
class LayoutBuild {
public:
    static constexpr std::u16string_view kNoControlReason = u"Layout holds no control";

    LayoutBuild(std::u16string_view entryName, const ZipEntryRead& read, CPaintManagerCore& manager);
    LayoutBuild(const LayoutBuild&) = delete;
    LayoutBuild& operator=(const LayoutBuild&) = delete;

    bool Ok() const { return m_root != nullptr; }
    // The parsed document (empty when the layout could not be read or parsed).
    const CMarkup& Markup() const { return m_markup; }
    // The built tree, until it is taken.
    CControlUI* Root() const { return m_root.get(); }
    std::unique_ptr<CControlUI> TakeRoot() { return std::move(m_root); }

    // Why the launcher would not build it, in UTF-8; empty when it would.
    std::string Reason() const;
    // The text at the failure point, made fit for one line and safe for a terminal (see
    // PrintableText: CR, LF and TAB are written as \r, \n and \t, other controls escaped).
    std::string Location() const;

private:
    CMarkup m_markup;
    std::unique_ptr<CControlUI> m_root;
    std::u16string m_reason;
    std::u16string m_location;
};
