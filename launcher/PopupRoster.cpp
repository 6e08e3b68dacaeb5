#include "launcher/PopupRoster.h"

#include <algorithm>

std::optional<unsigned> PopupRoster::Admit() {
    if (m_open.size() >= kMaxOpen) return std::nullopt;
    m_open.push_back(++m_lastNumber);
    return m_lastNumber;
}

void PopupRoster::Release(unsigned number) {
    const auto found = std::find(m_open.begin(), m_open.end(), number);
    if (found != m_open.end()) m_open.erase(found);
}

bool PopupRoster::IsOpen(unsigned number) const {
    return std::find(m_open.begin(), m_open.end(), number) != m_open.end();
}
