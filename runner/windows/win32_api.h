#pragma once

// The Win32 calls whose effect wine cannot show (a second monitor, a taskbar,
// a snapped window, the dark title bar, a console of the parent process, the
// non-client DPI scaling export) or whose failure cannot be provoked on
// demand. The runner calls them
// through this table so tests can put a fake in one slot and see the code path
// run; everything else is called directly.

#include <windows.h>

#include <cstdio>

namespace tarvelion::win {

struct Win32Api {
    LSTATUS(WINAPI *regGetValueW)(HKEY, LPCWSTR, LPCWSTR, DWORD, LPDWORD, PVOID, LPDWORD);
    HRESULT(WINAPI *dwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD);
    FARPROC(WINAPI *getProcAddress)(HMODULE, LPCSTR);
    HMONITOR(WINAPI *monitorFromWindow)(HWND, DWORD);
    BOOL(WINAPI *getMonitorInfoW)(HMONITOR, LPMONITORINFO);
    BOOL(WINAPI *getWindowPlacement)(HWND, WINDOWPLACEMENT *);
    BOOL(WINAPI *attachConsole)(DWORD);
    BOOL(WINAPI *allocConsole)();
    BOOL(WINAPI *isDebuggerPresent)();
    HANDLE(WINAPI *getStdHandle)(DWORD);
    DWORD(WINAPI *getFileType)(HANDLE);
    BOOL(WINAPI *getConsoleMode)(HANDLE, LPDWORD);
    // Points a C stream at the console device ("CONOUT$"); false on failure.
    bool (*reopenOnConsole)(FILE *stream);
    // Makes descriptor `target` a duplicate of `source`.
    int (*duplicateDescriptor)(int source, int target);
    HRESULT(WINAPI *coInitializeEx)(LPVOID, DWORD);
    void(WINAPI *coUninitialize)();
};

// The process-wide table; starts out with the real calls.
Win32Api &win32Api();
// Puts the real calls back (tests call this after faking a slot).
void resetWin32Api();

} // namespace tarvelion::win
