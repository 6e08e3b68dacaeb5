// The import slots of the system functions the launcher binds at their first call (see
// LateBinding.h): the browser's and the tray's libraries, none of which the first frame needs.
// Linked into the launcher only, ahead of the import libraries, so that these definitions are
// the ones the calls use and the libraries' import entries are never pulled in. A function
// used by the launcher and missing here would bring its library back into the start; the
// launcher's import test names the libraries allowed at start-up.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include "app/LateBinding.h"

namespace {

constexpr wchar_t kCommonControls[] = L"comctl32.dll";
constexpr wchar_t kOle[] = L"ole32.dll";
constexpr wchar_t kOleAutomation[] = L"oleaut32.dll";
constexpr wchar_t kShell[] = L"shell32.dll";

}  // namespace

// One import slot: named as the compiler calls it, `__imp__NAME@BYTES`, and first pointing at
// the stub that binds it. BYTES is checked against the headers' declaration of NAME.
#define MC_LATE_BOUND(LIBRARY, NAME, BYTES)                                                          \
    static_assert(LateBound<decltype(::NAME)>::kArgumentBytes == BYTES, "argument bytes of " #NAME); \
    namespace {                                                                                      \
    constexpr char kProcedure_##NAME[] = #NAME;                                                      \
    }                                                                                                \
    extern "C" void* g_importSlot_##NAME asm("__imp__" #NAME "@" #BYTES);                            \
    void* g_importSlot_##NAME = reinterpret_cast<void*>(                                             \
        &LateBound<decltype(::NAME)>::FirstCall<g_importSlot_##NAME, LIBRARY, kProcedure_##NAME>);

MC_LATE_BOUND(kCommonControls, InitCommonControlsEx, 4)

MC_LATE_BOUND(kOle, CLSIDFromProgID, 8)
MC_LATE_BOUND(kOle, CLSIDFromString, 8)
MC_LATE_BOUND(kOle, CoCreateInstance, 20)
MC_LATE_BOUND(kOle, CoInitialize, 4)
MC_LATE_BOUND(kOle, CoUninitialize, 0)
MC_LATE_BOUND(kOle, OleInitialize, 4)
MC_LATE_BOUND(kOle, OleUninitialize, 0)

MC_LATE_BOUND(kOleAutomation, SafeArrayAccessData, 8)
MC_LATE_BOUND(kOleAutomation, SafeArrayCreateVector, 12)
MC_LATE_BOUND(kOleAutomation, SafeArrayDestroy, 4)
MC_LATE_BOUND(kOleAutomation, SafeArrayUnaccessData, 4)
MC_LATE_BOUND(kOleAutomation, SysAllocStringLen, 8)
MC_LATE_BOUND(kOleAutomation, SysFreeString, 4)
MC_LATE_BOUND(kOleAutomation, SysStringLen, 4)
MC_LATE_BOUND(kOleAutomation, VariantClear, 4)
MC_LATE_BOUND(kOleAutomation, VariantInit, 4)

MC_LATE_BOUND(kShell, ShellExecuteW, 24)
MC_LATE_BOUND(kShell, Shell_NotifyIconW, 8)
