#include "runner/windows/host_window.h"
#include "runner/windows/standin/standin_engine.h"
#include "runner/windows/win32_api.h"
#include "test_support.h"

#include <gtest/gtest.h>

using namespace tarvelion::win;
using tarvelion::win::standin::Record;
using tarvelion::win::standin::Reply;
using tarvelion::win::test::pumpUntil;
using tarvelion::win::test::WindowRect;
using tarvelion::win::test::windowRect;

namespace {

// The embedding belongs to the fixture while each host is a local of the test body, so the host is
// destroyed before the embedding it was built on.
class HostWindowTest : public ::testing::Test {
protected:
    // The record is shared by the whole process; lines left from an earlier test would satisfy
    // contains() and distort the order checks.
    void SetUp() override { Record::instance().clear(); }
    // Runs after a failed ASSERT as well, so a fake installed by one test cannot answer queries in
    // the next.
    void TearDown() override { resetWin32Api(); }

    // Stores the outcome in m_created and returns the host even when creation failed, which lets
    // the failure tests use the same helper. Callers that need a working window must check
    // m_created themselves.
    std::unique_ptr<HostWindow> createHost(standin::Options options = {})
    {
        // This destroys the embedding of an earlier call, so a host made by that call must already
        // be gone.
        m_embedding = std::make_unique<standin::Embedding>(options);
        auto host = std::make_unique<HostWindow>(EngineProject{}, *m_embedding);
        m_created = host->create(L"Tarvelion", {10, 10}, {1600, 900});
        return host;
    }
    // Created, with its first frame drawn and so shown.
    std::unique_ptr<HostWindow> shownHost()
    {
        auto host = createHost();
        // A fatal ASSERT cannot be used in a function that returns a value, so a failure here is
        // only noted and the test goes on.
        EXPECT_TRUE(m_created);
        EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(host->handle()) != 0; }));
        return host;
    }
    static HWND viewOf(const HostWindow &host)
    {
        return FindWindowExW(host.handle(), nullptr, standin::kViewClassName, nullptr);
    }
    // Needs every bit of WS_OVERLAPPEDWINDOW, while borderless() needs all of them cleared. A
    // window that lost only part of its frame satisfies neither, so a half-finished toggle fails
    // both checks.
    static bool framed(HWND window)
    {
        return (GetWindowLongPtrW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW;
    }
    static bool borderless(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == 0; }
    static WindowRect monitorRect(HWND window)
    {
        MONITORINFO info{};
        // GetMonitorInfoW rejects the structure unless its size is filled in first.
        info.cbSize = sizeof(info);
        // Calls the system directly and not through win32Api(), so this gives the real monitor
        // even while a test has faked the host's queries.
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
        return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
                info.rcMonitor.bottom - info.rcMonitor.top};
    }
    static Reply toggle(HWND view, std::optional<std::string> arguments = std::nullopt)
    {
        return standin::callChannel(view, kWindowChannelName, "toggleFullscreen", arguments);
    }

    std::unique_ptr<standin::Embedding> m_embedding;
    bool m_created = false;
};

// The call takes ownership of the result object, so the answer is written to a string the caller
// keeps. That string must outlive the object.
class CapturedResult : public MethodResult {
public:
    explicit CapturedResult(std::string &reply) : m_reply(reply) {}
    void success() override { m_reply = "success"; }
    void notImplemented() override { m_reply = "not implemented"; }
    void error(const std::string &code, const std::string &) override { m_reply = "error " + code; }

private:
    std::string &m_reply;
};

// A negative position means the line was not recorded, so callers check for at least 0 before they
// trust a comparison.
int orderOf(const std::string &line)
{
    return Record::instance().indexOf(line);
}

bool anyHookDuringShutdown()
{
    for (const std::string &line : Record::instance().lines()) {
        // With a start position of 0, rfind matches only at the beginning of the line, so whatever
        // follows the prefix does not matter.
        if (line.rfind("hook-during-shutdown", 0) == 0)
            return true;
    }
    return false;
}

} // namespace

TEST_F(HostWindowTest, CreationStartsTheEngineRegistersThePluginsAndEmbedsTheView)
{
    auto host = createHost();
    ASSERT_TRUE(m_created);
    RECT client;
    GetClientRect(host->handle(), &client);

    // The size in the expected line is that of the client area, so a controller created with the
    // outer window size would not be found.
    const std::string controller = "view-controller " + std::to_string(client.right) + "x" + std::to_string(client.bottom);
    // The sequence matters at its end: the next-frame callback is in place before the redraw is
    // forced, so the frame that redraw produces cannot slip past it.
    const int steps[] = {
        orderOf(controller),
        orderOf("registrar TarvelionMediaLibrariesPlugin"),
        orderOf("registrar TarvelionVideoOutputPlugin"),
        orderOf("plugin-registered video-output"),
        orderOf("registrar TarvelionSystemVolumePlugin"),
        orderOf("plugin-registered system-volume"),
        orderOf("channel-open tarvelion/window"),
        orderOf("next-frame-callback"),
        orderOf("force-redraw"),
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // A missing step has a negative position and would still count as earlier than its
        // successor: -1 before 3 passes the comparison below. Each position is therefore checked
        // by itself too.
        EXPECT_GE(steps[i], 0);
        if (i > 0) {
            EXPECT_LT(steps[i - 1], steps[i]);
        }
    }
    HWND view = viewOf(*host);
    ASSERT_NE(view, nullptr);
    RECT viewRect;
    GetClientRect(view, &viewRect);
    EXPECT_EQ(viewRect.right, client.right);
    EXPECT_EQ(viewRect.bottom, client.bottom);
}

TEST_F(HostWindowTest, StaysHiddenUntilTheEngineHasDrawnItsFirstFrame)
{
    standin::Options options;
    options.holdFirstFrame = true;
    auto host = createHost(options);
    ASSERT_TRUE(m_created);
    // The condition never holds, so this keeps handling messages for the full 300 ms and gives a
    // window that shows itself too early time to do so.
    pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(IsWindowVisible(host->handle()));
    EXPECT_FALSE(Record::instance().contains("first-frame"));

    SendMessageW(viewOf(*host), standin::kReleaseFirstFrame, 0, 0);
    EXPECT_TRUE(pumpUntil([&] { return IsWindowVisible(host->handle()) != 0; }));
    EXPECT_TRUE(Record::instance().contains("first-frame"));
}

TEST_F(HostWindowTest, CreationFailsWhenTheEngineOrItsViewDoesNotStart)
{
    // Each pass breaks exactly one part: first the engine with the view left working, then the
    // view with the engine left working.
    for (bool failEngine : {true, false}) {
        SCOPED_TRACE(failEngine);
        standin::Options options;
        options.failEngine = failEngine;
        options.failView = !failEngine;
        // The host goes out of scope at the end of each pass, before the next createHost()
        // replaces the embedding under it.
        auto host = createHost(options);
        EXPECT_FALSE(m_created);
        EXPECT_FALSE(Record::instance().contains("channel-open tarvelion/window"));
    }
}

TEST_F(HostWindowTest, ToggleFullscreenTwiceReturnsToTheSameRectangle)
{
    auto host = shownHost();
    HWND window = host->handle();
    // Moves the window away from the 1600 x 900 at (10, 10) it was created with, so a toggle that
    // merely returned to the creation rectangle would fail.
    SetWindowPos(window, nullptr, 120, 80, 1300, 700, SWP_NOZORDER | SWP_NOACTIVATE);
    const WindowRect before = windowRect(window);

    EXPECT_EQ(toggle(viewOf(*host)), Reply::success);
    EXPECT_TRUE(borderless(window));
    EXPECT_EQ(windowRect(window), monitorRect(window));

    EXPECT_EQ(toggle(viewOf(*host)), Reply::success);
    EXPECT_TRUE(framed(window));
    EXPECT_EQ(windowRect(window), before);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(HostWindowTest, AMaximisedWindowComesBackMaximised)
{
    auto host = shownHost();
    HWND window = host->handle();
    ShowWindow(window, SW_MAXIMIZE);
    ASSERT_TRUE(IsZoomed(window));
    // Taken from the window itself because a maximised rectangle depends on the system's borders
    // and work area; the last comparison needs the exact value.
    const WindowRect maximised = windowRect(window);

    toggle(viewOf(*host));
    EXPECT_EQ(windowRect(window), monitorRect(window));
    toggle(viewOf(*host));
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_TRUE(framed(window));
    EXPECT_EQ(windowRect(window), maximised);

    // The placement of the framed window, not the maximised size, comes back
    // when the user restores it afterwards.
    ShowWindow(window, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(window));
}

TEST_F(HostWindowTest, ACallWithArgumentsBehavesLikeOneWithout)
{
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect before = windowRect(window);
    // Encoded values of the standard codec: null, a string, a map.
    const std::string arguments[] = {std::string(1, '\0'), std::string("\x07\x04true", 6), std::string("\x0d\x00", 2)};
    // The strings are built with explicit lengths because the encoded bytes include zeros:
    // "\x0d\x00" has to stay two bytes long. Toggling twice per argument ends each pass framed, so
    // every pass starts from the same state.
    for (const std::string &argument : arguments) {
        EXPECT_EQ(toggle(viewOf(*host), argument), Reply::success);
        EXPECT_TRUE(borderless(window));
        EXPECT_EQ(toggle(viewOf(*host), argument), Reply::success);
        EXPECT_TRUE(framed(window));
        EXPECT_EQ(windowRect(window), before);
    }
    // Shows that the encoded bytes really travelled with the call; otherwise the loop would only
    // have repeated the test without arguments.
    EXPECT_TRUE(Record::instance().contains("call tarvelion/window toggleFullscreen with-arguments"));
}

TEST_F(HostWindowTest, AnyOtherMethodIsNotImplementedAndChangesNothing)
{
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect before = windowRect(window);
    // Method names are compared exactly: changed case, a trailing space or an empty name must all
    // be refused.
    for (const char *method : {"togglefullscreen", "ToggleFullscreen", "TOGGLEFULLSCREEN", "toggleFullscreen ",
                               "toggleFullScreen", "", "close"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(standin::callChannel(viewOf(*host), kWindowChannelName, method), Reply::notImplemented);
        EXPECT_TRUE(framed(window));
        EXPECT_EQ(windowRect(window), before);
    }
}

TEST_F(HostWindowTest, TheChannelAnswersSuccessWhenThereIsNoWindow)
{
    standin::Embedding embedding;
    HostWindow host(EngineProject{}, embedding);
    ASSERT_EQ(host.handle(), nullptr);
    std::string reply;
    // Without create() there is no view to send the call through, so the handler is called
    // directly.
    host.handleWindowCall(MethodCall{"toggleFullscreen", std::nullopt}, std::make_unique<CapturedResult>(reply));
    EXPECT_EQ(reply, "success");
    // The name is still checked when there is no window, so a wrong one is not answered with
    // success.
    host.handleWindowCall(MethodCall{"togglefullscreen", std::nullopt}, std::make_unique<CapturedResult>(reply));
    EXPECT_EQ(reply, "not implemented");
}

namespace {
// An arbitrary non-null value that only serves as an identity. secondMonitorInfo() recognises no
// other handle, so the two monitor fakes have to be installed together.
const HMONITOR kSecondMonitor = reinterpret_cast<HMONITOR>(0x5ec0);
// The fakes are plain function pointers and cannot capture anything, so they talk to the tests
// through these globals. TearDown() restores the function table but not these values; a test that
// depends on one sets it itself.
DWORD g_monitorFlags = 0;
bool g_placementFails = false;
bool g_monitorFails = false;

HMONITOR WINAPI secondMonitorOf(HWND, DWORD flags)
{
    g_monitorFlags = flags;
    return kSecondMonitor;
}

BOOL WINAPI secondMonitorInfo(HMONITOR monitor, LPMONITORINFO info)
{
    // Refuses a foreign handle or an unset cbSize, so a host that asks wrongly gets no rectangle
    // and the fullscreen check fails.
    if (g_monitorFails || monitor != kSecondMonitor || info->cbSize != sizeof(MONITORINFO))
        return FALSE;
    // The faked monitor lies to the right of a 1920 pixel wide one. Its work area is 40 pixels
    // shorter, 984 against 1024, so covering only the work area gives a different rectangle.
    info->rcMonitor = RECT{1920, 0, 1920 + 1280, 1024};
    info->rcWork = RECT{1920, 0, 1920 + 1280, 984};
    info->dwFlags = 0;
    return TRUE;
}

BOOL WINAPI placement(HWND window, WINDOWPLACEMENT *placement)
{
    // The global function is called here, not the table entry, which points back at this fake
    // while it is installed.
    return g_placementFails ? FALSE : GetWindowPlacement(window, placement);
}
} // namespace

TEST_F(HostWindowTest, FullscreenCoversTheWholeMonitorTheWindowIsOn)
{
    // Wine under Xvfb has one monitor: the monitor query is faked.
    win32Api().monitorFromWindow = secondMonitorOf;
    win32Api().getMonitorInfoW = secondMonitorInfo;
    g_monitorFails = false;
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect before = windowRect(window);

    toggle(viewOf(*host));
    // The recorded flags also prove that the fake was asked, since the global starts at 0 and this
    // constant is not 0.
    EXPECT_EQ(g_monitorFlags, static_cast<DWORD>(MONITOR_DEFAULTTOPRIMARY));
    // The monitor rectangle, taskbar area included, not the work area.
    EXPECT_EQ(windowRect(window), (WindowRect{1920, 0, 1280, 1024}));
    toggle(viewOf(*host));
    EXPECT_EQ(windowRect(window), before);
}

TEST_F(HostWindowTest, AFailedPlacementOrMonitorQueryLeavesTheWindowAsItWas)
{
    win32Api().monitorFromWindow = secondMonitorOf;
    win32Api().getMonitorInfoW = secondMonitorInfo;
    win32Api().getWindowPlacement = placement;
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect before = windowRect(window);
    // Exactly one of the two queries fails in each pass. The caller still gets success, but the
    // frame must not be removed when either the way back or the target rectangle is unknown.
    for (bool placementFails : {true, false}) {
        SCOPED_TRACE(placementFails);
        g_placementFails = placementFails;
        g_monitorFails = !placementFails;
        EXPECT_EQ(toggle(viewOf(*host)), Reply::success);
        EXPECT_TRUE(framed(window));
        EXPECT_EQ(windowRect(window), before);
    }
    // These globals outlast the test, so later users of the fakes would otherwise inherit the
    // failures.
    g_placementFails = false;
    g_monitorFails = false;
}

namespace {
// Where a snapped window was before the snap: Windows keeps that as the
// placement's normal rectangle while the window sits at its snapped one.
const RECT kBeforeTheSnap{200, 150, 200 + 1200, 150 + 700};
int g_placementQueries = 0;

BOOL WINAPI snappedPlacement(HWND window, WINDOWPLACEMENT *placement)
{
    ++g_placementQueries;
    // The real query fills in the structure first, so only the normal rectangle is invented and
    // the show state stays true.
    if (!GetWindowPlacement(window, placement))
        return FALSE;
    placement->rcNormalPosition = kBeforeTheSnap;
    return TRUE;
}
} // namespace

TEST_F(HostWindowTest, ASnappedWindowComesBackWhereItWasSnapped)
{
    // Wine cannot snap a window: the placement query answers as Windows does
    // for one snapped to the left half of the screen.
    win32Api().getWindowPlacement = snappedPlacement;
    g_placementQueries = 0;
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect screen = monitorRect(window);
    SetWindowPos(window, nullptr, 0, 0, screen.width / 2, screen.height, SWP_NOZORDER | SWP_NOACTIVATE);
    const WindowRect snapped = windowRect(window);
    // The rest of the test means nothing unless the window really took the half-screen rectangle.
    ASSERT_EQ(snapped, (WindowRect{0, 0, screen.width / 2, screen.height}));

    toggle(viewOf(*host));
    // One query while entering fullscreen also confirms that the host used the faked placement.
    EXPECT_EQ(g_placementQueries, 1);
    EXPECT_EQ(windowRect(window), screen);
    toggle(viewOf(*host));
    EXPECT_TRUE(framed(window));
    EXPECT_FALSE(IsZoomed(window));
    // Restoring from the placement alone would give the 1200 x 700 window from before the snap, so
    // the host has to bring back the rectangle the window actually occupied.
    EXPECT_EQ(windowRect(window), snapped);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(HostWindowTest, AWindowWithoutItsFrameButNoSavedPlacementStaysVisible)
{
    auto host = shownHost();
    HWND window = host->handle();
    const WindowRect before = windowRect(window);
    // Something other than the toggle took the frame away.
    SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
    // The missing frame is taken as fullscreen, so this first toggle goes the way back although
    // none has saved anything. It must put the frame on again without hiding or moving the window.
    toggle(viewOf(*host));
    EXPECT_TRUE(framed(window));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(windowRect(window), before);
}

TEST_F(HostWindowTest, AFontChangeReachesTheEngineAfterItsHook)
{
    auto host = shownHost();
    SendMessageW(host->handle(), WM_FONTCHANGE, 0, 0);
    // 0x001d is WM_FONTCHANGE as the hook records it.
    const int hooked = orderOf("hook 0x001d");
    const int reloaded = orderOf("reload-system-fonts");
    EXPECT_GE(hooked, 0);
    // Together with the check above this also proves that the reload was recorded, as a missing
    // line has a negative position.
    EXPECT_GT(reloaded, hooked);
}

TEST_F(HostWindowTest, TheEnginesHookSeesMessagesFirstAndCanClaimThem)
{
    standin::Options options;
    // Makes the engine's hook claim WM_SIZE and answer 42, a value easily told from an ordinary
    // result of 0.
    options.claimedMessage = WM_SIZE;
    options.claimedResult = 42;
    auto host = createHost(options);
    ASSERT_TRUE(m_created);
    HWND view = viewOf(*host);
    RECT viewBefore;
    GetClientRect(view, &viewBefore);

    // The window's own handling would resize the view; claimed, it does not run.
    SetWindowPos(host->handle(), nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    RECT viewAfter;
    GetClientRect(view, &viewAfter);
    EXPECT_EQ(viewAfter.right, viewBefore.right);
    // The claimed result has to come back unchanged from the window procedure.
    EXPECT_EQ(SendMessageW(host->handle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 400)), 42);
    const auto &hooked = Record::instance().hookedMessages();
    EXPECT_NE(std::find(hooked.begin(), hooked.end(), static_cast<UINT>(WM_SIZE)), hooked.end());
}

TEST_F(HostWindowTest, ClosingTheWindowClosesTheChannelBeforeTheEngine)
{
    auto host = shownHost();
    // The view's handle is fetched while the host still has a window; afterwards there is no
    // parent to search under.
    HWND view = viewOf(*host);
    // SendMessageW returns only after the message is handled, so the teardown can be checked right
    // away without pumping.
    SendMessageW(host->handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(host->handle(), nullptr);
    const int closed = orderOf("channel-close tarvelion/window");
    const int shutDown = orderOf("engine-shutdown");
    EXPECT_GE(closed, 0);
    EXPECT_GT(shutDown, closed);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_FALSE(anyHookDuringShutdown());
}

TEST_F(HostWindowTest, DeletingTheObjectWithItsWindowOpenShutsTheEngineDownFirst)
{
    auto host = shownHost();
    // The raw handle is kept because the object that could supply it is deleted on the next line.
    HWND window = host->handle();
    host.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(Record::instance().contains("channel-close tarvelion/window"));
    EXPECT_TRUE(Record::instance().contains("engine-shutdown"));
    // No message of the window's teardown reached the engine as it went away.
    EXPECT_FALSE(anyHookDuringShutdown());
}
