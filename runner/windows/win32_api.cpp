/*
 * Fills the table of replaceable Win32 calls with the real functions and hands out the one
 * instance the process shares. win32Api() builds it on first use and returns it by reference, so
 * overwriting a slot changes that call for every later user.
 */
#include "win32_api.h"

#include <dwmapi.h>
#include <io.h>
#include <objbase.h>

namespace tarvelion::win {

namespace {

bool reopenOnConsole(FILE *stream)
{
    return _wfreopen(L"CONOUT$", L"w", stream) != nullptr;
}

Win32Api realApi()
{
    return Win32Api{
        .regGetValueW = RegGetValueW,
        .dwmSetWindowAttribute = DwmSetWindowAttribute,
        .getProcAddress = GetProcAddress,
        .monitorFromWindow = MonitorFromWindow,
        .getMonitorInfoW = GetMonitorInfoW,
        .getWindowPlacement = GetWindowPlacement,
        .attachConsole = AttachConsole,
        .allocConsole = AllocConsole,
        .isDebuggerPresent = IsDebuggerPresent,
        .getStdHandle = GetStdHandle,
        .getFileType = GetFileType,
        .getConsoleMode = GetConsoleMode,
        .reopenOnConsole = reopenOnConsole,
        .duplicateDescriptor = _dup2,
        .coInitializeEx = CoInitializeEx,
        .coUninitialize = CoUninitialize,
    };
}

} // namespace

Win32Api &win32Api()
{
    static Win32Api api = realApi();
    return api;
}

void resetWin32Api()
{
    // Assigns into the existing table, so references handed out earlier see the real calls again
    // too.
    win32Api() = realApi();
}

} // namespace tarvelion::win
