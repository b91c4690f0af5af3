#pragma once

#include "ui_engine.h"
#include "win32_window.h"

#include <memory>

namespace tarvelion::win {

inline constexpr const char *kWindowChannelName = "tarvelion/window";

// The runner's main window: starts the UI engine on the project, registers
// the native plugins, answers the window channel and shows itself once the
// engine has drawn its first frame, so the user never sees it blank.
class HostWindow : public Win32Window {
public:
    HostWindow(const EngineProject &project, UiEmbedding &embedding);
    ~HostWindow() override;

    // The handler of "tarvelion/window".
    void handleWindowCall(const MethodCall &call, std::unique_ptr<MethodResult> result);
    // Framed <-> borderless over the whole monitor, decided by the window's
    // style alone.
    void toggleFullscreen();

protected:
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onCreate() override;
    void onDestroy() override;

private:
    EngineProject m_project;
    UiEmbedding &m_embedding;
    std::unique_ptr<UiViewController> m_viewController;
    std::unique_ptr<MethodChannel> m_windowChannel;
    WINDOWPLACEMENT m_savedPlacement{sizeof(WINDOWPLACEMENT)};
    // The window's rectangle as it went fullscreen: for a window snapped to
    // a side or a corner of the screen the placement holds its rectangle
    // from before the snap, not where it was.
    RECT m_savedRect{};
};

} // namespace tarvelion::win
