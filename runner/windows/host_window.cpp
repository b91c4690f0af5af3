#include "host_window.h"

#include "native_plugins.h"
#include "win32_api.h"

namespace tarvelion::win {

HostWindow::HostWindow(const EngineProject &project, UiEmbedding &embedding)
    : Win32Window([&embedding](HMONITOR monitor) { return embedding.dpiForMonitor(monitor); }),
      m_project(project), m_embedding(embedding)
{
}

HostWindow::~HostWindow()
{
    // Here, not in the base destructor: only while this part of the object is
    // alive do WM_DESTROY and onDestroy reach it.
    destroy();
}

bool HostWindow::onCreate()
{
    if (!Win32Window::onCreate())
        return false;

    const RECT frame = clientArea();
    m_viewController.reset();
    m_viewController = m_embedding.createViewController(frame.right - frame.left, frame.bottom - frame.top, m_project);
    if (!m_viewController || !m_viewController->engine() || !m_viewController->view())
        return false;
    UiEngine &engine = *m_viewController->engine();

    registerPlugins(engine.pluginRegistry());

    m_windowChannel.reset();
    m_windowChannel = engine.messenger().openMethodChannel(kWindowChannelName);
    m_windowChannel->setMethodCallHandler(
        [this](const MethodCall &call, std::unique_ptr<MethodResult> result) { handleWindowCall(call, std::move(result)); });

    setChildContent(m_viewController->view()->nativeWindow());

    engine.setNextFrameCallback([this] { show(); });
    // Without a redraw request the engine might not draw until the window is
    // visible, and the window only becomes visible on that frame.
    m_viewController->forceRedraw();
    return true;
}

void HostWindow::onDestroy()
{
    // Forget each before releasing it: shutting the engine down can pump
    // messages that come back into this window.
    if (m_windowChannel) {
        auto channel = std::move(m_windowChannel);
        channel.reset();
    }
    if (m_viewController) {
        auto controller = std::move(m_viewController);
        controller.reset();
    }
}

LRESULT HostWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (m_viewController) {
        if (auto result = m_viewController->handleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }
    if (message == WM_FONTCHANGE && m_viewController && m_viewController->engine())
        m_viewController->engine()->reloadSystemFonts();
    return Win32Window::messageHandler(window, message, wparam, lparam);
}

void HostWindow::handleWindowCall(const MethodCall &call, std::unique_ptr<MethodResult> result)
{
    if (call.method != "toggleFullscreen") {
        result->notImplemented();
        return;
    }
    if (handle())
        toggleFullscreen();
    result->success();
}

void HostWindow::toggleFullscreen()
{
    HWND window = handle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    Win32Api &api = win32Api();

    if (style & WS_OVERLAPPEDWINDOW) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        if (!api.getWindowPlacement(window, &placement))
            return;
        RECT frame{};
        if (!GetWindowRect(window, &frame))
            return;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (!api.getMonitorInfoW(api.monitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return;
        m_savedPlacement = placement;
        m_savedRect = frame;
        SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW));
        // The whole monitor, taskbar area included.
        const RECT &area = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        return;
    }

    SetWindowLongPtrW(window, GWL_STYLE, style | WS_OVERLAPPEDWINDOW);
    // Only a placement saved on the way in: the initial one has show command
    // 0, which is SW_HIDE, and would hide the window at an empty rectangle.
    if (m_savedPlacement.showCmd == SW_SHOWMAXIMIZED) {
        // The window kept its maximised state while it covered the monitor,
        // and maximising a maximised window does not move it: restore it to
        // its normal rectangle first, so the maximise lays it out again.
        WINDOWPLACEMENT normal = m_savedPlacement;
        normal.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(window, &normal);
    }
    if (m_savedPlacement.showCmd != 0)
        SetWindowPlacement(window, &m_savedPlacement);
    if (m_savedPlacement.showCmd == SW_SHOWNORMAL) {
        // A window in its normal state goes back to the rectangle it had,
        // which for a snapped window is not the placement's.
        const RECT &frame = m_savedRect;
        SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER);
        return;
    }
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

} // namespace tarvelion::win
