#include "runner_process.h"

#include "host_window.h"
#include "native_plugins.h"
#include "win32_api.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <iostream>
#include <memory>

namespace tarvelion::win {

namespace {

constexpr size_t kMaxUtf16Length = 32767;

// The single-threaded apartment for the whole run. Released on every way
// out, including a failed start, but only when it was entered: each
// successful initialisation (S_OK, or S_FALSE when the thread was already in
// one) needs its release, and a failed one (another apartment model already
// chosen, out of memory) must not get one.
class ComApartment {
public:
    ComApartment() : m_entered(SUCCEEDED(win32Api().coInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (m_entered)
            win32Api().coUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

private:
    const bool m_entered;
};

// A handle that is a file, a pipe or a character device other than a
// console means the caller redirected the stream; output then stays where
// the caller sent it. The NUL device is a character device like a console,
// so the type alone cannot tell them apart: only a console has a console
// mode.
bool isRedirected(DWORD standardHandle)
{
    Win32Api &api = win32Api();
    const HANDLE handle = api.getStdHandle(standardHandle);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    switch (api.getFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
        return true;
    case FILE_TYPE_CHAR: {
        DWORD mode = 0;
        return !api.getConsoleMode(handle, &mode);
    }
    default:
        return false;
    }
}

} // namespace

std::string utf8FromUtf16(const wchar_t *utf16)
{
    if (!utf16)
        return {};
    const int inputLength = static_cast<int>(wcsnlen(utf16, kMaxUtf16Length));
    if (inputLength == 0)
        return {};
    const int targetLength =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, nullptr, 0, nullptr, nullptr);
    if (targetLength == 0)
        return {};
    std::string utf8(static_cast<size_t>(targetLength), '\0');
    const int converted = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength, utf8.data(),
                                              targetLength, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine)
{
    int count = 0;
    wchar_t **argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(argv[i]));
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> commandLineArguments()
{
    return argumentsFromCommandLine(GetCommandLineW());
}

void restrictDllSearchPath()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void attachConsoleAtStart(UiEmbedding &embedding)
{
    Win32Api &api = win32Api();
    if (api.attachConsole(ATTACH_PARENT_PROCESS)) {
        // A GUI process starts without C streams on the console it has just
        // attached to: bind them, or nothing it prints would show.
        bool rebound = false;
        if (!isRedirected(STD_OUTPUT_HANDLE))
            rebound = api.reopenOnConsole(stdout) || rebound;
        if (!isRedirected(STD_ERROR_HANDLE))
            rebound = api.reopenOnConsole(stderr) || rebound;
        if (rebound) {
            std::ios::sync_with_stdio();
            embedding.resyncOutputStreams();
        }
        return;
    }
    if (api.isDebuggerPresent())
        createAndAttachConsole(embedding);
}

void createAndAttachConsole(UiEmbedding &embedding)
{
    Win32Api &api = win32Api();
    if (!api.allocConsole())
        return;
    if (!api.reopenOnConsole(stdout))
        api.duplicateDescriptor(_fileno(stdout), 1);
    if (!api.reopenOnConsole(stderr))
        api.duplicateDescriptor(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    embedding.resyncOutputStreams();
}

EngineProject projectFromDataFolder(const std::wstring &executableFolder)
{
    // Beside the executable, not in the current folder: the compiled UI code
    // is loaded from here, and the current folder is whatever the user or a
    // shortcut made it.
    const std::wstring data = executableFolder + L"\\data";
    return EngineProject{
        .assetsPath = data + L"\\assets",
        .icuDataPath = data + L"\\icudtl.dat",
        .aotLibraryPath = data + L"\\app.so",
        .entrypointArguments = {},
    };
}

int runRunner(UiEmbedding &embedding)
{
    attachConsoleAtStart(embedding);
    ComApartment com;

    EngineProject project = projectFromDataFolder(executableFolder());
    project.entrypointArguments = commandLineArguments();

    // Destroyed before the apartment is released.
    auto window = std::make_unique<HostWindow>(project, embedding);
    if (!window->create(L"Tarvelion", {10, 10}, {1600, 900}))
        return 1;
    window->setQuitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

} // namespace tarvelion::win
