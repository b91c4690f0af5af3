/*
 * Drives Win32Window with real windows and replaces slots of win32Api() where the system cannot be
 * made to give the needed answer, as for taskbars and the app theme. The fakes take their answers
 * from globals and note what they were given in g_seen, which the fixture clears before each test;
 * the slots are restored afterwards. Placement is checked first as plain arithmetic through
 * initialRect() and then again through create(). The other tests follow a window through its class
 * registration, messages, child content, title bar and closing.
 */
#include "runner/windows/win32_api.h"
#include "runner/windows/win32_window.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvelion::win;
using tarvelion::win::test::pumpUntil;
using tarvelion::win::test::WindowRect;
using tarvelion::win::test::windowRect;

namespace {

// A window with a fixed DPI, whatever monitor it is on, and a chosen answer from onCreate().
class TestWindow : public Win32Window {
public:
    explicit TestWindow(UINT dpi = 96, bool createSucceeds = true)
        : Win32Window([dpi](HMONITOR) { return dpi; }), m_createSucceeds(createSucceeds)
    {
    }
    // Destroys the window while the object is still a TestWindow. Once the base destructor runs, a
    // virtual call no longer reaches the onDestroy() below.
    ~TestWindow() override { destroy(); }

    int destroyCalls = 0;

protected:
    bool onCreate() override { return m_createSucceeds; }
    void onDestroy() override
    {
        ++destroyCalls;
    }

private:
    bool m_createSucceeds;
};

// What the fakes saw. Plain globals: the fake slots are plain function pointers.
struct Seen {
    std::vector<HWND> nonClientScaling;
    std::wstring themeKey;
    std::wstring themeValue;
    DWORD themeFlags = 0;
    // This status and themeLight are answers set by the tests; the other fields are filled in by
    // the fakes.
    LSTATUS themeStatus = ERROR_SUCCESS;
    DWORD themeLight = 0;
    int themeReads = 0;
    // Attribute number and value of each call, in order; attributeWindows holds the window of the
    // call at the same index.
    std::vector<std::pair<DWORD, BOOL>> attributes;
    std::vector<HWND> attributeWindows;
};
Seen g_seen;

BOOL WINAPI fakeEnableNonClientDpiScaling(HWND window)
{
    g_seen.nonClientScaling.push_back(window);
    return TRUE;
}

// Offers this one export whatever module is asked, and null for other names.
FARPROC WINAPI procAddressWithScaling(HMODULE, LPCSTR name)
{
    if (std::string(name) == "EnableNonClientDpiScaling")
        return reinterpret_cast<FARPROC>(reinterpret_cast<void *>(fakeEnableNonClientDpiScaling));
    return nullptr;
}

FARPROC WINAPI procAddressWithout(HMODULE, LPCSTR)
{
    return nullptr;
}

// Writes through data and size without checking them, so the caller has to pass both.
LSTATUS WINAPI fakeRegGetValue(HKEY, LPCWSTR key, LPCWSTR value, DWORD flags, LPDWORD, PVOID data, LPDWORD size)
{
    ++g_seen.themeReads;
    g_seen.themeKey = key;
    g_seen.themeValue = value;
    g_seen.themeFlags = flags;
    // On failure the output stays untouched, so a caller that ignores the status would work with
    // its own old value.
    if (g_seen.themeStatus != ERROR_SUCCESS)
        return g_seen.themeStatus;
    *static_cast<DWORD *>(data) = g_seen.themeLight;
    *size = sizeof(DWORD);
    return ERROR_SUCCESS;
}

// Copies the value during the call, as the pointer may refer to a local variable of the caller.
HRESULT WINAPI fakeDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    EXPECT_EQ(size, sizeof(BOOL));
    g_seen.attributes.emplace_back(attribute, *static_cast<const BOOL *>(value));
    g_seen.attributeWindows.push_back(window);
    return S_OK;
}

class Win32WindowTest : public ::testing::Test {
protected:
    void SetUp() override { g_seen = Seen{}; }
    void TearDown() override { resetWin32Api(); }
};

// Asks the system itself, so the tests can hold Win32Window::classRegistered() against what is
// really registered.
bool classExists()
{
    WNDCLASSW info;
    return GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::className(), &info) != 0;
}

} // namespace

TEST_F(Win32WindowTest, TheFirstRectangleKeepsItsScaledOriginAndSizeWhereTheyFitAndIsFittedOtherwise)
{
    struct Case {
        const char *name;
        UINT dpi;
        RECT monitor;
        RECT work;
        WindowRect expected;
    };
    const RECT large{0, 0, 3840, 2160};
    const RECT full{0, 0, 1920, 1080};
    // At 120 DPI the 1600 x 900 window becomes 2000 x 1125, too large for 1920 x 1080. A margin of
    // 12 on each side leaves 1896 x 1056; the height is the tighter limit, and 1056 * 16 / 9 gives
    // 1877. With the taskbar at the right and 144 DPI the width is the limit instead: 1800 - 30 =
    // 1770, and 1770 * 9 / 16 gives 995. In the last case the full 1040 high work area is used,
    // the width is 1848, and the right edge lies on the work area's edge at 0.
    const Case cases[] = {
        // Products are truncated, not rounded: at 100 DPI 937.5 becomes 937.
        {"large screen, 100 %", 96, large, large, {10, 10, 1600, 900}},
        {"large screen, 104 %", 100, large, large, {10, 10, 1666, 937}},
        {"large screen, 125 %", 120, large, large, {12, 12, 2000, 1125}},
        {"large screen, 150 %", 144, large, large, {15, 15, 2400, 1350}},
        {"large screen, 200 %", 192, large, large, {20, 20, 3200, 1800}},
        {"large screen, taskbar at the bottom", 192, large, {0, 0, 3840, 2080}, {20, 20, 3200, 1800}},
        {"1920 x 1080, 100 %", 96, full, full, {10, 10, 1600, 900}},
        {"1920 x 1080, 100 %, taskbar at the bottom", 96, full, {0, 0, 1920, 1040}, {10, 10, 1600, 900}},
        // Same size, moved off the taskbar by the origin's offset.
        {"1920 x 1080, 100 %, taskbar at the top", 96, full, {0, 40, 1920, 1080}, {10, 50, 1600, 900}},
        {"1920 x 1080, 100 %, taskbar at the left", 96, full, {62, 0, 1920, 1080}, {72, 10, 1600, 900}},
        // Too large: 16:9 kept, the origin's offset as a margin on each side.
        {"1920 x 1080, 125 %", 120, full, full, {12, 12, 1877, 1056}},
        {"1920 x 1080, 125 %, taskbar at the bottom", 120, full, {0, 0, 1920, 1032}, {12, 12, 1792, 1008}},
        {"1920 x 1080, 125 %, taskbar at the top", 120, full, {0, 48, 1920, 1080}, {12, 60, 1792, 1008}},
        {"1920 x 1080, 150 %", 144, full, full, {15, 15, 1866, 1050}},
        {"1920 x 1080, 150 %, taskbar at the right", 144, full, {0, 0, 1800, 1080}, {15, 15, 1770, 995}},
        {"1920 x 1080, 200 %", 192, full, full, {20, 20, 1848, 1040}},
        {"1366 x 768, 100 %", 96, {0, 0, 1366, 768}, {0, 0, 1366, 728}, {10, 10, 1258, 708}},
        // The origin off the monitor (one left of and above the primary one):
        // no margin, and as near the origin as the work area allows.
        {"origin off the monitor", 120, {-1920, -1080, 0, 0}, {-1920, -1080, 0, -40}, {-1848, -1080, 1848, 1040}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is in edges, while the table lists position and size, so it is converted
        // before the comparison.
        const RECT r = Win32Window::initialRect({10, 10}, {1600, 900}, c.dpi, c.monitor, c.work);
        EXPECT_EQ((WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top}), c.expected);
        // The whole window, its title bar and close button included, on the work area.
        EXPECT_GE(r.left, c.work.left);
        EXPECT_GE(r.top, c.work.top);
        EXPECT_LE(r.right, c.work.right);
        EXPECT_LE(r.bottom, c.work.bottom);
    }
}

namespace {
// Not reset by the fixture, so a test that changes g_monitorInfoFails has to set it back.
RECT g_fakeWork{};
bool g_monitorInfoFails = false;

BOOL WINAPI fakeMonitorInfo(HMONITOR, LPMONITORINFO info)
{
    // The real call also needs cbSize filled in. A caller that forgets it gets a failed query here
    // and misses the fitted rectangles expected below.
    if (g_monitorInfoFails || info->cbSize != sizeof(MONITORINFO))
        return FALSE;
    info->rcMonitor = RECT{0, 0, 1920, 1080};
    info->rcWork = g_fakeWork;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}

// The screen wine runs on, as run_wine_tests.sh set it up.
std::string screenSize()
{
    return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
}
} // namespace

TEST_F(Win32WindowTest, CreatedHiddenAtTheOriginAndSizeScaledByTheMonitorDpi)
{
    struct Case {
        UINT dpi;
        WindowRect onLargeScreen;
        WindowRect onFullHdScreen;
    };
    // The columns agree while the scaled window fits 1920 x 1080. From 120 DPI on it would be 2000
    // wide or more, so the smaller screen gets the fitted size.
    const Case cases[] = {
        {96, {10, 10, 1600, 900}, {10, 10, 1600, 900}},
        {100, {10, 10, 1666, 937}, {10, 10, 1666, 937}},
        {120, {12, 12, 2000, 1125}, {12, 12, 1877, 1056}},
        {144, {15, 15, 2400, 1350}, {15, 15, 1866, 1050}},
        {192, {20, 20, 3200, 1800}, {20, 20, 1848, 1040}},
    };
    const std::string screen = screenSize();
    // Only these two sizes have expected values; on any other screen the test stops here rather
    // than compare with the wrong column.
    ASSERT_TRUE(screen == "3840x2160" || screen == "1920x1080") << screen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        TestWindow window(c.dpi);
        ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {1600, 900}));
        EXPECT_EQ(windowRect(window.handle()), screen == "3840x2160" ? c.onLargeScreen : c.onFullHdScreen);
        EXPECT_FALSE(IsWindowVisible(window.handle()));
        const LONG_PTR style = GetWindowLongPtrW(window.handle(), GWL_STYLE);
        // Compares the masked style with the whole mask, because WS_OVERLAPPEDWINDOW combines
        // several bits and all of them must be set.
        EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    }
}

TEST_F(Win32WindowTest, CreationFitsTheWindowIntoTheWorkAreaOfTheMonitor)
{
    // Wine under Xvfb has no taskbar: the monitor query is faked.
    win32Api().getMonitorInfoW = fakeMonitorInfo;
    struct Case {
        const char *name;
        UINT dpi;
        RECT work;
        bool queryFails;
        WindowRect expected;
    };
    const Case cases[] = {
        {"taskbar at the top", 96, {0, 40, 1920, 1080}, false, {10, 50, 1600, 900}},
        {"taskbar at the left", 96, {62, 0, 1920, 1080}, false, {72, 10, 1600, 900}},
        {"too large, taskbar at the top", 120, {0, 48, 1920, 1080}, false, {12, 60, 1792, 1008}},
        {"too large, taskbar at the bottom", 120, {0, 0, 1920, 1032}, false, {12, 12, 1792, 1008}},
        // Nothing known to fit into: as asked for, not squeezed into an empty area.
        {"failed monitor query", 96, {0, 40, 1920, 1080}, true, {10, 10, 1600, 900}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both globals must be set before create(), which queries the monitor while it places the
        // window.
        g_fakeWork = c.work;
        g_monitorInfoFails = c.queryFails;
        TestWindow window(c.dpi);
        ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {1600, 900}));
        EXPECT_EQ(windowRect(window.handle()), c.expected);
    }
    // The last case leaves this true, and the fixture does not clear it.
    g_monitorInfoFails = false;
}

TEST_F(Win32WindowTest, ShowAnswersWhetherTheWindowWasVisible)
{
    TestWindow window;
    ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {1600, 900}));
    // The answer is the state before the call: false the first time although the window is visible
    // afterwards, true the second time.
    EXPECT_FALSE(window.show());
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_TRUE(window.show());
}

TEST_F(Win32WindowTest, AFailingOnCreateFailsCreate)
{
    // The second argument makes onCreate() answer false, and create() has to pass that failure on
    // to its caller.
    TestWindow window(96, false);
    EXPECT_FALSE(window.create(L"Tarvelion", {10, 10}, {1600, 900}));
}

TEST_F(Win32WindowTest, TheWindowClassLivesUntilTheLastWindowObjectIsGone)
{
    auto first = std::make_unique<TestWindow>();
    auto second = std::make_unique<TestWindow>();
    ASSERT_TRUE(first->create(L"one", {10, 10}, {200, 100}));
    ASSERT_TRUE(second->create(L"two", {10, 10}, {200, 100}));
    EXPECT_TRUE(classExists());
    // One window object remains, so the class must stay. Unregistering it together with the first
    // object would pull it away from under the second.
    first.reset();
    EXPECT_TRUE(classExists());
    EXPECT_TRUE(Win32Window::classRegistered());
    second.reset();
    EXPECT_FALSE(classExists());
    EXPECT_FALSE(Win32Window::classRegistered());

    // And it is registered again for the next window.
    TestWindow third;
    EXPECT_TRUE(third.create(L"three", {10, 10}, {200, 100}));
}

TEST_F(Win32WindowTest, APlainWindowObjectDestroyedWithItsWindowOpenTakesTheClassWithIt)
{
    // A plain Win32Window has no derived destructor that calls destroy(), so here the base
    // destructor alone has to close the window and drop the class.
    auto window = std::make_unique<Win32Window>([](HMONITOR) { return 96u; });
    ASSERT_TRUE(window->create(L"Tarvelion", {10, 10}, {200, 100}));
    // Copied beforehand, since the object can no longer be asked once it has been reset.
    HWND handle = window->handle();
    window.reset();
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_FALSE(classExists());
    EXPECT_FALSE(Win32Window::classRegistered());
}

namespace {
HWND g_watched = nullptr;
// Starts at -1, which is neither null nor the object's address, so a hook that never saw the
// message cannot pass for a cleared pointer.
LONG_PTR g_userDataAfterNcDestroy = -1;

// A WH_CALLWNDPROCRET hook runs after the window procedure has handled a message. It therefore
// reads what the window's own handling of WM_NCDESTROY left in the user data, at the last moment
// the handle can still be queried.
LRESULT CALLBACK afterWindowProc(int code, WPARAM wparam, LPARAM lparam)
{
    const auto *message = reinterpret_cast<const CWPRETSTRUCT *>(lparam);
    if (code == HC_ACTION && message->hwnd == g_watched && message->message == WM_NCDESTROY)
        g_userDataAfterNcDestroy = GetWindowLongPtrW(message->hwnd, GWLP_USERDATA);
    return CallNextHookEx(nullptr, code, wparam, lparam);
}
} // namespace

TEST_F(Win32WindowTest, TheWindowLetsGoOfItsObjectOnItsLastMessage)
{
    TestWindow window;
    ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {200, 100}));
    HWND handle = window.handle();
    // The stored pointer is that of the base class, hence the cast to Win32Window before the
    // address is compared.
    EXPECT_EQ(GetWindowLongPtrW(handle, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(static_cast<Win32Window *>(&window)));

    g_watched = handle;
    g_userDataAfterNcDestroy = -1;
    // The hook covers this thread only, the one that owns the window. No module is needed because
    // the procedure lies in this process.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROCRET, afterWindowProc, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // Destroyed from outside, not through the object.
    DestroyWindow(handle);
    // DestroyWindow() returns after the last message has been handled, so the hook has seen it by
    // now.
    UnhookWindowsHookEx(hook);

    // The pointer must be cleared by the window procedure itself, because the object outlives its
    // window here and a later message must not reach it through a stale handle.
    EXPECT_EQ(g_userDataAfterNcDestroy, 0);
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_GE(window.destroyCalls, 1);
}

TEST_F(Win32WindowTest, NonClientDpiScalingIsLookedUpAtRunTime)
{
    win32Api().getProcAddress = procAddressWithScaling;
    TestWindow scaled;
    ASSERT_TRUE(scaled.create(L"Tarvelion", {10, 10}, {200, 100}));
    // An ASSERT, because the next line reads the first element.
    ASSERT_EQ(g_seen.nonClientScaling.size(), 1u);
    EXPECT_EQ(g_seen.nonClientScaling[0], scaled.handle());

    // An older system without the export: skipped, and the window still comes up.
    win32Api().getProcAddress = procAddressWithout;
    // The count stays at 1 after this window, which shows that the missing export was skipped and
    // not called.
    TestWindow unscaled;
    EXPECT_TRUE(unscaled.create(L"Tarvelion", {10, 10}, {200, 100}));
    EXPECT_EQ(g_seen.nonClientScaling.size(), 1u);
}

TEST_F(Win32WindowTest, ADpiChangeMovesTheWindowToTheSuggestedRectangle)
{
    // Wine has no per-monitor DPI changes; the message is sent as the system would.
    TestWindow window;
    ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {1600, 900}));
    // A rectangle that fits the 1920 x 1080 screen too: wine caps a window
    // at the screen's size.
    RECT suggested{100, 50, 100 + 1800, 50 + 1000};
    // The two halves of wParam carry the new DPI and lParam points to the suggested rectangle.
    // SendMessageW returns after handling, so a local variable will do. The window must take the
    // rectangle as it is: scaling 1600 x 900 by 144 / 96 would give 2400 x 1350 instead.
    SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(windowRect(window.handle()), (WindowRect{100, 50, 1800, 1000}));
}

TEST_F(Win32WindowTest, TheChildContentFillsTheClientAreaAndFollowsItsSize)
{
    TestWindow window;
    ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {800, 600}));
    // Starts as a 10 x 10 child of the message-only parent, so both the new parent and the full
    // size must come from setChildContent().
    HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    window.setChildContent(child);
    EXPECT_EQ(GetParent(child), window.handle());

    auto childFillsClient = [&] {
        RECT client, childRect;
        GetClientRect(window.handle(), &client);
        GetClientRect(child, &childRect);
        // The check for a width above zero keeps two empty rectangles from counting as a match.
        return childRect.right == client.right && childRect.bottom == client.bottom && client.right > 0;
    };
    EXPECT_TRUE(childFillsClient());
    SetWindowPos(window.handle(), nullptr, 0, 0, 1200, 700, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    EXPECT_TRUE(childFillsClient());
    RECT client;
    GetClientRect(window.handle(), &client);
    // Proves that the resize took place. The window began 800 wide, so a client area over 1000 can
    // only come from the new width of 1200, less its frame.
    EXPECT_GT(client.right, 1000);
}

TEST_F(Win32WindowTest, TheTitleBarFollowsTheAppTheme)
{
    // Wine draws no dark title bars; the registry read and the attribute call are faked.
    win32Api().regGetValueW = fakeRegGetValue;
    win32Api().dwmSetWindowAttribute = fakeDwmSetWindowAttribute;
    struct Case {
        LSTATUS status;
        DWORD light;
        bool attributeSet;
        BOOL dark;
    };
    // The registry value says "light", so it is inverted: 0 asks for a dark title bar and 1 for a
    // light one. When the value cannot be read no attribute is set, and the dark column is not
    // used.
    const Case cases[] = {
        {ERROR_SUCCESS, 0, true, TRUE},
        {ERROR_SUCCESS, 1, true, FALSE},
        {ERROR_FILE_NOT_FOUND, 0, false, FALSE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.status << " " << c.light);
        // Each window adds its own call, so the list is emptied for the count of one below to hold
        // in every round.
        g_seen.attributes.clear();
        g_seen.themeStatus = c.status;
        g_seen.themeLight = c.light;
        TestWindow window;
        ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {200, 100}));
        // Checked in the failing case too, since the fake notes key, value name and flags before
        // it answers.
        EXPECT_EQ(g_seen.themeKey, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
        EXPECT_EQ(g_seen.themeValue, L"AppsUseLightTheme");
        EXPECT_EQ(g_seen.themeFlags, static_cast<DWORD>(RRF_RT_REG_DWORD));
        if (c.attributeSet) {
            ASSERT_EQ(g_seen.attributes.size(), 1u);
            EXPECT_EQ(g_seen.attributes[0].first, 20u);
            EXPECT_EQ(g_seen.attributes[0].second, c.dark);
            EXPECT_EQ(g_seen.attributeWindows.back(), window.handle());
        } else {
            EXPECT_TRUE(g_seen.attributes.empty());
        }
    }
}

TEST_F(Win32WindowTest, ASwitchOfTheAppThemeUpdatesTheTitleBarAtOnce)
{
    win32Api().regGetValueW = fakeRegGetValue;
    win32Api().dwmSetWindowAttribute = fakeDwmSetWindowAttribute;
    // Begins with the light theme so that the later switch changes the value; an update that
    // repeated the old one would be noticed.
    g_seen.themeLight = 1;
    TestWindow window;
    ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {200, 100}));
    ASSERT_EQ(g_seen.attributes.size(), 1u);
    EXPECT_EQ(g_seen.attributes.back().second, FALSE);

    g_seen.themeLight = 0;
    // Only the fake's answer has changed so far. The message has to make the window read the theme
    // again and set the attribute a second time, and the answer 0 says it was handled.
    EXPECT_EQ(SendMessageW(window.handle(), 0x0320 /* WM_DWMCOLORIZATIONCOLORCHANGED */, 0, 0), 0);
    ASSERT_EQ(g_seen.attributes.size(), 2u);
    EXPECT_EQ(g_seen.attributes.back().second, TRUE);
}

TEST_F(Win32WindowTest, ClosingEndsTheMessageLoopOnlyWhenAskedTo)
{
    for (bool quitOnClose : {false, true}) {
        SCOPED_TRACE(quitOnClose);
        TestWindow window;
        ASSERT_TRUE(window.create(L"Tarvelion", {10, 10}, {200, 100}));
        window.setQuitOnClose(quitOnClose);
        // Sent, not posted, so the window is already destroyed when the handle is checked.
        SendMessageW(window.handle(), WM_CLOSE, 0, 0);
        EXPECT_EQ(window.handle(), nullptr);
        MSG message;
        bool quit = false;
        // Empties the queue as well as looking for WM_QUIT. A quit message left behind would end
        // the message loop of a later test on this thread.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                // The wParam of WM_QUIT is the exit code.
                EXPECT_EQ(message.wParam, 0u);
            }
        }
        EXPECT_EQ(quit, quitOnClose);
    }
}
