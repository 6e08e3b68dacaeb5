#include "tests/standin/PageFetcher.h"

#include <urlmon.h>
#include <wininet.h>

#include "toolkit/win32/handles/UniqueHandle.h"

namespace {

// Here rather than beside the other handles: only the stand-in fetches pages, and WinINet's
// header is no header for everyone.
struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() { return nullptr; }
    static void Close(Handle handle) { ::InternetCloseHandle(handle); }
};
using UniqueInternetHandle = UniqueHandle<InternetHandleTraits>;

// Pages of a test server on this machine answer at once; a server that hangs must not hang
// the host's window for longer than this.
constexpr DWORD kTimeoutMs = 5000;
// Far more than any page of ours; the title sits near the top anyway.
constexpr size_t kMaximumBody = 1 << 20;

HRESULT ConnectionFailure() {
    switch (::GetLastError()) {
        case ERROR_INTERNET_NAME_NOT_RESOLVED:
            return INET_E_RESOURCE_NOT_FOUND;
        case ERROR_INTERNET_TIMEOUT:
            return INET_E_CONNECTION_TIMEOUT;
        case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
        case ERROR_INTERNET_INVALID_URL:
            return INET_E_UNKNOWN_PROTOCOL;
        default:
            return INET_E_CANNOT_CONNECT;
    }
}

}  // namespace

bool IsNetworkAddress(const std::wstring& url) {
    return _wcsnicmp(url.c_str(), L"http://", 7) == 0 || _wcsnicmp(url.c_str(), L"https://", 8) == 0;
}

PageResponse FetchPage(const std::wstring& url) {
    PageResponse response;
    UniqueInternetHandle session(::InternetOpenW(L"Mozilla/4.0 (compatible; MicroclientStandinBrowser)",
                                                 INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session) {
        response.connection = ConnectionFailure();
        return response;
    }
    DWORD timeout = kTimeoutMs;
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        ::InternetSetOptionW(session.Get(), option, &timeout, sizeof timeout);

    // Always from the server: a test counts the requests that reach it.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                        INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
    UniqueInternetHandle request(::InternetOpenUrlW(session.Get(), url.c_str(), nullptr, 0, flags, 0));
    if (!request) {
        response.connection = ConnectionFailure();
        return response;
    }
    response.connection = S_OK;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (::HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                         nullptr))
        response.status = status;

    char buffer[8192];
    DWORD read = 0;
    while (response.body.size() < kMaximumBody &&
           ::InternetReadFile(request.Get(), buffer, sizeof buffer, &read) && read > 0)
        response.body.append(buffer, read);
    return response;
}
