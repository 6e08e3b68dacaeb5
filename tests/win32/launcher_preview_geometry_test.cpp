// The kit's preview of the launcher's windows against the windows themselves, in one process
// under Wine with the launcher's own skin package, settings and icon. The login window is made
// as start-up makes it and the game window as the hand-off makes it; beside each, its layout
// is built from the same package bytes into a manager without a window and set up the way the
// kit's preview sets it up (tools/kit/KitWindow, SkinPreviewCommand). Every control of both
// trees must then agree: where it lies, whether it shows and floats, what it says and draws
// behind it. A change to what one window does in its own InitWindow that the shared set-up
// does not also make shows here, control by control.
//
// This program is stamped after each link with a login address on a port where nothing
// listens: the login page stays blank, and nothing in the windows waits for it.

#include "tests/win32/LauncherMessageLoop.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ClientConfig.h"
#include "app/ConfigResource.h"
#include "game/MircroClientPlayFrame.h"
#include "game/SkinWindowDefaults.h"
#include "launcher/GameWindowSetup.h"
#include "launcher/LauncherNames.h"
#include "launcher/LoginWindowSetup.h"
#include "login/MicroClientLogin.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/render/RenderEngine.h"
#include "toolkit/core/text/TrueTypeTextRenderer.h"
#include "toolkit/core/text/Utf8.h"
#include "toolkit/core/window/PaintManagerCore.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/resources/ResourceBytes.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

using launcher_loop::PumpPending;
using launcher_loop::PumpUntil;

// As start-up creates the login window and the login web frame the game window.
constexpr wchar_t kLoginTitle[] = L"Valdrenne";
constexpr wchar_t kGameTitle[] = L"tembrel";
constexpr DWORD kGameStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
// Nothing listens there: the game page stays blank as well.
constexpr char16_t kGameAddress[] = u"http://127.0.0.1:9/play?client=1";

constexpr wchar_t kSkinPackageType[] = L"ZIPRES";

// --- What a window shows, as text ---------------------------------------------------------------

// One fact about a window or one of its controls, written out so that a difference prints
// the way it reads.
struct Fact {
    std::string field;
    std::string value;
};

// The window itself, or one control, named by its name and its place in the tree.
struct Row {
    std::string what;
    std::vector<Fact> facts;
};

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}
std::string Text(SIZE s) {
    return std::to_string(s.cx) + " x " + std::to_string(s.cy);
}
std::string Text(bool b) {
    return b ? "yes" : "no";
}
std::string Text(const CDuiString& s) {
    return "\"" + Utf16ToUtf8(s.View()) + "\"";
}

std::string LogoImageText(const CPaintManagerCore& manager) {
    const TImageInfo* logo = manager.GetImage(kLogoImageName);
    if (!logo) return "none";
    return std::to_string(logo->nX) + " x " + std::to_string(logo->nY) +
           (logo->alphaChannel ? ", blended" : ", opaque");
}

// clientSize is the one fact the manager cannot tell: the launcher's window has its own, the
// preview the size it lays out at.
Row WindowRow(const CPaintManagerCore& manager, SIZE clientSize) {
    return {"the window",
            {{"client size", Text(clientSize)},
             {"caption", Text(manager.GetCaptionRect())},
             {"size box", Text(manager.GetSizeBox())},
             {"round corner", Text(manager.GetRoundCorner())},
             {"transparent background", Text(manager.IsBackgroundTransparent())},
             {"image Logo.png", LogoImageText(manager)}}};
}

// Every control in tree order; the place is the path of item indexes from the root.
void AddControlRows(const CControlUI& control, const std::string& place, std::vector<Row>& rows) {
    const std::string name =
        control.GetName().IsEmpty() ? "(unnamed)" : Utf16ToUtf8(control.GetName().View());
    rows.push_back({name + " at " + place,
                    {{"class", Utf16ToUtf8(control.GetClass())},
                     {"pos", Text(control.GetPos())},
                     {"visible", Text(control.IsVisible())},
                     {"float", Text(control.IsFloat())},
                     {"text", Text(control.GetText())},
                     {"bkimage", Text(control.GetBkImage())}}});
    const CContainerUI* container = control.AsContainer();
    if (!container) return;
    for (int i = 0; i < container->GetCount(); ++i)
        AddControlRows(*container->GetItemAt(i), place + "." + std::to_string(i), rows);
}

std::vector<Row> RowsOf(const CPaintManagerCore& manager, SIZE clientSize) {
    std::vector<Row> rows = {WindowRow(manager, clientSize)};
    if (manager.GetRoot()) AddControlRows(*manager.GetRoot(), "root", rows);
    return rows;
}

// One line per fact that differs; empty when the two agree everywhere. Where the trees part
// (another control at the same place, or one tree longer), the rest cannot be paired up.
std::string Differences(const std::vector<Row>& launcher, const std::vector<Row>& preview) {
    std::string lines;
    for (size_t i = 0; i < launcher.size() || i < preview.size(); ++i) {
        if (i >= launcher.size() || i >= preview.size() || launcher[i].what != preview[i].what) {
            lines += "the trees part: the launcher has " +
                     (i < launcher.size() ? launcher[i].what : std::string("nothing more")) +
                     ", the preview " + (i < preview.size() ? preview[i].what : std::string("nothing more")) +
                     "\n";
            break;
        }
        const std::vector<Fact>& ours = launcher[i].facts;
        const std::vector<Fact>& theirs = preview[i].facts;
        for (size_t f = 0; f < ours.size(); ++f) {
            if (ours[f].value == theirs[f].value) continue;
            lines += launcher[i].what + ": " + ours[f].field + " is " + ours[f].value + " in the launcher, " +
                     theirs[f].value + " in the preview\n";
        }
    }
    return lines;
}

// --- The launcher's side -------------------------------------------------------------------------

SIZE ClientSizeOf(HWND window) {
    RECT client = {};
    ::GetClientRect(window, &client);
    return SIZE{client.right - client.left, client.bottom - client.top};
}

// The window has been painted: its tree is laid out at its present size.
bool LaidOut(WindowImplBase& window, const char16_t* placedControl) {
    CPaintManagerUI& manager = window.GetPaintManager();
    const CControlUI* control = manager.FindControl(placedControl);
    return control && !::IsRectEmpty(&control->GetPos()) && !manager.IsUpdateNeeded();
}

// Destroys the window at the end of the scope, also when an assertion leaves early.
class WindowScope {
public:
    explicit WindowScope(HWND window) : m_window(window) {}
    ~WindowScope() {
        if (::IsWindow(m_window)) ::DestroyWindow(m_window);
    }
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    HWND m_window;
};

void PaintNow(HWND window) {
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The program's icon as the game window takes its logo from it: the system's small-icon size,
// made an image record.
std::unique_ptr<TImageInfo> ProgramIconAtSmallSize() {
    const UniqueIcon icon(static_cast<HICON>(
        ::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconResourceId), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    return std::unique_ptr<TImageInfo>(CRenderEngine::LoadImageFromHICON(icon.Get()));
}

// --- The preview's side --------------------------------------------------------------------------

// The skin package in this program's resources, read in place, as the kit reads a package.
const CZipArchive* SkinPackage() {
    static const std::optional<CZipArchive> package = CZipArchive::Open(
        FindResourceBytes(::GetModuleHandleW(nullptr), kSkinPackageResourceId, kSkinPackageType));
    return package ? &*package : nullptr;
}

ImageByteSource PackageImages() {
    return [](std::u16string_view name, EntryBytes& bytes) {
        ZipEntryRead read = SkinPackage()->Read(name, ZipSizeLimit::None);
        if (!read.Ok()) return false;
        bytes = std::move(read.bytes);
        return true;
    };
}

// A launcher window as the kit previews it: no native window, the package's images, the kit's
// TrueType text, the layout read as the launcher reads its entries (UTF-8 bytes).
class Preview {
public:
    Preview() : m_manager(PackageImages()) {
        m_manager.SetTextRenderer(std::make_unique<TrueTypeTextRenderer>());
    }

    // False, with the reason as a test failure, when the layout cannot be built.
    bool Build(std::u16string_view layoutFile) {
        const ZipEntryRead read = SkinPackage()->Read(layoutFile, ZipSizeLimit::Layout);
        EXPECT_TRUE(read.Ok()) << read.detail;
        if (!read.Ok()) return false;
        CMarkup markup;
        const bool parsed = markup.LoadFromMem(read.bytes.data(), read.bytes.size(), kMarkupEncodingUtf8);
        EXPECT_TRUE(parsed) << Utf16ToUtf8(markup.GetLastErrorMessage().View());
        return parsed && m_manager.AttachDialog(CDialogBuilder::Build(markup, nullptr, &m_manager));
    }
    void LayOut(SIZE client) {
        m_manager.SetClientSize(client);
        m_manager.LayoutIfNeeded();
    }
    CPaintManagerCore& Manager() { return m_manager; }

private:
    CPaintManagerCore m_manager;
};

// --- The tests -----------------------------------------------------------------------------------

class LauncherPreviewGeometry : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const HRESULT ole = ::OleInitialize(nullptr);
        ASSERT_TRUE(SUCCEEDED(ole));
        CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
        CPaintManagerUI::SetResourceDll(::GetModuleHandleW(nullptr));
        // The settings as start-up reads them.
        CMarkup reader;
        LoadConfigResource(reader, kConfigResourceId);
        ASSERT_TRUE(ParseConfig(reader, GetConfig())) << "the settings resource was not read";
        ASSERT_NE(SkinPackage(), nullptr) << "the skin package resource is missing or no archive";
    }
    void TearDown() override { PumpPending(); }
};

TEST_F(LauncherPreviewGeometry, TheLoginWindowIsLaidOutAsThePreviewShowsIt) {
    const CMicroClientConfig& config = GetConfig();
    ASSERT_GT(config.GetLoginFrameSize().cx, 0) << "the shipped settings give the login window a size";

    CMicroClientLogin* login = GetLoginWindow();
    ASSERT_NE(login, nullptr);
    const HWND window = login->Create(nullptr, kLoginTitle, kLoginWindowStyle, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(window, nullptr);
    const WindowScope scope(window);
    login->CenterWindow();
    ::ShowWindow(window, SW_SHOWNORMAL);
    PaintNow(window);
    ASSERT_TRUE(PumpUntil([&] { return LaidOut(*login, kCloseButtonName); }));
    const SIZE client = ClientSizeOf(window);
    const std::vector<Row> launcher = RowsOf(login->GetPaintManager(), client);

    Preview preview;
    ASSERT_TRUE(preview.Build(kLoginLayoutFile));
    SetUpLoginWindow(preview.Manager(), config);
    // Laid out at the launcher's size, so that a window of another size shows once, as its
    // size, and not again in every control that follows an edge. The kit shows the login
    // window at loginFrameSize: that is the size it claims.
    preview.LayOut(client);
    const std::vector<Row> previewed = RowsOf(preview.Manager(), config.GetLoginFrameSize());

    const std::string differences = Differences(launcher, previewed);
    EXPECT_TRUE(differences.empty()) << differences;
    // What was compared is the set-up, not only the bare layout: the launcher floated its
    // buttons.
    EXPECT_TRUE(login->GetPaintManager().FindControl(kCloseButtonName)->IsFloat());
}

TEST_F(LauncherPreviewGeometry, TheGameWindowIsLaidOutAsThePreviewShowsIt) {
    auto* game = new CMircroClientPlayFrame();
    game->SetGameUrl(CDuiString(kGameAddress));
    const HWND window = game->Create(nullptr, kGameTitle, kGameStyle, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(window, nullptr);
    const WindowScope scope(window);
    game->CenterWindow();
    PaintNow(window);
    ASSERT_TRUE(PumpUntil([&] { return LaidOut(*game, kBrowserControlName); }));
    ASSERT_FALSE(::IsZoomed(window));
    const SIZE client = ClientSizeOf(window);
    const std::vector<Row> launcher = RowsOf(game->GetPaintManager(), client);
    const CControlUI* logo = game->GetPaintManager().FindControl(kLogoControlName);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->GetBkImage(), kLogoImageName) << "the launcher's logo is not the program's icon";

    std::unique_ptr<TImageInfo> icon = ProgramIconAtSmallSize();
    ASSERT_NE(icon, nullptr);
    Preview preview;
    ASSERT_TRUE(preview.Build(kGameLayoutFile));
    // A blank page has no title: the label keeps what the layout gives it, as the launcher's does.
    SetUpGameWindow(preview.Manager(), std::move(icon->bitmap), u"");
    // As for the login window: the kit claims the restored size, the layout has the launcher's.
    preview.LayOut(client);
    const std::vector<Row> previewed = RowsOf(preview.Manager(), kGameWindowRestoredClient);

    const std::string differences = Differences(launcher, previewed);
    EXPECT_TRUE(differences.empty()) << differences;
}

}  // namespace
