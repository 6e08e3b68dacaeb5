// The Windows kit's file rules in Windows' terms (tools/kit/*Windows.cpp): device names are
// refused before anything is opened, a folder, a read-only file and a file another program
// holds are refused and left as they were, a file is replaced whole with nothing left beside
// it, a folder's entries are named in UTF-8 and told apart, and the reasons read as the Linux
// kit's do.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/win32/handles/UniqueHandle.h"
#include "tools/kit/FileKindWindows.h"
#include "tools/kit/FileReplacement.h"
#include "tools/kit/FolderEntries.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/SystemErrorText.h"
#include "tools/kit/WholeFile.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own, with a name beyond ASCII, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        // The process id keeps two running test programs apart and the counter keeps two folders
        // of one run apart: the first folder of process 812 ends in "812-1", its second in
        // "812-2".
        m_path = fs::temp_directory_path() / (L"mc-kit-文件-" + std::to_wstring(::GetCurrentProcessId()) +
                                              L"-" + std::to_wstring(++s_count));
        fs::create_directories(m_path);
    }
    ~ScratchFolder() {
        // Takes the error of opening or removing the folder, which would otherwise be thrown out
        // of a destructor and end the process.
        std::error_code ignored;
        // Windows does not delete a file that carries the read-only attribute, and one of the
        // tests leaves such a file, so the attributes are reset before the removal.
        for (const auto& entry : fs::recursive_directory_iterator(m_path, ignored))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(m_path, ignored);
    }
    // A copy would remove the folder a second time, or while the other one is still using it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path operator/(const std::wstring& name) const { return m_path / name; }
    const fs::path& Path() const { return m_path; }

    // Sorted because a directory iterator promises no order; two listings can then be compared
    // with ==. Entries of subfolders are not listed.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        for (const auto& entry : fs::directory_iterator(m_path))
            names.push_back(entry.path().filename().wstring());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    static inline int s_count = 0;
    fs::path m_path;
};

// Binary mode keeps line ends as given. The stream closes on return, so no handle of the test's
// own is left to disturb the sharing checks.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, so the tests compare against text that is
// not empty.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the KitFailure the call throws; empty when it throws none.
template <typename Call>
std::string RefusalOf(Call call) {
    // Only KitFailure is caught; another exception reaches the test framework as a failure. A call
    // that refuses nothing yields "", in which no expected phrase is found, so the caller's check
    // fails too.
    try {
        call();
    } catch (const KitFailure& failure) {
        // Checked here so that every refusal a test provokes is also held to the exit code for bad
        // input.
        EXPECT_EQ(failure.exitCode, kExitBadInput) << failure.message;
        return failure.message;
    }
    return "";
}

TEST(KitWindowsFiles, DeviceNamesAreToldApartFromFileNames) {
    const struct {
        const wchar_t* path;
        bool device;
    } cases[] = {
        {L"NUL", true},
        {L"nul.txt", true},
        {L"C:\\skins\\CON", true},
        {L"out/Aux.png", true},
        {L"COM1", true},
        {L"com9.zip", true},
        {L"LPT\u00B9", true},
        {L"NUL .txt", true},
        {L"COM1:", true},
        {L"C:NUL", true},
        {L"CONIN$", true},
        {L"\\\\.\\pipe\\kit", true},
        {L"//./COM3", true},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {L"NULL", false},
        {L"COM10", false},
        {L"COM", false},
        {L"console.txt", false},
        {L"C:\\CON\\skin.zip", false},
        {L"\\\\?\\C:\\skins\\skin.zip", false},
        {L"\\\\?\\UNC\\server\\share\\skin.zip", false},
        {L"\\\\server\\share\\nulls.xml", false},
        {L"skin.zip:stream", false},
        {L"aux_file.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesWindowsDevice(fs::path(c.path)), c.device) << fs::path(c.path).string();
    }
}

TEST(KitWindowsFiles, ReasonsReadAsTheLinuxKitsDo) {
    // Windows tells a missing file from a missing folder on the way to it; both codes must give
    // the one text.
    const struct {
        DWORD code;
        const char* text;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, "No such file or directory"},
        {ERROR_PATH_NOT_FOUND, "No such file or directory"},
        {ERROR_ACCESS_DENIED, "Permission denied"},
        {ERROR_DISK_FULL, "No space left on device"},
        {ERROR_SHARING_VIOLATION, "it is in use by another program"},
    };
    // The code is set again right before each call, since other system calls in between may change
    // the thread's last error.
    for (const auto& c : cases) {
        ::SetLastError(c.code);
        EXPECT_EQ(LastSystemErrorText(), c.text) << c.code;
    }
    // Any other reason in the system's words, with its number.
    ::SetLastError(ERROR_NOT_SUPPORTED);
    EXPECT_NE(LastSystemErrorText().find("(Windows error 50)"), std::string::npos) << LastSystemErrorText();
}

TEST(KitWindowsFiles, ReadsOnlyARegularFileThatNobodyWrites) {
    const ScratchFolder folder;
    const fs::path file = folder / L"设置.xml";
    WriteFile(file, "<microClient/>");
    const std::vector<std::uint8_t> bytes = ReadWholeFile(file, "settings");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<microClient/>");
    // The file has 14 bytes and the limit is 4. Exceeding the limit is no refusal: the result is
    // flagged and carries no bytes, not the first four.
    const BoundedFile bounded = ReadBoundedFile(file, "settings", 4);
    EXPECT_TRUE(bounded.tooLarge);
    EXPECT_TRUE(bounded.bytes.empty());

    EXPECT_NE(RefusalOf([&] { ReadWholeFile(L"NUL", "settings"); }).find("'NUL' is a device"),
              std::string::npos);
    EXPECT_NE(RefusalOf([&] { ReadWholeFile(folder.Path(), "settings"); }).find("is a folder"),
              std::string::npos);
    EXPECT_NE(
        RefusalOf([&] { ReadWholeFile(folder / L"缺失.xml", "settings"); }).find("No such file or directory"),
        std::string::npos);
    {
        // Another program writing it at this moment: the kit does not read half of it.
        const UniqueFileHandle writer(::CreateFileW(file.c_str(), GENERIC_WRITE,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                    OPEN_EXISTING, 0, nullptr));
        // Without the open handle the next check would prove nothing. The writer shares both
        // reading and writing, so a reader that also shared writing would get the file open and
        // read it.
        ASSERT_TRUE(writer);
        EXPECT_NE(RefusalOf([&] { ReadWholeFile(file, "settings"); }).find("in use by another program"),
                  std::string::npos);
    }
}

TEST(KitWindowsFiles, ReplacesAFileWholeAndLeavesNothingBesideIt) {
    const ScratchFolder folder;
    const fs::path file = folder / L"启动器.exe";
    // No file exists yet whose mode could be carried over, hence the unknown permissions; the
    // second replacement takes the mode from the file itself.
    ReplaceFileContents(file, "new file", FileMode{fs::perms::unknown});
    EXPECT_EQ(ReadFile(file), "new file");
    ReplaceFileContents(file, "replaced", FileModeOf(file));
    EXPECT_EQ(ReadFile(file), "replaced");
    // The listing must hold the target alone, so a temporary file left behind would show here.
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"启动器.exe"});
}

TEST(KitWindowsFiles, RefusesWhatIsNoFileItMayReplaceAndLeavesIt) {
    const struct {
        const char* what;
        std::wstring name;
        void (*make)(const fs::path&);
        const char* says;
    } cases[] = {
        {"a folder", L"文件夹", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
        {"a read-only file", L"只读.png",
         [](const fs::path& p) {
             WriteFile(p, "before");
             ::SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
         },
         "read-only attribute"},
        {"a device", L"NUL", [](const fs::path&) {}, "is a device"},
        {"a device with an extension", L"com1.zip", [](const fs::path&) {}, "is a device"},
    };
    // A fresh folder for each case, so that its listing holds only what that case made.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScratchFolder folder;
        // A device name stays one inside a folder, so the device cases make nothing and their
        // listing must stay empty.
        const fs::path target = folder / c.name;
        c.make(target);
        const std::vector<std::wstring> before = folder.Names();
        const std::string refusal =
            RefusalOf([&] { ReplaceFileContents(target, "after", FileMode{fs::perms::unknown}); });
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
        EXPECT_NE(refusal.find(target.filename().string() + "'"), std::string::npos) << refusal;
        EXPECT_EQ(folder.Names(), before);
        // True for the read-only case, the only one whose set-up writes a file.
        if (fs::is_regular_file(target)) {
            EXPECT_EQ(ReadFile(target), "before");
        }
    }
}

TEST(KitWindowsFiles, AFileAnotherProgramHoldsIsLeftAsItWas) {
    const ScratchFolder folder;
    const fs::path file = folder / L"运行中.exe";
    WriteFile(file, "before");
    {
        // Open as a running program's file is: shared with readers only.
        const UniqueFileHandle holder(
            ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
        // FileModeOf runs inside the call as well, so a refusal from either function is caught.
        const std::string refusal = RefusalOf([&] { ReplaceFileContents(file, "after", FileModeOf(file)); });
        EXPECT_NE(refusal.find("in use by another program"), std::string::npos) << refusal;
    }
    EXPECT_EQ(ReadFile(file), "before");
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"运行中.exe"});
}

TEST(KitWindowsFiles, AFoldersEntriesAreNamedInUtf8AndToldApart) {
    const ScratchFolder folder;
    // Made out of order; the names must come back by their bytes, which begin with 0x41, 0x61,
    // 0x62 and 0xE5.
    WriteFile(folder / L"b.png", "b");
    WriteFile(folder / L"图.png", "picture");
    WriteFile(folder / L"A.xml", "<Window/>");
    fs::create_directory(folder / L"art");

    const FolderEntries entries(folder.Path(), "skin folder");
    // Sorted byte by byte: upper case before lower case, UTF-8 beyond ASCII last.
    EXPECT_EQ(entries.Names(), (std::vector<std::string>{"A.xml", "art", "b.png", "图.png"}));
    EXPECT_EQ(entries.Look("图.png").kind, EntryKind::RegularFile);
    EXPECT_EQ(entries.Look("art").kind, EntryKind::Folder);
    const BoundedFile read = entries.Read("图.png", "skin file", 1024);
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "picture");
    // Look reports a folder as a kind of entry, while Read refuses it.
    EXPECT_NE(RefusalOf([&] { entries.Read("art", "skin file", 1024); }).find("is a folder"),
              std::string::npos);
    EXPECT_NE(RefusalOf([&] { entries.Look("缺失.png"); }).find("cannot look at '缺失.png'"),
              std::string::npos);

    // The same file under two names is one file; another file is another.
    const std::optional<FileIdentity> picture = IdentityOf(folder / L"图.png");
    // Must hold before the value is dereferenced below; two empty results would also compare
    // equal.
    ASSERT_TRUE(picture);
    // The detour through the art folder gives another spelling of the path, so equality cannot
    // come from comparing names.
    EXPECT_EQ(IdentityOf(folder.Path() / L"art" / L".." / L"图.png"), picture);
    EXPECT_EQ(entries.Look("图.png").identity, *picture);
    EXPECT_NE(IdentityOf(folder / L"b.png"), picture);
    EXPECT_FALSE(IdentityOf(folder / L"缺失.png"));
    // The constructor itself refuses a missing folder, before any entry is asked for.
    EXPECT_NE(
        RefusalOf([&] { FolderEntries(folder / L"缺失", "skin folder"); }).find("cannot open skin folder"),
        std::string::npos);
}

}  // namespace
