#include "win32_window.h"

#include "resources/resource.h"
#include "win32_api.h"

#include <algorithm>

namespace tarvelion::win {

namespace {

constexpr const wchar_t *kWindowClassName = L"TARVELION_RUNNER_WINDOW";
// Not in every SDK's headers: sent when the accent colour or the app theme
// changes.
constexpr UINT kDwmColorizationColorChanged = 0x0320;
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr const wchar_t *kPersonalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

int g_liveWindows = 0;
bool g_classRegistered = false;

void registerWindowClass()
{
    if (g_classRegistered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    g_classRegistered = true;
}

void unregisterWindowClass()
{
    // Fails while a window of the class still exists (called from its
    // WM_DESTROY); the flag then stays set and the caller's next step retries.
    if (UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr)))
        g_classRegistered = false;
}

// Looked up at run time: older systems do not have it, and then the frame
// simply does not scale.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI *)(HWND);
    auto enable = reinterpret_cast<EnableFn>(reinterpret_cast<void *>(win32Api().getProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    FreeLibrary(user32);
}

Win32Window *windowObject(HWND window)
{
    return reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int scaled(int logical, double scale)
{
    return static_cast<int>(logical * scale);
}

// The origin and size in pixels at `dpi`; each product truncated.
RECT scaledRect(const Win32Window::Point &origin, const Win32Window::Size &size, UINT dpi)
{
    const double scale = dpi / 96.0;
    const int x = scaled(origin.x, scale);
    const int y = scaled(origin.y, scale);
    return RECT{x, y, x + scaled(static_cast<int>(size.width), scale), y + scaled(static_cast<int>(size.height), scale)};
}

} // namespace

Win32Window::Win32Window(MonitorDpi monitorDpi) : m_monitorDpi(std::move(monitorDpi))
{
    ++g_liveWindows;
}

Win32Window::~Win32Window()
{
    --g_liveWindows;
    destroy();
}

const wchar_t *Win32Window::className()
{
    return kWindowClassName;
}

bool Win32Window::classRegistered()
{
    return g_classRegistered;
}

RECT Win32Window::initialRect(const Point &origin, const Size &size, UINT dpi, const RECT &monitorArea,
                              const RECT &workArea)
{
    const RECT wanted = scaledRect(origin, size, dpi);
    if (wanted.left >= workArea.left && wanted.top >= workArea.top && wanted.right <= workArea.right &&
        wanted.bottom <= workArea.bottom)
        return wanted;
    const long x = wanted.left;
    const long y = wanted.top;
    const long width = wanted.right - wanted.left;
    const long height = wanted.bottom - wanted.top;

    // Too large for the screen at this scale (a 1920 x 1080 screen at 125 %
    // and up), or under a taskbar at the top or the left: the title bar and
    // its close button must stay on the screen. The origin's offset from the
    // monitor's corner, when the origin is on the monitor, is kept as a
    // margin on every side, up to a tenth of the work area.
    const long workWidth = workArea.right - workArea.left;
    const long workHeight = workArea.bottom - workArea.top;
    const bool originOnMonitor = x >= monitorArea.left && x < monitorArea.right && y >= monitorArea.top &&
                                 y < monitorArea.bottom;
    const long marginX = originOnMonitor ? std::min(x - monitorArea.left, std::max(0L, workWidth / 10)) : 0;
    const long marginY = originOnMonitor ? std::min(y - monitorArea.top, std::max(0L, workHeight / 10)) : 0;
    const long roomWidth = std::max(1L, workWidth - 2 * marginX);
    const long roomHeight = std::max(1L, workHeight - 2 * marginY);
    long fittedWidth = width;
    long fittedHeight = height;
    if (width > roomWidth || height > roomHeight) {
        if (width <= 0 || height <= 0) {
            fittedWidth = std::min(width, roomWidth);
            fittedHeight = std::min(height, roomHeight);
        } else if (static_cast<long long>(roomWidth) * height <= static_cast<long long>(roomHeight) * width) {
            // The width is the tighter bound; the height follows the aspect.
            fittedWidth = roomWidth;
            fittedHeight = static_cast<long>(static_cast<long long>(height) * roomWidth / width);
        } else {
            fittedHeight = roomHeight;
            fittedWidth = static_cast<long>(static_cast<long long>(width) * roomHeight / height);
        }
    }
    const long left = std::max(workArea.left + marginX, std::min(x, workArea.right - marginX - fittedWidth));
    const long top = std::max(workArea.top + marginY, std::min(y, workArea.bottom - marginY - fittedHeight));
    return RECT{left, top, left + fittedWidth, top + fittedHeight};
}

bool Win32Window::create(const std::wstring &title, const Point &origin, const Size &size)
{
    destroy();
    registerWindowClass();

    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const UINT dpi = m_monitorDpi(monitor);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // Without the monitor's areas there is nothing to fit into: the scaled
    // rectangle as asked for.
    const RECT frame = win32Api().getMonitorInfoW(monitor, &info)
                           ? initialRect(origin, size, dpi, info.rcMonitor, info.rcWork)
                           : scaledRect(origin, size, dpi);

    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, frame.left, frame.top,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    updateTheme(window);
    return onCreate();
}

bool Win32Window::show()
{
    return ShowWindow(m_windowHandle, SW_SHOWNORMAL) != 0;
}

void Win32Window::destroy()
{
    onDestroy();
    if (m_windowHandle) {
        // Forget it first: DestroyWindow sends WM_DESTROY, which calls back in here.
        HWND window = m_windowHandle;
        m_windowHandle = nullptr;
        DestroyWindow(window);
    }
    if (g_liveWindows == 0 && g_classRegistered)
        unregisterWindowClass();
}

RECT Win32Window::clientArea() const
{
    RECT frame{};
    GetClientRect(m_windowHandle, &frame);
    return frame;
}

void Win32Window::setChildContent(HWND content)
{
    m_childContent = content;
    SetParent(content, m_windowHandle);
    const RECT frame = clientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

void Win32Window::updateTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = win32Api().regGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme",
                                                   RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0;
    win32Api().dwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
        auto *that = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        enableNonClientDpiScaling(window);
        that->m_windowHandle = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        // The last message the window gets. Unhook the object so that nothing
        // that arrives while the object itself is being torn down reaches it.
        if (Win32Window *that = windowObject(window); that && that->m_windowHandle == window)
            that->m_windowHandle = nullptr;
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (Win32Window *that = windowObject(window))
        return that->messageHandler(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        m_windowHandle = nullptr;
        destroy();
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (m_childContent) {
            const RECT frame = clientArea();
            MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (m_childContent)
            SetFocus(m_childContent);
        return 0;
    case kDwmColorizationColorChanged:
        updateTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::onCreate()
{
    return true;
}

void Win32Window::onDestroy() {}

} // namespace tarvelion::win
