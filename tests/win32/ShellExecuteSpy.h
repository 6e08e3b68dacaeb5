#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

// Notes every ShellExecuteW call this program makes while the spy lives, and passes each on to
// the system unchanged (or, for tests where nothing may start, to nobody). It takes the place of the function in this program's own import
// table, so the code under test stays exactly as it ships; a call it would not make shows as
// an empty list at once, with no waiting for a program that never starts.
class ShellExecuteSpy {
public:
    struct Call {
        HWND owner;
        std::wstring verb;
        std::wstring file;
        bool hasParameters;
        bool hasDirectory;
        INT show;
    };

    explicit ShellExecuteSpy(bool passOn = true) : m_passOn(passOn) {
        s_current = this;
        m_slot = FindImportSlot("shell32.dll", "ShellExecuteW");
        if (m_slot) m_original = Swap(reinterpret_cast<void*>(&ShellExecuteSpy::Replacement));
    }
    ~ShellExecuteSpy() {
        if (m_slot) Swap(m_original);
        s_current = nullptr;
    }
    ShellExecuteSpy(const ShellExecuteSpy&) = delete;
    ShellExecuteSpy& operator=(const ShellExecuteSpy&) = delete;

    bool Installed() const { return m_slot != nullptr; }
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    using Function = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

    static HINSTANCE WINAPI Replacement(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                        LPCWSTR directory, INT show) {
        ShellExecuteSpy* spy = s_current;
        if (!spy) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
        spy->m_calls.push_back(Call{owner, verb ? verb : L"(null)", file ? file : L"(null)", parameters != nullptr,
                                    directory != nullptr, show});
        if (!spy->m_passOn) return reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
        return reinterpret_cast<Function>(spy->m_original)(owner, verb, file, parameters, directory, show);
    }

    // The import table entry through which this program calls module!function.
    static void** FindImportSlot(const char* module, const char* function) {
        auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) return nullptr;
        for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             descriptor->Name != 0; ++descriptor) {
            if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), module) != 0) continue;
            const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(
                base + (descriptor->OriginalFirstThunk ? descriptor->OriginalFirstThunk : descriptor->FirstThunk));
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
            for (; names->u1.AddressOfData != 0; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                    return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
        return nullptr;
    }

    void* Swap(void* replacement) {
        DWORD previous = 0;
        ::VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &previous);
        void* old = *m_slot;
        *m_slot = replacement;
        ::VirtualProtect(m_slot, sizeof(void*), previous, &previous);
        return old;
    }

    static inline ShellExecuteSpy* s_current = nullptr;
    bool m_passOn;
    void** m_slot = nullptr;
    void* m_original = nullptr;
    std::vector<Call> m_calls;
};
