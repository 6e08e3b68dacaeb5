#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// The launcher's open popup windows, counted: a page that opens windows in a loop must not
// exhaust the desktop, so at most kMaxOpen are open at once and the next one is refused
// until one of them has closed. Each admitted popup gets a number never given out before.
class PopupRoster {
public:
    static constexpr std::size_t kMaxOpen = 8;

    // The number of a popup that may open now; nothing while kMaxOpen are open.
    std::optional<unsigned> Admit();
    // The popup has closed; a number that is not open changes nothing.
    void Release(unsigned number);

    bool IsOpen(unsigned number) const;
    std::size_t OpenCount() const { return m_open.size(); }

private:
    std::vector<unsigned> m_open;
    unsigned m_lastNumber = 0;
};
