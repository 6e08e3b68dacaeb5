#include "tools/kit/LayoutBuild.h"

#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/PrintableText.h"

LayoutBuild::LayoutBuild(std::u16string_view entryName, const ZipEntryRead& read,
                         CPaintManagerCore& manager) {
    if (!read.Ok()) {
        // The reader keeps the archive's reason and names the entry as where it failed.
        m_reason = ZipReadReason(read.status);
        m_location = entryName;
        return;
    }
    if (!m_markup.LoadFromMem(read.bytes.data(), read.bytes.size(), kMarkupEncodingUtf8)) {
        m_reason = m_markup.GetLastErrorMessage().Str();
        m_location = m_markup.GetLastErrorLocation().Str();
        return;
    }
    m_root = CDialogBuilder::Build(m_markup, nullptr, &manager);
    if (!m_root) {
        m_reason = kNoControlReason;
        // The markup did parse, so the place named is its root: a root element Window gives
        // "<Window>".
        const CMarkupNode root = m_markup.GetRoot();
        m_location = root.IsValid() ? u"<" + std::u16string(root.GetName()) + u">" : u"(no element)";
    }
}

std::string LayoutBuild::Reason() const {
    return Utf16ToUtf8(m_reason);
}

std::string LayoutBuild::Location() const {
    return PrintableText(Utf16ToUtf8(m_location));
}
