// The launcher's entry point: the whole life of the process around the message loop.
#include <windows.h>

#include "app/BrowserDocumentMode.h"
#include "app/ClientConfig.h"
#include "app/ComApartment.h"
#include "app/ConfigResource.h"
#include "app/MessageCaption.h"
#include "app/SingleInstance.h"
#include "launcher/LauncherNames.h"
#include "login/MicroClientLogin.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

constexpr wchar_t kLoginWindowTitle[] = L"Valdrenne";
constexpr wchar_t kAlreadyRunningText[] = L"微端已经运行了。";

// Exit code when the login window cannot be created at all: without it nothing would ever
// end the message loop, so the program ends at once and says so through its exit code.
constexpr int kExitNoWindow = 1;

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    CPaintManagerUI::SetInstance(instance);
    CPaintManagerUI::SetResourceDll(instance);

    CMarkup reader;
    LoadConfigResource(reader, kConfigResourceId);
    ParseConfig(reader, GetConfig());

    CMicroClientLogin* login = GetLoginWindow();
    const wchar_t* instanceName = GetConfig().GetClientName().WideData();

    if (UniqueKernelHandle running(::OpenMutexW(MUTEX_ALL_ACCESS, TRUE, instanceName)); running) {
        ::MessageBoxW(nullptr, kAlreadyRunningText, kMessageCaption, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    SingleInstance marker(instanceName);

    // Before the login window exists: its frame makes the first browser control, which reads
    // the document mode once for the whole process.
    EnsureBrowserDocumentMode();

    if (!login->Create(nullptr, kLoginWindowTitle, kLoginWindowStyle, 0, 0, 0, 0, 0, nullptr)) {
        return kExitNoWindow;
    }
    login->CenterWindow();
    // Always shown normally, whatever show command the process was started with.
    ::ShowWindow(login->GetHWND(), SW_SHOWNORMAL);
    // The player's first sight of the launcher: painted now, before the loop hands the web
    // frame its first paint, which creates the browser control and takes far longer.
    ::UpdateWindow(login->GetHWND());
    // COM and OLE are for the browsers, the first of which the web frame's first paint makes
    // in the loop below: started here, after the first frame, their libraries (bound at first
    // call) load while the player already sees the launcher.
    ComApartment apartment;

    // Ends when the login window, on being destroyed, posts the quit message. The window
    // object has deleted itself by then.
    CPaintManagerUI::MessageLoop();
    return 0;
}
