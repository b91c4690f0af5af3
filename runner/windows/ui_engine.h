#pragma once

// The UI engine as the Windows runner sees it. The runner only ever talks to
// these interfaces; the Windows build of the app supplies them from Qt's
// Windows platform, and the tests supply the stand-in in standin/. Keeping the
// seam this small is what lets the runner be built and tested without the
// engine itself.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelion::win {

// What the engine is started with: the data folder's asset bundle, its
// Unicode data file and the compiled UI code, plus the entry arguments.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    std::vector<std::string> entrypointArguments;
};

// One decoded call of the engine's standard method codec. The arguments stay
// encoded: the runner's only method takes none and ignores any it is given.
struct MethodCall {
    std::string method;
    std::optional<std::string> encodedArguments;
};

// The reply to one method call; exactly one of these is called, once.
class MethodResult {
public:
    virtual ~MethodResult() = default;
    virtual void success() = 0;
    virtual void notImplemented() = 0;
    virtual void error(const std::string &code, const std::string &message) = 0;
};

using MethodCallHandler = std::function<void(const MethodCall &, std::unique_ptr<MethodResult>)>;

// A named method channel with the standard method codec. Destroying it closes
// it, and its handler goes with it.
class MethodChannel {
public:
    virtual ~MethodChannel() = default;
    virtual void setMethodCallHandler(MethodCallHandler handler) = 0;
};

class Messenger {
public:
    virtual ~Messenger() = default;
    virtual std::unique_ptr<MethodChannel> openMethodChannel(const std::string &name) = 0;
};

// What a native plugin registers itself with.
class PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual Messenger &messenger() = 0;
};

class PluginRegistry {
public:
    virtual ~PluginRegistry() = default;
    // The registrar for a plugin's registration name; never null.
    virtual PluginRegistrar &registrarForPlugin(const std::string &registrationName) = 0;
};

class UiEngine {
public:
    virtual ~UiEngine() = default;
    virtual Messenger &messenger() = 0;
    virtual PluginRegistry &pluginRegistry() = 0;
    // Called once, on the thread of the message loop, after the next frame
    // has been drawn. Replaces an earlier callback that has not fired yet.
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void reloadSystemFonts() = 0;
};

class UiView {
public:
    virtual ~UiView() = default;
    virtual HWND nativeWindow() const = 0;
};

// Owns the engine and its view; destroying it shuts both down.
class UiViewController {
public:
    virtual ~UiViewController() = default;
    // Null when the engine did not start.
    virtual UiEngine *engine() = 0;
    // Null when the view could not be created.
    virtual UiView *view() = 0;
    // The engine's hook for top-level window messages: it sees each message
    // before the window does; a value means it handled the message.
    virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    virtual void forceRedraw() = 0;
};

// The process-wide side of the engine's desktop embedding.
class UiEmbedding {
public:
    virtual ~UiEmbedding() = default;
    virtual std::unique_ptr<UiViewController> createViewController(int width, int height, const EngineProject &project) = 0;
    virtual UINT dpiForMonitor(HMONITOR monitor) = 0;
    // After a console was allocated the engine's own output streams must be
    // pointed at it again.
    virtual void resyncOutputStreams() = 0;
};

} // namespace tarvelion::win
