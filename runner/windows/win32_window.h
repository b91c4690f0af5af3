#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace tarvelion::win {

// A top-level window with a DPI-scaled creation, the dark title bar of the
// system's app theme, and one hosted child window filling its client area.
// Derived classes add behaviour through the three virtual hooks. A derived
// destructor must call destroy() itself: by the time this base destructor
// runs, the derived part is gone and its hooks can no longer be reached.
class Win32Window {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        unsigned width = 0;
        unsigned height = 0;
    };
    // The DPI of a monitor, as the UI engine reports it.
    using MonitorDpi = std::function<UINT(HMONITOR)>;

    explicit Win32Window(MonitorDpi monitorDpi);
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Creates the native window hidden, at `origin` with the outer `size`,
    // both in logical units scaled by the DPI of the monitor nearest the
    // origin, and fitted into that monitor's work area (initialRect).
    bool create(const std::wstring &title, const Point &origin, const Size &size);
    // The outer rectangle, in pixels, of a window asked for at `origin` with
    // `size` (logical units) on a monitor of `dpi` whose whole area is
    // `monitorArea` and whose work area (without the taskbar) is `workArea`:
    // the scaled origin and size when that rectangle lies inside the work
    // area; otherwise the size shrunk, keeping its aspect, to fit the work
    // area less the scaled origin's offset on each side, placed inside the
    // work area, that offset away from a taskbar at the top or the left.
    static RECT initialRect(const Point &origin, const Size &size, UINT dpi, const RECT &monitorArea,
                            const RECT &workArea);
    // Shows the window in its normal state; answers whether it was visible.
    bool show();
    void destroy();

    HWND handle() const { return m_windowHandle; }
    RECT clientArea() const;
    void setChildContent(HWND content);
    void setQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // Dark title bar when the user runs apps in dark mode.
    static void updateTheme(HWND window);
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    static const wchar_t *className();
    static bool classRegistered();

protected:
    virtual LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool onCreate();
    virtual void onDestroy();

private:
    MonitorDpi m_monitorDpi;
    bool m_quitOnClose = false;
    HWND m_windowHandle = nullptr;
    HWND m_childContent = nullptr;
};

} // namespace tarvelion::win
