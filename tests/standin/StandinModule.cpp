// The DLL's entry points: what COM and regsvr32 call.
#include "tests/standin/StandinModule.h"

#include <exdisp.h>

#include <atomic>

#include "tests/standin/StandinClassFactory.h"
#include "tests/standin/StandinRegistration.h"

namespace {

HINSTANCE g_instance = nullptr;
// Objects live in the apartments of whichever threads made them; COM asks from any.
std::atomic<long> g_objects{0};
// Kept apart from the object count, since a client may lock the server while it holds no object.
std::atomic<long> g_locks{0};

}  // namespace

namespace StandinModule {

HINSTANCE Instance() {
    return g_instance;
}
void ObjectCreated() {
    ++g_objects;
}
void ObjectDestroyed() {
    --g_objects;
}
void Lock(bool lock) {
    g_locks += lock ? 1 : -1;
}
// Either count alone keeps the DLL loaded: 0 objects and 1 lock still give false.
bool CanUnload() {
    return g_objects == 0 && g_locks == 0;
}

// The static initializer runs once, even when several threads arrive together, so later calls do
// nothing more. The address of Pin itself tells Windows which module to pin.
void Pin() {
    static const bool pinned = [] {
        HMODULE module = nullptr;
        return ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                    reinterpret_cast<LPCWSTR>(&Pin), &module) != FALSE;
    }();
    (void)pinned;
}

}  // namespace StandinModule

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // ModulePath() needs this handle at registration: for a null one Windows would return the
        // path of the running program instead of the DLL's.
        g_instance = instance;
        ::DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_WebBrowser) return CLASS_E_CLASSNOTAVAILABLE;
    return MakeComObject<StandinClassFactory>()->QueryInterface(iid, object);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return StandinModule::CanUnload() ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    return RegisterStandinBrowser();
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    return UnregisterStandinBrowser();
}
