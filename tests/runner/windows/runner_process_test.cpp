/*
 * Checks text conversion, console attachment and a complete run of the runner, mostly by putting
 * fakes into the slots of win32Api(). The fakes answer from globals such as g_console and count
 * into others such as g_comInits, while entries made during a run are read back from the shared
 * Record. Both fixtures reset this state and install the fakes before a test, then call
 * resetWin32Api() after it. A fixture runs once per test, so tests that loop over console or COM
 * cases also reset what they count at the top of each round.
 */
#include "runner/windows/runner_process.h"
#include "runner/windows/standin/standin_engine.h"
#include "runner/windows/win32_api.h"
#include "runner/windows/win32_window.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <set>

using namespace tarvelion::win;
using tarvelion::win::standin::Record;

TEST(Utf8FromUtf16, ConvertsValidTextAndRejectsInvalidText)
{
    struct Case {
        const char *name;
        const wchar_t *input;
        std::string expected;
    };
    // Invalid text is rejected whole: an unpaired surrogate between "a" and "b" gives an empty
    // string, not "ab". That literal is written in two pieces because "b" is a hex digit and would
    // otherwise join the escape. In the surrogate pair, D83D and DE00 combine to U+1F600, which
    // takes four bytes in UTF-8.
    const Case cases[] = {
        {"no text", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"--verbose", "--verbose"},
        {"latin", L"h\u00e9llo", "h\xc3\xa9llo"},
        {"cjk", L"\u65e5\u672c", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"surrogate pair", L"\xD83D\xDE00", "\xf0\x9f\x98\x80"},
        {"unpaired high surrogate", L"a\xD800" L"b", ""},
        {"unpaired low surrogate", L"\xDC00", ""},
        {"high surrogate at the end", L"abc\xD83D", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8FromUtf16(c.input), c.expected);
    }
}

TEST(Utf8FromUtf16, ReadsAtMost32767Units)
{
    // The lengths sit on both sides of the limit: 32766 and 32767 units come back complete, 32768
    // and 40000 are cut to 32767.
    for (size_t length : {32766u, 32767u, 32768u, 40000u}) {
        SCOPED_TRACE(length);
        // An ASCII letter takes one byte in UTF-8, so the size of the result equals the number of
        // units read.
        const std::wstring input(length, L'x');
        EXPECT_EQ(utf8FromUtf16(input.c_str()).size(), std::min<size_t>(length, 32767));
    }
}

TEST(CommandLineArguments, DropsTheProgramNameAndConvertsEachArgument)
{
    EXPECT_TRUE(argumentsFromCommandLine(L"tarvelion.exe").empty());
    // The argument that is a lone surrogate becomes an empty string but keeps its place, so
    // "--x=1" is still the fourth entry. The quoted program path contains a space and must be
    // dropped as one piece.
    const std::vector<std::string> expected = {"h\xc3\xa9 llo", "\xe6\x97\xa5\xe6\x9c\xac", "", "--x=1"};
    EXPECT_EQ(argumentsFromCommandLine(L"\"C:\\Program Files\\tarvelion.exe\" \"h\u00e9 llo\" \u65e5\u672c \xD800 --x=1"),
              expected);
}

// ---- console

namespace {

// The fields down to reopenSucceeds are answers a test chooses; the last three record what the
// code under test did. The defaults describe a process without a parent console or debugger, whose
// standard handles have an unknown type.
struct ConsoleFake {
    BOOL attach = FALSE;
    BOOL alloc = TRUE;
    BOOL debugger = FALSE;
    DWORD outputType = FILE_TYPE_UNKNOWN;
    DWORD errorType = FILE_TYPE_UNKNOWN;
    // Whether the handle has a console mode: a console does, the NUL device
    // (also a character device) does not.
    bool outputConsole = false;
    bool errorConsole = false;
    bool reopenSucceeds = true;
    int allocCalls = 0;
    // A set, so the order in which the two streams are reopened does not matter to the
    // comparisons.
    std::set<FILE *> reopened;
    // Pairs of source and target descriptor, in call order.
    std::vector<std::pair<int, int>> duplicated;
};
ConsoleFake g_console;

// Made-up values with no opened object behind them. They only have to differ from each other and
// from null, so that the fakes can tell which stream is being asked about.
const HANDLE kOutput = reinterpret_cast<HANDLE>(0x101);
const HANDLE kError = reinterpret_cast<HANDLE>(0x102);

// A request for any process but the parent fails the running test from inside the fake.
BOOL WINAPI fakeAttach(DWORD process)
{
    EXPECT_EQ(process, ATTACH_PARENT_PROCESS);
    return g_console.attach;
}
BOOL WINAPI fakeAlloc()
{
    ++g_console.allocCalls;
    return g_console.alloc;
}
BOOL WINAPI fakeDebugger()
{
    return g_console.debugger;
}
HANDLE WINAPI fakeStdHandle(DWORD which)
{
    return which == STD_OUTPUT_HANDLE ? kOutput : which == STD_ERROR_HANDLE ? kError : nullptr;
}
DWORD WINAPI fakeFileType(HANDLE handle)
{
    return handle == kOutput ? g_console.outputType : handle == kError ? g_console.errorType : FILE_TYPE_UNKNOWN;
}
// Writes the mode only when it answers TRUE; on FALSE the caller's variable is left as it was.
BOOL WINAPI fakeConsoleMode(HANDLE handle, LPDWORD mode)
{
    const bool console = handle == kOutput ? g_console.outputConsole : handle == kError ? g_console.errorConsole : false;
    if (console)
        *mode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    return console ? TRUE : FALSE;
}
// Records the stream before answering, so g_console.reopened also holds attempts that were told to
// fail.
bool fakeReopen(FILE *stream)
{
    g_console.reopened.insert(stream);
    return g_console.reopenSucceeds;
}
// Touches no real descriptor, so the test process keeps its own output. Zero is what _dup2 answers
// on success.
int fakeDuplicate(int source, int target)
{
    g_console.duplicated.emplace_back(source, target);
    return 0;
}

// The slots stay replaced until resetWin32Api() runs, so a fixture that calls this needs the reset
// in its TearDown.
void fakeConsole()
{
    Win32Api &api = win32Api();
    api.attachConsole = fakeAttach;
    api.allocConsole = fakeAlloc;
    api.isDebuggerPresent = fakeDebugger;
    api.getStdHandle = fakeStdHandle;
    api.getFileType = fakeFileType;
    api.getConsoleMode = fakeConsoleMode;
    api.reopenOnConsole = fakeReopen;
    api.duplicateDescriptor = fakeDuplicate;
}

// TearDown also runs after a failed ASSERT, so the fakes do not outlive their test.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_console = ConsoleFake{};
        Record::instance().clear();
        fakeConsole();
    }
    void TearDown() override { resetWin32Api(); }
};

} // namespace

TEST_F(ConsoleTest, TheParentConsoleGetsTheStreamsThatAreNotRedirected)
{
    // Wine cannot start the runner from a console of its own here; the
    // console calls are faked.
    struct Case {
        const char *name;
        DWORD outputType;
        bool outputConsole;
        DWORD errorType;
        bool errorConsole;
        std::set<FILE *> reopened;
    };
    // A stream is expected in the set when its handle type is unknown, or when it is a character
    // device that also has a console mode. With output piped and error on a console, for instance,
    // only stderr is bound anew.
    const Case cases[] = {
        {"no standard handles", FILE_TYPE_UNKNOWN, false, FILE_TYPE_UNKNOWN, false, {stdout, stderr}},
        {"console handles", FILE_TYPE_CHAR, true, FILE_TYPE_CHAR, true, {stdout, stderr}},
        {"output piped", FILE_TYPE_PIPE, false, FILE_TYPE_CHAR, true, {stderr}},
        {"error to a file", FILE_TYPE_CHAR, true, FILE_TYPE_DISK, false, {stdout}},
        {"both redirected", FILE_TYPE_PIPE, false, FILE_TYPE_DISK, false, {}},
        // "> NUL": a character device, but no console.
        {"output to NUL", FILE_TYPE_CHAR, false, FILE_TYPE_CHAR, true, {stderr}},
        {"error to NUL", FILE_TYPE_CHAR, true, FILE_TYPE_CHAR, false, {stdout}},
        {"both to NUL", FILE_TYPE_CHAR, false, FILE_TYPE_CHAR, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reopened set only grows, so without a fresh fake the stdout of "console handles"
        // would still be there for "output piped", which expects stderr alone.
        g_console = ConsoleFake{};
        g_console.attach = TRUE;
        g_console.outputType = c.outputType;
        g_console.outputConsole = c.outputConsole;
        g_console.errorType = c.errorType;
        g_console.errorConsole = c.errorConsole;
        Record::instance().clear();
        standin::Embedding embedding;
        attachConsoleAtStart(embedding);
        EXPECT_EQ(g_console.reopened, c.reopened);
        // The parent console was attached, so no second one may be allocated.
        EXPECT_EQ(g_console.allocCalls, 0);
        // The engine's streams are resynchronised exactly when at least one stream was bound to
        // the console.
        EXPECT_EQ(Record::instance().contains("resync-output-streams"), !c.reopened.empty());
    }
}

namespace {
// A global because the slot takes a plain function pointer, which cannot capture the handle.
HANDLE g_nulDevice = INVALID_HANDLE_VALUE;
HANDLE WINAPI nulForOutput(DWORD which)
{
    return which == STD_OUTPUT_HANDLE ? g_nulDevice : fakeStdHandle(which);
}
} // namespace

TEST_F(ConsoleTest, OutputRedirectedToTheRealNulDeviceStaysThere)
{
    // The system's own answers for a real handle to NUL, with only the parent
    // console and the standard handle faked.
    g_nulDevice = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(g_nulDevice, INVALID_HANDLE_VALUE);
    // The file type alone cannot tell NUL from a console, so the result below depends on the real
    // GetConsoleMode refusing this handle.
    EXPECT_EQ(GetFileType(g_nulDevice), static_cast<DWORD>(FILE_TYPE_CHAR));
    // These three replace fakes that SetUp installed; the remaining console slots stay faked.
    win32Api().getStdHandle = nulForOutput;
    win32Api().getFileType = GetFileType;
    win32Api().getConsoleMode = GetConsoleMode;
    g_console.attach = TRUE;
    standin::Embedding embedding;
    attachConsoleAtStart(embedding);
    CloseHandle(g_nulDevice);
    g_nulDevice = INVALID_HANDLE_VALUE;
    // Standard error is the fake's unknown handle: bound to the console.
    EXPECT_EQ(g_console.reopened, (std::set<FILE *>{stderr}));
}

TEST_F(ConsoleTest, WithoutAParentConsoleOnlyADebuggerGetsOneOfItsOwn)
{
    struct Case {
        BOOL debugger;
        BOOL alloc;
        int allocCalls;
        bool reopened;
    };
    // The parent console is refused in each case, as attach keeps its default of FALSE. Without a
    // debugger nothing is allocated; with one, a single allocation is tried, and if it fails no
    // stream is touched and nothing is resynchronised.
    const Case cases[] = {
        {FALSE, TRUE, 0, false},
        {TRUE, TRUE, 1, true},
        {TRUE, FALSE, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.debugger << c.alloc);
        g_console = ConsoleFake{};
        g_console.debugger = c.debugger;
        g_console.alloc = c.alloc;
        Record::instance().clear();
        standin::Embedding embedding;
        attachConsoleAtStart(embedding);
        EXPECT_EQ(g_console.allocCalls, c.allocCalls);
        EXPECT_EQ(g_console.reopened.size(), c.reopened ? 2u : 0u);
        EXPECT_EQ(Record::instance().contains("resync-output-streams"), c.reopened);
    }
}

TEST_F(ConsoleTest, ANewConsoleFallsBackToDuplicatingStandardOutput)
{
    // Makes each reopen fail, which forces the fallback: the descriptor of stdout is duplicated
    // onto 1 and then 2, in that order, and the engine is still told to resynchronise.
    g_console.reopenSucceeds = false;
    standin::Embedding embedding;
    createAndAttachConsole(embedding);
    const std::vector<std::pair<int, int>> expected = {{_fileno(stdout), 1}, {_fileno(stdout), 2}};
    EXPECT_EQ(g_console.duplicated, expected);
    EXPECT_TRUE(Record::instance().contains("resync-output-streams"));
}

// ---- the process run

namespace {

// Calls made through the win32Api() slots only; a direct CoInitializeEx in a test is not counted.
int g_comInits = 0;
int g_comReleases = 0;
DWORD g_comModel = 0;

// Counts and then makes the real call, so the run has a real apartment to work in.
HRESULT WINAPI countingCoInitializeEx(LPVOID reserved, DWORD model)
{
    ++g_comInits;
    g_comModel = model;
    return CoInitializeEx(reserved, model);
}
void WINAPI countingCoUninitialize()
{
    ++g_comReleases;
    // Goes into the same list as the engine's entries, which lets a test compare the positions of
    // the two.
    Record::instance().add("com-released");
    CoUninitialize();
}

// The runner window of this process; other tests may run tarvelion.exe at
// the same time, with windows of the same class and title.
HWND ownRunnerWindow()
{
    // Serves as result and search position at once: null starts at the first top-level window, and
    // a window of another process is passed back in to continue behind it.
    HWND candidate = nullptr;
    while ((candidate = FindWindowExW(nullptr, candidate, Win32Window::className(), nullptr))) {
        DWORD owner = 0;
        GetWindowThreadProcessId(candidate, &owner);
        if (owner == GetCurrentProcessId())
            return candidate;
    }
    return nullptr;
}

// Runs on each timer tick and does nothing until the window is visible. It then stops the timer
// first, so WM_CLOSE is posted once, and the close is handled after this callback has returned.
void CALLBACK closeRunnerWindow(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND window = ownRunnerWindow();
    if (window && IsWindowVisible(window)) {
        KillTimer(nullptr, timer);
        PostMessageW(window, WM_CLOSE, 0, 0);
    }
}

// Uses real COM through counting wrappers, while the console stays faked so that a run does not
// rebind the streams of the test process.
class RunnerRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_comInits = g_comReleases = 0;
        g_console = ConsoleFake{};
        Record::instance().clear();
        fakeConsole();
        win32Api().coInitializeEx = countingCoInitializeEx;
        win32Api().coUninitialize = countingCoUninitialize;
    }
    void TearDown() override { resetWin32Api(); }
};

} // namespace

TEST_F(RunnerRunTest, AFailedStartEndsWithExitCode1AndReleasesCom)
{
    // Each round lets exactly one part of the start fail, the engine or the view. Both must give
    // the same exit code, one balanced pair of COM calls and no window left behind.
    for (bool failEngine : {true, false}) {
        SCOPED_TRACE(failEngine);
        g_comInits = g_comReleases = 0;
        standin::Options options;
        options.failEngine = failEngine;
        options.failView = !failEngine;
        standin::Embedding embedding(options);
        EXPECT_EQ(runRunner(embedding), 1);
        EXPECT_EQ(g_comInits, 1);
        EXPECT_EQ(g_comModel, static_cast<DWORD>(COINIT_APARTMENTTHREADED));
        EXPECT_EQ(g_comReleases, 1);
        EXPECT_EQ(ownRunnerWindow(), nullptr);
    }
}

TEST_F(RunnerRunTest, ClosingTheWindowEndsTheLoopWithExitCode0)
{
    // Set before runRunner(), which does not return until its loop ends. A timer without a window
    // puts its messages in this thread's queue, so the runner's own loop dispatches the callback.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, closeRunnerWindow);
    ASSERT_NE(timer, 0u);
    standin::Embedding embedding;
    EXPECT_EQ(runRunner(embedding), 0);
    EXPECT_EQ(g_comReleases, 1);
    EXPECT_TRUE(Record::instance().contains("first-frame"));
    // The window and its engine were gone before COM was released.
    const int shutDown = Record::instance().indexOf("engine-shutdown");
    // Makes sure the shutdown was recorded at all; a negative index would let the next comparison
    // pass for nothing.
    EXPECT_GE(shutDown, 0);
    EXPECT_GT(Record::instance().indexOf("com-released"), shutDown);
    EXPECT_FALSE(Win32Window::classRegistered());
}

namespace {
HRESULT g_comAnswer = S_OK;

// Enters no apartment, whatever it answers, so it has to be paired with the release below that
// only counts. The real CoUninitialize would have no entry to undo.
HRESULT WINAPI answeringCoInitializeEx(LPVOID, DWORD model)
{
    ++g_comInits;
    g_comModel = model;
    return g_comAnswer;
}
void WINAPI countingOnlyCoUninitialize()
{
    ++g_comReleases;
}
} // namespace

TEST_F(RunnerRunTest, ComIsReleasedOnlyWhenItWasInitialised)
{
    struct Case {
        const char *name;
        HRESULT answer;
        int releases;
    };
    // S_FALSE is a success code and counts as an entry of its own, so it needs a release just like
    // S_OK. The three failures entered nothing and must not be released.
    const Case cases[] = {
        {"initialised", S_OK, 1},
        {"already initialised on this thread", S_FALSE, 1},
        {"another apartment model already chosen", RPC_E_CHANGED_MODE, 0},
        {"out of memory", E_OUTOFMEMORY, 0},
        {"unexpected failure", E_UNEXPECTED, 0},
    };
    win32Api().coInitializeEx = answeringCoInitializeEx;
    win32Api().coUninitialize = countingOnlyCoUninitialize;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_comInits = g_comReleases = 0;
        g_comAnswer = c.answer;
        standin::Options options;
        // A failing engine ends the run before the message loop, so no timer is needed to close a
        // window.
        options.failEngine = true;
        standin::Embedding embedding(options);
        EXPECT_EQ(runRunner(embedding), 1);
        EXPECT_EQ(g_comInits, 1);
        EXPECT_EQ(g_comReleases, c.releases);
    }
}

// Needs a thread that is in no apartment yet, which the first assertion checks by asking for S_OK
// rather than S_FALSE.
TEST_F(RunnerRunTest, AThreadAlreadyInTheMultithreadedApartmentIsLeftInIt)
{
    // The real calls: the single-threaded apartment is refused
    // (RPC_E_CHANGED_MODE), and releasing it anyway would take away the
    // apartment this thread entered first.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    standin::Options options;
    options.failEngine = true;
    standin::Embedding embedding(options);
    EXPECT_EQ(runRunner(embedding), 1);
    // Only the runner's attempt is counted, because this test calls CoInitializeEx directly and
    // not through the slot.
    EXPECT_EQ(g_comInits, 1);
    EXPECT_EQ(g_comReleases, 0);
    // Still in the multithreaded apartment: a second entry answers S_FALSE.
    const HRESULT again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    EXPECT_EQ(again, S_FALSE);
    if (SUCCEEDED(again))
        CoUninitialize();
    // Balances the entry at the top of the test. Were it left out, the thread would stay
    // multithreaded and later tests could not get a single-threaded apartment.
    CoUninitialize();
}
