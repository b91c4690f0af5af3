// Runs tarvelion.exe itself and looks at its window from outside, as the
// user's system would.

#include "runner/windows/host_window.h"
#include "runner/windows/native_plugins.h"
#include "runner/windows/standin/standin_engine.h"
#include "runner/windows/win32_window.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace tarvelion::win;
using tarvelion::win::standin::Reply;
using tarvelion::win::test::pumpUntil;
using tarvelion::win::test::TempFolder;
using tarvelion::win::test::WindowRect;
using tarvelion::win::test::windowRect;

namespace {

std::wstring runnerPath()
{
    return executableFolder() + L"\\tarvelion.exe";
}

// The DPI of the wine prefix this run is in; the test registration says it.
UINT expectedDpi()
{
    wchar_t value[16];
    const DWORD length = GetEnvironmentVariableW(L"TARVELION_EXPECT_DPI", value, 16);
    // The call returns 0 for an unset variable and the required size, 16 or more, for a value that
    // does not fit. Both give 96, while "144" returns length 3 and gives 144.
    return length > 0 && length < 16 ? static_cast<UINT>(_wtoi(value)) : 96;
}

// Uses the same "1920x1080" form as TARVELION_EXPECT_SCREEN and the keys of the expected
// rectangles, so they compare as plain strings.
std::string screenSize()
{
    return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "x" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
}

// The size of the X screen this run is on ("3840x2160") when run_wine_tests.sh
// says it, else empty.
std::string expectedScreen()
{
    char value[32];
    const DWORD length = GetEnvironmentVariableA("TARVELION_EXPECT_SCREEN", value, sizeof(value));
    return length > 0 && length < sizeof(value) ? std::string(value, length) : std::string();
}

// Owns one run of the executable: the constructor starts it, the accessors look at it from
// outside, and the destructor ends it if it is still running. The folder with the record file is a
// member, so it is destroyed only after the destructor body has dealt with the process.
class RunnerProcess {
public:
    explicit RunnerProcess(const std::vector<std::wstring> &arguments = {},
                           const std::map<std::wstring, std::wstring> &environment = {})
    {
        std::map<std::wstring, std::wstring> env = environment;
        // Every run writes to a record in its own folder, so lines of different runs never mix.
        // The assignment replaces any entry the caller passed under this name.
        env[L"TARVELION_STANDIN_RECORD"] = m_folder.file(L"record.txt");
        // The child gets no environment block of its own and inherits this process's variables, so
        // they are set here just before the start.
        for (const auto &[name, value] : env)
            SetEnvironmentVariableW(name.c_str(), value.c_str());

        std::wstring commandLine = L"\"" + runnerPath() + L"\"";
        // Arguments are quoted but not escaped, so they must not contain a quote or end in a
        // backslash.
        for (const std::wstring &argument : arguments)
            commandLine += L" \"" + argument + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        // CreateProcessW may write to its command line, hence the modifiable buffer instead of
        // c_str().
        m_started = CreateProcessW(runnerPath().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &m_process) != 0;

        // The child has its copy by now. Removing the variables keeps a held frame or a forced
        // failure from reaching the next runner; they are deleted, not set back to an earlier
        // value.
        for (const auto &[name, value] : env)
            SetEnvironmentVariableW(name.c_str(), nullptr);
    }
    ~RunnerProcess()
    {
        // A failed start leaves no handles to close.
        if (!m_started)
            return;
        // A wait of 0 ms only asks whether the process is still running.
        if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(m_process.hProcess, 99);
            // TerminateProcess returns before the process is gone; waiting lets it release the
            // record file before the folder is removed.
            WaitForSingleObject(m_process.hProcess, 5000);
        }
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }

    bool started() const { return m_started; }

    // The runner's main window, once it exists.
    HWND window(DWORD timeoutMs = 90000)
    {
        // The first match is kept, so later calls return at once. The handle is not checked again
        // after the window has closed.
        if (m_window)
            return m_window;
        pumpUntil(
            [&] {
                HWND candidate = nullptr;
                // Passing the previous candidate continues the search behind it, which walks
                // through all top-level windows of the class. The process id then picks the right
                // one, as another runner would use the same class name.
                while ((candidate = FindWindowExW(nullptr, candidate, Win32Window::className(), nullptr))) {
                    DWORD owner = 0;
                    GetWindowThreadProcessId(candidate, &owner);
                    if (owner == m_process.dwProcessId) {
                        m_window = candidate;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // Still null when the time ran out.
        return m_window;
    }
    HWND view() { return FindWindowExW(window(), nullptr, standin::kViewClassName, nullptr); }
    bool waitVisible()
    {
        // window() does its own waiting until the window exists, so this can be called straight
        // after the start.
        return pumpUntil([&] { return IsWindowVisible(window()) != 0; });
    }

    // The exit code, or -1 when it did not end in time.
    long exitCode(DWORD timeoutMs = 90000)
    {
        // -1 stands for a process that is still running. It differs from the 0 and 1 the tests
        // expect and from the 99 given by the destructor.
        if (WaitForSingleObject(m_process.hProcess, timeoutMs) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_process.hProcess, &code);
        return static_cast<long>(code);
    }

    // Opens the file anew on each call, so lines the runner has added since are seen. A file that
    // does not exist yet gives an empty list.
    std::vector<std::string> record() const
    {
        std::ifstream file(m_folder.file(L"record.txt").c_str(), std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(file, line))
            lines.push_back(line);
        return lines;
    }
    bool recorded(const std::string &line) const
    {
        const auto lines = record();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

private:
    TempFolder m_folder;
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
    HWND m_window = nullptr;
};

bool framed(HWND window)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW;
}

WindowRect monitorRect(HWND window)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &info);
    return {info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right - info.rcMonitor.left,
            info.rcMonitor.bottom - info.rcMonitor.top};
}

Reply call(HWND view, const std::string &method, std::optional<std::string> arguments = std::nullopt)
{
    return standin::callChannel(view, kWindowChannelName, method, arguments);
}

} // namespace

TEST(RunnerExe, CreatedHiddenAtTheScaledOriginAndShownWithTheFirstFrame)
{
    const UINT dpi = expectedDpi();
    // The prefix must really run at that DPI, or the rectangle proves nothing.
    ASSERT_EQ(GetDpiForSystem(), dpi);

    // And on the screen run_wine_tests.sh gave it: a wine that fell back to
    // a screen of its own would size every window by that one.
    const std::string screen = screenSize();
    // Without the script's variable this comparison is skipped, but the screen must still be one
    // of those in the table below.
    if (!expectedScreen().empty()) {
        ASSERT_EQ(screen, expectedScreen());
    }

    // Holding back the first frame keeps the window hidden long enough to be examined in that
    // state.
    RunnerProcess runner({}, {{L"TARVELION_STANDIN_HOLD_FIRST_FRAME", L"1"}});
    ASSERT_TRUE(runner.started());
    HWND window = runner.window();
    ASSERT_NE(window, nullptr);
    // Where the scaled 1600 x 900 at (10, 10) does not fit, the window is
    // fitted into the screen with its aspect kept.
    const std::map<std::pair<std::string, UINT>, WindowRect> expected = {
        {{"3840x2160", 96}, {10, 10, 1600, 900}},   {{"3840x2160", 120}, {12, 12, 2000, 1125}},
        {{"3840x2160", 144}, {15, 15, 2400, 1350}}, {{"3840x2160", 192}, {20, 20, 3200, 1800}},
        {{"1920x1080", 96}, {10, 10, 1600, 900}},   {{"1920x1080", 120}, {12, 12, 1877, 1056}},
        {{"1920x1080", 144}, {15, 15, 1866, 1050}}, {{"1920x1080", 192}, {20, 20, 1848, 1040}},
    };
    // Position and size scale by DPI / 96: at 120 DPI, (10, 10) becomes (12, 12) and 1600 x 900
    // becomes 2000 x 1125. On 1920x1080 that is too large, so the height becomes 1080 - 2 * 12 =
    // 1056 and the width 1056 * 16 / 9, cut to 1877. This check comes first because at() throws
    // for an unknown combination.
    ASSERT_TRUE(expected.count({screen, dpi})) << screen << " " << dpi;
    EXPECT_EQ(windowRect(window), expected.at({screen, dpi}));
    // Its title bar and close button on the screen.
    RECT frame{};
    GetWindowRect(window, &frame);
    // The right and bottom edges lie one pixel past the window, so being equal to the screen size
    // still fits.
    EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(frame.bottom, GetSystemMetrics(SM_CYSCREEN));
    // Held back by the engine: no frame yet, so not shown.
    pumpUntil([] { return false; }, 500);
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(runner.recorded("first-frame"));

    // The call returns once the runner's view has handled the message, but showing the window may
    // follow later, hence the wait.
    SendMessageW(runner.view(), standin::kReleaseFirstFrame, 0, 0);
    EXPECT_TRUE(runner.waitVisible());
    EXPECT_TRUE(runner.recorded("first-frame"));
}

TEST(RunnerExe, ToggleFullscreenOverTheWindowChannel)
{
    RunnerProcess runner;
    ASSERT_TRUE(runner.started());
    ASSERT_NE(runner.window(), nullptr);
    ASSERT_TRUE(runner.waitVisible());
    HWND window = runner.window();
    const WindowRect before = windowRect(window);

    EXPECT_EQ(call(runner.view(), "toggleFullscreen"), Reply::success);
    EXPECT_FALSE(framed(window));
    EXPECT_EQ(windowRect(window), monitorRect(window));
    // An encoded string: type byte, length 3 and the text, five bytes in all. The argument must
    // not influence the way back.
    EXPECT_EQ(call(runner.view(), "toggleFullscreen", std::string("\x07\x03yes", 5)), Reply::success);
    EXPECT_TRUE(framed(window));
    EXPECT_EQ(windowRect(window), before);

    EXPECT_EQ(call(runner.view(), "togglefullscreen"), Reply::notImplemented);
    EXPECT_TRUE(framed(window));
    EXPECT_EQ(windowRect(window), before);

    // Only queues the request for the other process and returns, so the result has to be waited
    // for.
    ShowWindowAsync(window, SW_MAXIMIZE);
    // The other process sets the maximised state before it has moved the window.
    ASSERT_TRUE(pumpUntil([&] { return IsZoomed(window) && windowRect(window) != before; }));
    const WindowRect maximised = windowRect(window);
    call(runner.view(), "toggleFullscreen");
    EXPECT_EQ(windowRect(window), monitorRect(window));
    call(runner.view(), "toggleFullscreen");
    EXPECT_TRUE(IsZoomed(window));
    EXPECT_EQ(windowRect(window), maximised);
}

TEST(RunnerExe, AFontChangeReachesTheEngine)
{
    RunnerProcess runner;
    ASSERT_TRUE(runner.started());
    ASSERT_TRUE(runner.waitVisible());
    // SendMessageW waits until the other process has handled the message, so the record can be
    // read without polling.
    SendMessageW(runner.window(), WM_FONTCHANGE, 0, 0);
    EXPECT_TRUE(runner.recorded("hook 0x001d"));
    EXPECT_TRUE(runner.recorded("reload-system-fonts"));
}

TEST(RunnerExe, ClosingTheWindowEndsTheProcessWithExitCode0)
{
    RunnerProcess runner;
    ASSERT_TRUE(runner.started());
    ASSERT_TRUE(runner.waitVisible());
    // Posted and not sent, so the test does not wait inside a window that is being destroyed. The
    // wait for the exit code below then ensures that the record is complete before it is read.
    PostMessageW(runner.window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(runner.exitCode(), 0);
    EXPECT_TRUE(runner.recorded("channel-close tarvelion/window"));
    EXPECT_TRUE(runner.recorded("engine-shutdown"));
}

TEST(RunnerExe, AnEngineThatDoesNotStartEndsTheProcessWithExitCode1)
{
    // A separate process for each part, as the setting is read from the environment of that run.
    for (const wchar_t *part : {L"engine", L"view"}) {
        RunnerProcess runner({}, {{L"TARVELION_STANDIN_FAIL", part}});
        ASSERT_TRUE(runner.started());
        // A run that hangs gives -1, so 1 can only be the runner's own exit code.
        EXPECT_EQ(runner.exitCode(), 1);
        EXPECT_FALSE(runner.recorded("channel-open tarvelion/window"));
    }
}

TEST(RunnerExe, ArgumentsReachTheEngineAsUtf8)
{
    // Covers plain ASCII, two-byte and three-byte characters, half a surrogate pair and a complete
    // one. The lone \xD800 has no UTF-8 form and arrives as an empty argument, still keeping its
    // place; \xD83D\xDE00 becomes the four bytes f0 9f 98 80.
    RunnerProcess runner({L"plain", L"h\u00e9llo w\u00f6rld", L"\u65e5\u672c\u8a9e", L"\xD800", L"\xD83D\xDE00"});
    ASSERT_TRUE(runner.started());
    ASSERT_TRUE(runner.waitVisible());
    std::vector<std::string> arguments;
    for (const std::string &line : runner.record()) {
        // Picks the argument lines out of the other events in the record.
        if (line.rfind("argument", 0) == 0)
            arguments.push_back(line);
    }
    const std::vector<std::string> expected = {
        "argument plain",
        "argument h\xc3\xa9llo w\xc3\xb6rld",
        "argument \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
        "argument ",
        "argument \xf0\x9f\x98\x80",
    };
    // Comparing whole lists checks count and order too, and shows that the program path at the
    // start of the command line is not passed on.
    EXPECT_EQ(arguments, expected);
}

TEST(RunnerResources, TheVersionBlockReadsBack)
{
    const std::wstring path = runnerPath();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    // The returned pointer refers into block, so block has to live as long as fixed is used.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 1));

    auto text = [&](const wchar_t *name) {
        wchar_t *value = nullptr;
        UINT length = 0;
        // The string table is named by language and code page in hex: 0409 for US English and 04e4
        // for 1252.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        // The marker keeps an absent entry apart from an empty one; the two CompanyName checks at
        // the end rely on that.
        if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
            return std::wstring(L"<missing>");
        return std::wstring(value);
    };
    EXPECT_EQ(text(L"ProductName"), L"Tarvelion");
    EXPECT_EQ(text(L"FileDescription"), L"Tarvelion");
    EXPECT_EQ(text(L"InternalName"), L"tarvelion");
    EXPECT_EQ(text(L"OriginalFilename"), L"tarvelion.exe");
    EXPECT_EQ(text(L"FileVersion"), L"1.0.1.0");
    EXPECT_EQ(text(L"ProductVersion"), L"1.0.1.0");
    EXPECT_NE(text(L"CompanyName"), L"<missing>");
    EXPECT_NE(text(L"CompanyName"), L"");
}

TEST(RunnerResources, TheManifestAndTheIconAreEmbedded)
{
    // Maps the executable for its resources only, so none of its code runs in the test process.
    HMODULE image = LoadLibraryExW(runnerPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    ASSERT_NE(manifest, nullptr);
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(image, manifest)));
    // Resource data has no terminating zero, so the length comes from SizeofResource. The copy
    // also makes the text independent of the mapping.
    const std::string text(bytes, SizeofResource(image, manifest));
    // The angle brackets around PerMonitorV2 require it to be the whole text of an element, not
    // one entry in a list.
    for (const char *needle : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        EXPECT_NE(text.find(needle), std::string::npos) << needle;
    }
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    FreeLibrary(image);
}
