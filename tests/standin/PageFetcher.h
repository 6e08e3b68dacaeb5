#pragma once

#include <windows.h>

#include <string>

// Fetches a page the way the browser would ask for it, so that the server sees the request
// and the stand-in knows the page's title. No engine: the body is only read for its title.
struct PageResponse {
    // S_OK when the server answered (whatever its status); otherwise why not, as the
    // INET_E_ codes the browser reports in NavigateError.
    HRESULT connection = E_FAIL;
    DWORD status = 0;
    std::string body;
};

// url must be http or https.
PageResponse FetchPage(const std::wstring& url);

// True when the address needs the network; about:blank and the like load from nowhere.
bool IsNetworkAddress(const std::wstring& url);
