#pragma once

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>
#include <oleidl.h>
#include <wrl/client.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/standin/CallJournal.h"
#include "tests/standin/ComObjectBase.h"
#include "tests/standin/DriverMailbox.h"
#include "tests/standin/EventSinks.h"
#include "tests/standin/PageView.h"
#include "tests/standin/StandinDocument.h"
#include "tests/standin/StandinFrame.h"
#include "tests/standin/UnimplementedWebBrowser2.h"

// The tests' WebBrowser control. It does what a host relies on the system's browser for,
// with no HTML engine behind it: it activates in place in a window of its own, fires
// DWebBrowserEvents2 with the system browser's argument layout, loads pages by asking the
// server for them (so the server sees the request and the page gets its <title>), keeps a
// document with a title, a body and a style, and records every call its host makes.
//
// Navigation follows the real control's rhythm: Navigate2 fires BeforeNavigate2 inside the
// call and honours Cancel; the page then loads from the message loop, and NavigateComplete2
// and DocumentComplete follow. A newer navigation supersedes one still loading.
//
// A test drives it from outside through its DriverMailbox: the page navigates, a frame
// navigates, the title changes, the player right-clicks or starts a download, the page opens,
// closes, places or sizes a window, the player follows a link the host wrote into the page.
class StandinBrowser final
    : public ComObjectBase<UnimplementedWebBrowser2, IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject,
                           IViewObject2, IConnectionPointContainer, IPersistStreamInit>,
      private DriverMailboxOwner {
public:
    StandinBrowser();
    ~StandinBrowser() override;

    // For the connection point.
    HRESULT AdviseEventSink(IUnknown* sink, DWORD* cookie);
    HRESULT UnadviseEventSink(DWORD cookie);

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IWebBrowser2 (the rest answers E_NOTIMPL and is recorded)
    STDMETHODIMP Navigate(BSTR url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                          VARIANT* headers) override;
    STDMETHODIMP Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                           VARIANT* headers) override;
    STDMETHODIMP Refresh() override;
    STDMETHODIMP Refresh2(VARIANT* level) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP get_Document(IDispatch** document) override;
    STDMETHODIMP get_LocationURL(BSTR* url) override;
    STDMETHODIMP get_LocationName(BSTR* name) override;
    STDMETHODIMP get_Busy(VARIANT_BOOL* busy) override;
    STDMETHODIMP get_ReadyState(READYSTATE* state) override;
    STDMETHODIMP get_Silent(VARIANT_BOOL* silent) override;
    STDMETHODIMP put_Silent(VARIANT_BOOL silent) override;
    STDMETHODIMP get_Application(IDispatch** application) override;
    STDMETHODIMP get_RegisterAsBrowser(VARIANT_BOOL* registered) override;
    STDMETHODIMP put_RegisterAsBrowser(VARIANT_BOOL registered) override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) override;
    STDMETHODIMP SetHostNames(LPCOLESTR application, LPCOLESTR object) override;
    STDMETHODIMP Close(DWORD saveOption) override;
    STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) override;
    STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
    STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG message, IOleClientSite* activeSite, LONG index, HWND parent,
                        LPCRECT position) override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) override;
    STDMETHODIMP Update() override;
    STDMETHODIMP IsUpToDate() override;
    STDMETHODIMP GetUserClassID(CLSID* clsid) override;
    STDMETHODIMP GetUserType(DWORD form, LPOLESTR* userType) override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) override;
    STDMETHODIMP Unadvise(DWORD connection) override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) override;
    STDMETHODIMP SetColorScheme(LOGPALETTE* palette) override;

    // IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
    STDMETHODIMP InPlaceDeactivate() override;
    STDMETHODIMP UIDeactivate() override;
    STDMETHODIMP SetObjectRects(LPCRECT position, LPCRECT clip) override;
    STDMETHODIMP ReactivateAndUndo() override;
    STDMETHODIMP TranslateAccelerator(LPMSG message) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;

    // IViewObject, IViewObject2
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDevice,
                      HDC draw, LPCRECTL bounds, LPCRECTL windowBounds,
                      BOOL(STDMETHODCALLTYPE* keepGoing)(ULONG_PTR), ULONG_PTR keepGoingArgument) override;
    STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                             HDC targetDevice, LOGPALETTE** colours) override;
    STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
    STDMETHODIMP Unfreeze(DWORD freeze) override;
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    // IPersist, IPersistStreamInit
    STDMETHODIMP GetClassID(CLSID* clsid) override;
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM stream) override;
    STDMETHODIMP Save(LPSTREAM stream, BOOL clearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) override;
    STDMETHODIMP InitNew() override;

private:
    // One navigation from BeforeNavigate2 until its page has loaded (or it ended otherwise).
    struct Navigation {
        unsigned id = 0;
        std::wstring url;
        // The frame that navigates; null when the page itself does.
        Microsoft::WRL::ComPtr<StandinFrame> frame;
        std::wstring targetFrameName;
        bool refresh = false;
        // The driver waiting for this navigation to end, if any.
        HWND answerTo = nullptr;
    };

    HRESULT NotImplemented(const char* method) override;
    void Call(std::string_view name, JsonObject details = {}) { m_journal->Call(name, std::move(details)); }
    IDispatch* PageDispatch() { return static_cast<IWebBrowser2*>(this); }
    static std::wstring FrameName(const Navigation& navigation) {
        return navigation.frame ? navigation.frame->Name() : std::wstring();
    }
    IDispatch* DispatchOf(const Navigation& navigation) {
        return navigation.frame ? static_cast<IDispatch*>(navigation.frame.Get()) : PageDispatch();
    }

    // Activation (StandinBrowserActivation.cpp)
    HRESULT ActivateInPlace(IOleClientSite* activeSite, LPCRECT position, bool uiActivate);
    void ActivateUi();
    // What InPlaceDeactivate, UIDeactivate and SetObjectRects do, also when we do it on our
    // own account (the site goes, Close): the journal keeps only what the host asked.
    void DeactivateInPlace();
    void DeactivateUi();
    void MoveTo(const RECT& position);
    void ShowStatus(std::wstring status);

    // Navigation (StandinBrowserNavigation.cpp)
    HRESULT StartNavigation(const std::wstring& url, Microsoft::WRL::ComPtr<StandinFrame> frame,
                            const std::wstring& targetFrameName, HWND answerTo);
    void StartRefresh(long level, HWND answerTo);
    void LoadPending(unsigned navigationId);
    void CompletePage(const Navigation& navigation, const std::wstring& title);
    void EndPending(std::string_view outcome);
    void Finish(const Navigation& navigation, JsonObject outcome);
    void AskHostInformation();
    void AskDownloadControl();
    Microsoft::WRL::ComPtr<StandinFrame> FrameNamed(const std::wstring& name);
    Microsoft::WRL::ComPtr<IDocHostUIHandler> CurrentUiHandler(std::string* whose);

    // Driver commands (StandinBrowserNavigation.cpp)
    void RunDriverCommand(const DriverCommand& command) override;
    void RunPostedWork(WPARAM what, LPARAM detail) override;
    void ChangeTitle(const std::wstring& title, HWND answerTo);
    void ShowContextMenu(HWND answerTo);
    void StartDownload(const std::wstring& url, HWND answerTo);
    // The page's keyboard and scripts (StandinBrowserPageInput.cpp)
    void FocusPage(HWND answerTo);
    void RaiseScriptError(HWND answerTo);
    void NoteKey(UINT message, WPARAM key);
    std::string Describe() const;

    // A page's windows (StandinBrowserWindows.cpp)
    void OpenWindow(const std::wstring& url, const std::wstring& how, HWND answerTo);
    void CloseWindow(HWND answerTo);
    void SetWindowRect(const std::vector<std::wstring>& arguments, HWND answerTo);
    void FollowLink(const std::wstring& id, HWND answerTo);

    const unsigned m_instance;
    SharedJournal m_journal;
    DriverMailbox m_mailbox;
    PageView m_view;
    EventSinks m_sinks;

    Microsoft::WRL::ComPtr<IOleClientSite> m_clientSite;
    Microsoft::WRL::ComPtr<IOleInPlaceSite> m_inPlaceSite;
    Microsoft::WRL::ComPtr<IOleInPlaceFrame> m_frame;
    Microsoft::WRL::ComPtr<IOleInPlaceUIWindow> m_uiWindow;
    bool m_uiActive = false;
    RECT m_rect = {};
    SIZEL m_extent = {};
    bool m_silent = false;

    Microsoft::WRL::ComPtr<StandinDocument> m_document;
    std::wstring m_location;
    std::wstring m_status;
    std::map<std::wstring, Microsoft::WRL::ComPtr<StandinFrame>> m_frames;
    std::optional<Navigation> m_pending;
    unsigned m_lastNavigation = 0;
    // What the host answered when the current page was loaded.
    std::optional<DWORD> m_hostInfoFlags;
    std::optional<long> m_downloadControl;
    // The browser whose page opened this one's window (window.opener), 0 for none; and
    // whether the host said that this one is a browser window of its own.
    unsigned m_opener = 0;
    bool m_registeredAsBrowser = false;
};

// Asked of a window a host hands back through NewWindow3: answered by stand-ins only, with
// the StandinBrowser itself (as its IWebBrowser2).
// {5B1C2E7A-8F3D-4C61-9A0E-2D7F4B8C1E35}
inline constexpr IID kStandinBrowserIdentity = {
    0x5b1c2e7a, 0x8f3d, 0x4c61, {0x9a, 0x0e, 0x2d, 0x7f, 0x4b, 0x8c, 0x1e, 0x35}};
