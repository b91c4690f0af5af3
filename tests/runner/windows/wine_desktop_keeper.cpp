// Holds the wine desktop of its prefix open for a whole test run.
//
// Wine closes a prefix's desktop as soon as no process is connected to it,
// so without this every test process would start the desktop again, and on
// a busy machine a desktop that comes up late leaves the process without
// the X display: it then sees a screen of wine's own (1024 x 768) and every
// window is sized by that. Connected here once, before the first test, the
// desktop stays up until wine_prefixes.sh stops the prefix's server.
//
// Prints the screen size ("3840x2160") once connected, so the set-up can
// wait for it and check that the desktop is on the run's X display.

#include <windows.h>

#include <cstdio>

int main()
{
    // Connects this process to the desktop, starting it when needed.
    if (!GetDesktopWindow())
        return 1;
    // A window of its own keeps the connection for the process's life; a
    // message-only one is never shown and never takes part in a test.
    if (!CreateWindowExW(0, L"STATIC", L"tarvelion wine desktop keeper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr))
        return 1;
    std::printf("%dx%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
