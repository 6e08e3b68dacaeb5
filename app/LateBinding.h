#pragma once

#include <windows.h>

#include <cstddef>
#include <type_traits>

// Binding a system function at its first call instead of at process start.
//
// Every call the compiler makes to a function the headers declare as imported goes through
// one pointer, the import slot (`__imp__Name@N`). The system's loader fills the slots of
// every import before the program's first instruction and loads each imported library to do
// so, with all it depends on: under Wine the libraries of the browsers, the tray and the
// tooltips (ole32, oleaut32, shell32, comctl32) cost about 15 ms of a start of 170, and none
// of them is needed before the first frame. The launcher defines those slots itself
// (LateBoundSystemFunctions.cpp), each one pointing at a stub that loads the library, looks
// the function up, puts its address in the slot and forwards the call; every later call goes
// straight to the function, as with an import the loader had bound.

// The address of PROCEDURE in the system library LIBRARY, also stored in SLOT. The library is
// looked for in the system folder only, never beside the executable, so that no file put
// there can stand in for it (the side-by-side common controls the manifest asks for are still
// found: that redirection comes before the search). A library or function that cannot be
// found ends the process, as the loader would have refused to start it: nothing after a
// missing system function could go on sensibly.
void* BindSystemFunction(void*& slot, const wchar_t* library, const char* procedure);

// Exit code when a system library or function is missing: ERROR_MOD_NOT_FOUND and
// ERROR_PROC_NOT_FOUND, as the loader reports them.
constexpr UINT kExitSystemLibraryMissing = ERROR_MOD_NOT_FOUND;
constexpr UINT kExitSystemFunctionMissing = ERROR_PROC_NOT_FOUND;

template <typename Signature>
struct LateBound;

// Every function bound this way is a WINAPI one: its import slot's name ends in the bytes its
// arguments take on the stack, which kArgumentBytes computes from the headers' own
// declaration so that a slot's name is checked against it. A reference is passed as a pointer.
template <typename Argument>
using PassedAs = std::conditional_t<std::is_reference_v<Argument>, void*, Argument>;
template <typename Argument>
constexpr size_t kStackBytes = (sizeof(PassedAs<Argument>) + 3) / 4 * 4;

template <typename Result, typename... Arguments>
struct LateBound<Result WINAPI(Arguments...)> {
    static constexpr size_t kArgumentBytes = (kStackBytes<Arguments> + ... + 0);

    template <void*& Slot, const wchar_t* Library, const char* Procedure>
    static Result WINAPI FirstCall(Arguments... arguments) {
        using Function = Result(WINAPI*)(Arguments...);
        return reinterpret_cast<Function>(BindSystemFunction(Slot, Library, Procedure))(arguments...);
    }
};
