#include "tools/kit/FileReplacement.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/win32/handles/UniqueHandle.h"
#include "tools/kit/FileKindWindows.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/SystemErrorText.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// WriteFile counts in DWORDs.
constexpr std::size_t kLargestSingleWrite = 1u << 30;
// Temporary names are tried until one is free; this many taken in a row means something else
// is wrong.
constexpr int kTemporaryNameAttempts = 100;
constexpr char kNameCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kLongestPath = 32768;

[[noreturn]] void Refuse(const fs::path& target, const std::string& why) {
    throw KitFailure{kExitBadInput, "cannot write " + Quoted(target.string()) + ": " + why};
}

[[noreturn]] void FailWriting(const fs::path& target, const std::string& what) {
    Refuse(target, what + ": " + LastSystemErrorText());
}

// The one temporary file being written, for the console control handler. Windows runs the
// handler on a thread of its own while the kit goes on, so the two take turns through a lock;
// the handler keeps it to the end, so that no rename follows its clean-up.
SRWLOCK g_temporaryLock = SRWLOCK_INIT;
wchar_t g_temporaryPath[kLongestPath];
bool g_temporaryPending = false;

class TemporaryLock {
public:
    TemporaryLock() { ::AcquireSRWLockExclusive(&g_temporaryLock); }
    ~TemporaryLock() { ::ReleaseSRWLockExclusive(&g_temporaryLock); }
    TemporaryLock(const TemporaryLock&) = delete;
    TemporaryLock& operator=(const TemporaryLock&) = delete;
};

// Every event a console sends ends the kit: Ctrl+C, Ctrl+Break, its window closed, the user
// logging off. The temporary file is opened with FILE_SHARE_DELETE, so it can be deleted while
// the kit still writes it; it is gone once the process is.
BOOL WINAPI RemoveTemporaryOnConsoleEvent(DWORD) {
    ::AcquireSRWLockExclusive(&g_temporaryLock);
    if (g_temporaryPending) ::DeleteFileW(g_temporaryPath);
    // On to the next handler; in the end the system's own ends the process.
    return FALSE;
}

// Installed once, before the first temporary file, and never under the lock: the system may
// hold its own lock of the handlers while it runs them, which SetConsoleCtrlHandler takes too.
void InstallConsoleHandler() {
    static const bool installed = ::SetConsoleCtrlHandler(RemoveTemporaryOnConsoleEvent, TRUE) != 0;
    (void)installed;
}

// Six characters that make the temporary name unlikely to be taken; CREATE_NEW makes sure.
std::wstring TemporarySuffix() {
    static unsigned long long counter = 0;
    // splitmix64 of the time, the process and a count: different names from attempt to attempt
    // and from one kit to another running beside it.
    unsigned long long value = ::GetTickCount64() ^
                               (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                               (++counter * 0x9E3779B97F4A7C15ull);
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    value ^= value >> 31;
    std::wstring suffix;
    for (int i = 0; i < 6; ++i, value /= sizeof kNameCharacters - 1)
        suffix += static_cast<wchar_t>(kNameCharacters[value % (sizeof kNameCharacters - 1)]);
    return suffix;
}

// A temporary file beside the target, removed again unless it has been put in the target's
// place, also when the console ends the kit while it exists.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& destination, const fs::path& target) {
        const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
        InstallConsoleHandler();
        for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
            const fs::path candidate =
                folder / (L"." + destination.filename().wstring() + L"." + TemporarySuffix());
            if (candidate.native().size() >= kLongestPath) {
                ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
                break;
            }
            const TemporaryLock locked;
            m_file.Reset(::CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (m_file) {
                m_path = candidate;
                std::copy(m_path.native().begin(), m_path.native().end(), g_temporaryPath);
                g_temporaryPath[m_path.native().size()] = L'\0';
                g_temporaryPending = true;
                return;
            }
            const DWORD error = ::GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
        FailWriting(target, "cannot create a temporary file in " + Quoted(folder.string()));
    }
    ~TemporaryFile() {
        const TemporaryLock locked;
        m_file.Reset();
        if (!m_path.empty()) ::DeleteFileW(m_path.c_str());
        Forget();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& Path() const { return m_path; }

    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            DWORD written = 0;
            const auto chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestSingleWrite));
            if (!::WriteFile(m_file.Get(), bytes.data(), chunk, &written, nullptr) || written == 0)
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool Flush() { return ::FlushFileBuffers(m_file.Get()) != 0; }
    // Closing reports write errors that a full disk kept until now.
    bool Close() { return ::CloseHandle(m_file.Release()) != 0; }

    // ReplaceFileW keeps what the replaced file had that the new one should keep: its access
    // control list, attributes, creation time. Given full paths: some implementations take a
    // bare name for one without a folder.
    void PutInPlaceOf(const fs::path& destination, bool replacing, const fs::path& target) {
        const TemporaryLock locked;
        constexpr DWORD kMoveFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
        if (!replacing) {
            if (!::MoveFileExW(m_path.c_str(), destination.c_str(), kMoveFlags))
                FailWriting(target, "cannot put " + Quoted(m_path.string()) + " in its place");
        } else if (!::ReplaceFileW(fs::absolute(destination).c_str(), fs::absolute(m_path).c_str(), nullptr,
                                   0, nullptr, nullptr)) {
            if (::GetLastError() != ERROR_UNABLE_TO_MOVE_REPLACEMENT)
                FailWriting(target, "cannot put " + Quoted(m_path.string()) + " in its place");
            // The old file is gone, and the new one did not get its name: the temporary file
            // holds the only copy now. It takes the name as a new file would, or stays.
            if (!::MoveFileExW(m_path.c_str(), destination.c_str(), kMoveFlags)) {
                const std::string reason = LastSystemErrorText();
                const std::string kept = m_path.string();
                m_path.clear();
                Forget();
                Refuse(target, "the old file was removed, but the new one could not take its name (" +
                                   reason + "): it is in " + Quoted(kept));
            }
        }
        m_path.clear();
        Forget();
    }

private:
    // Under the lock.
    void Forget() { g_temporaryPending = false; }

    UniqueFileHandle m_file;
    fs::path m_path;
};

// The path without the \\?\ that GetFinalPathNameByHandleW puts in front of it.
fs::path WithoutLongPathPrefix(std::wstring path) {
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return fs::path(L"\\\\" + path.substr(8));
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() >= 6 && path[5] == L':')
        return fs::path(path.substr(4));
    return fs::path(path);
}

// Where the bytes really go: the target, or the file a link there leads to.
fs::path Destination(const fs::path& target) {
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return target;
    const UniqueFileHandle itself(
        ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // A reparse point that is no link (a file kept in the cloud) is replaced where it is.
    if (!itself || LinkReparseTag(itself.Get()) == 0) return target;
    const UniqueFileHandle leadsTo(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!leadsTo) Refuse(target, "it is a symbolic link that leads to no file: " + LastSystemErrorText());
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            leadsTo.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) FailWriting(target, "cannot tell where the symbolic link leads");
        if (length < buffer.size()) return WithoutLongPathPrefix(std::wstring(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

// Whether there is a file to replace, once it is known to be one the kit may replace.
bool ReplaceableFile(const fs::path& target, const fs::path& destination) {
    const std::string what =
        destination == target ? "it" : Quoted(destination.string()) + ", where it leads,";
    if (NamesWindowsDevice(destination))
        Refuse(target, what + " is a device, not a regular file: refusing to replace it");
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!::GetFileAttributesExW(destination.c_str(), GetFileExInfoStandard, &attributes)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        FailWriting(target, "cannot look at " + Quoted(destination.string()));
    }
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        Refuse(target, what + " is a folder, not a regular file: refusing to replace it");
    if (attributes.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        Refuse(target, what + " is read-only (its read-only attribute is set): refusing to replace it");
    // Opened as the replacement will need it, written and removed, without changing a byte:
    // whether this user may, whether another program holds it, and what it is.
    const UniqueFileHandle file(::CreateFileW(destination.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                              OPEN_EXISTING, 0, nullptr));
    if (!file) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            Refuse(target, what + " is read-only for this user: refusing to replace it");
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            Refuse(
                target,
                what + " is in use by another program (a launcher running from it?): refusing to replace it");
        FailWriting(target, "cannot open " + Quoted(destination.string()));
    }
    if (const char* kind = NoRegularFileKind(file.Get()))
        Refuse(target, what + " is " + kind + ", not a regular file: refusing to replace it");
    return true;
}

}  // namespace

// Windows keeps a file's permissions in its access control list, which ReplaceFileW carries
// over by itself: there is nothing to take here.
FileMode FileModeOf(const fs::path&) {
    return FileMode{fs::perms::unknown};
}

void ReplaceFileContents(const fs::path& target, std::string_view bytes, const FileMode&) {
    const fs::path destination = Destination(target);
    const bool replacing = ReplaceableFile(target, destination);

    TemporaryFile temporary(destination, target);
    if (!temporary.Write(bytes))
        FailWriting(target, "writing " + Quoted(temporary.Path().string()) + " failed");
    if (!temporary.Flush()) FailWriting(target, "cannot flush " + Quoted(temporary.Path().string()));
    if (!temporary.Close()) FailWriting(target, "cannot close " + Quoted(temporary.Path().string()));
    temporary.PutInPlaceOf(destination, replacing, target);
}
