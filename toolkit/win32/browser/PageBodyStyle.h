#pragma once

#include <windows.h>

#include <exdisp.h>

// The launcher's windows frame the page themselves: once a document has loaded, its body
// loses its scroll bars and its border. A document without a body is left alone.
void RemovePageScrollBarsAndBorder(IWebBrowser2& browser);
