#include "game/TrayIcon.h"

#include <cstring>
#include <string_view>

#include "launcher/TrayTip.h"
#include "toolkit/win32/text/WideText.h"

namespace {

// The whole structure as Windows Vista and later know it, balloon icon included.
constexpr DWORD kNotifyIconDataSize = 956;
static_assert(sizeof(NOTIFYICONDATAW) == kNotifyIconDataSize, "the complete NOTIFYICONDATAW");
static_assert(sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) == kTrayTipCapacity, "the tip field");

// The game window has one icon, so its id is simply 0.
constexpr UINT kTrayIconId = 0;

}  // namespace

CTrayIcon::CTrayIcon() {
    std::memset(&m_data, 0, sizeof(m_data));
}

CTrayIcon::~CTrayIcon() {
    Remove();
}

void CTrayIcon::Add(HWND owner, HICON icon, const wchar_t* tip) {
    m_owner = owner;
    m_icon = icon;
    m_data.cbSize = kNotifyIconDataSize;
    m_data.hWnd = owner;
    m_data.uID = kTrayIconId;
    m_data.uFlags = NIF_MESSAGE | NIF_ICON;
    m_data.uCallbackMessage = kTrayCallbackMessage;
    m_data.hIcon = icon;
    if (tip) {
        m_data.uFlags |= NIF_TIP;
        const std::u16string_view fitted = FitTrayTip(AsUtf16(tip));
        std::memcpy(m_data.szTip, fitted.data(), fitted.size() * sizeof(char16_t));
        m_data.szTip[fitted.size()] = L'\0';
    }
    // Without a notification area the game simply runs on without its icon.
    ::Shell_NotifyIconW(NIM_ADD, &m_data);
}

void CTrayIcon::AddAgain() {
    if (!m_data.hWnd) return;
    // The message may come while the shell still shows the icon (any program can send it):
    // the icon is then changed in place, not added a second time, so the tray never holds two.
    if (!::Shell_NotifyIconW(NIM_MODIFY, &m_data)) ::Shell_NotifyIconW(NIM_ADD, &m_data);
}

UINT TaskbarCreatedMessage() {
    static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
    return message;
}

void CTrayIcon::Remove() {
    if (m_data.hWnd) {
        ::Shell_NotifyIconW(NIM_DELETE, &m_data);
        std::memset(&m_data, 0, sizeof(m_data));
    }
    m_owner = nullptr;
}
