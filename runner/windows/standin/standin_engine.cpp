/*
 * Implements the engine interfaces with plain Win32 pieces and logs what passes through them in
 * one shared Record. Embedding builds a ViewController, which owns an Engine and a View; the View
 * keeps a bare pointer to the Engine, so the View has to go first. WM_PAINT makes the View report
 * a frame to the Engine, which fires the pending next-frame callback. A channel call runs from
 * callChannel through WM_COPYDATA to the View, on through the Messenger to the Channel's handler,
 * and its Reply returns as the message result.
 */
#include "standin_engine.h"

#include "runner/windows/native_plugins.h"
#include "runner/windows/runner_process.h"

#include <shellscalingapi.h>

#include <cstdio>
#include <functional>

namespace tarvelion::win::standin {

namespace {

std::string hex(UINT value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04x", value);
    return text;
}

std::wstring environmentValue(const wchar_t *name)
{
    wchar_t value[1024];
    const DWORD length = GetEnvironmentVariableW(name, value, static_cast<DWORD>(std::size(value)));
    // A value that does not fit makes the call return the size it needs, which fails the second
    // test, so a value of 1024 or more characters reads as empty, just like an unset one.
    return length > 0 && length < std::size(value) ? std::wstring(value, length) : std::wstring();
}

// Holds a reference to the Reply that is local to Channel::call, so a handler has to answer before
// it returns and must not keep this object for later.
class Result : public MethodResult {
public:
    explicit Result(Reply &reply) : m_reply(reply) {}
    void success() override { m_reply = Reply::success; }
    void notImplemented() override { m_reply = Reply::notImplemented; }
    void error(const std::string &, const std::string &) override { m_reply = Reply::error; }

private:
    Reply &m_reply;
};

} // namespace

// ---- record

Record &Record::instance()
{
    static Record record;
    return record;
}

void Record::add(const std::string &line)
{
    m_lines.push_back(line);
    // Without a file the line stays in memory only. Lines added before setFile are not written out
    // afterwards.
    if (m_file.empty())
        return;
    // Appended and closed at once: the test reading it runs in another process
    // and may read while this one still runs, or after it was ended.
    if (FILE *file = _wfopen(m_file.c_str(), L"ab")) {
        std::fwrite(line.data(), 1, line.size(), file);
        // The file is open in binary mode, so this stays a single byte and is not widened to a
        // carriage return and line feed.
        std::fputc('\n', file);
        std::fclose(file);
    }
}

bool Record::contains(const std::string &line) const
{
    return indexOf(line) >= 0;
}

int Record::indexOf(const std::string &line) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i] == line)
            return static_cast<int>(i);
    }
    return -1;
}

void Record::clear()
{
    // The file name is kept: later lines still go to the same file, after the ones it already
    // holds.
    m_lines.clear();
    m_hooked.clear();
}

Options Options::fromEnvironment()
{
    Options options;
    // One variable selects the failure, so at most one of the two flags is set from the
    // environment; other values leave both false.
    const std::wstring fail = environmentValue(L"TARVELION_STANDIN_FAIL");
    options.failEngine = fail == L"engine";
    options.failView = fail == L"view";
    options.holdFirstFrame = environmentValue(L"TARVELION_STANDIN_HOLD_FIRST_FRAME") == L"1";
    const std::wstring recordFile = environmentValue(L"TARVELION_STANDIN_RECORD");
    if (!recordFile.empty())
        Record::instance().setFile(recordFile);
    return options;
}

// ---- messenger and channels

class Channel;

// Maps names to open channels without owning them: a Channel enters itself when built and removes
// itself when destroyed. The Messenger lives inside the Engine, so channels have to be closed
// before the Engine goes away.
class Messenger : public win::Messenger {
public:
    std::unique_ptr<MethodChannel> openMethodChannel(const std::string &name) override;

    void attach(const std::string &name, Channel *channel) { m_channels[name] = channel; }
    void detach(const std::string &name, Channel *channel)
    {
        // The pointer is compared because a name can be opened twice. If channel B has replaced A
        // under the same name, destroying A must leave B's entry in place.
        if (auto it = m_channels.find(name); it != m_channels.end() && it->second == channel)
            m_channels.erase(it);
    }
    Reply call(const std::string &channel, const MethodCall &call);

private:
    std::map<std::string, Channel *> m_channels;
};

class Channel : public MethodChannel {
public:
    Channel(Messenger &messenger, std::string name) : m_messenger(messenger), m_name(std::move(name))
    {
        m_messenger.attach(m_name, this);
        Record::instance().add("channel-open " + m_name);
    }
    ~Channel() override
    {
        m_messenger.detach(m_name, this);
        Record::instance().add("channel-close " + m_name);
    }
    void setMethodCallHandler(MethodCallHandler handler) override { m_handler = std::move(handler); }

    Reply call(const MethodCall &call)
    {
        if (!m_handler)
            return Reply::noChannel;
        // Stays at none when the handler returns without answering, which the caller can tell from
        // a missing channel or handler: 4 against 0.
        Reply reply = Reply::none;
        m_handler(call, std::make_unique<Result>(reply));
        return reply;
    }

private:
    Messenger &m_messenger;
    std::string m_name;
    MethodCallHandler m_handler;
};

std::unique_ptr<MethodChannel> Messenger::openMethodChannel(const std::string &name)
{
    return std::make_unique<Channel>(*this, name);
}

Reply Messenger::call(const std::string &channel, const MethodCall &call)
{
    auto it = m_channels.find(channel);
    if (it == m_channels.end())
        return Reply::noChannel;
    return it->second->call(call);
}

// ---- plugins

class Registrar : public PluginRegistrar {
public:
    explicit Registrar(Messenger &messenger) : m_messenger(messenger) {}
    win::Messenger &messenger() override { return m_messenger; }

private:
    Messenger &m_messenger;
};

class Registry : public PluginRegistry {
public:
    explicit Registry(Messenger &messenger) : m_messenger(messenger) {}
    PluginRegistrar &registrarForPlugin(const std::string &registrationName) override
    {
        Record::instance().add("registrar " + registrationName);
        // The first request for a name creates its registrar and later ones get the same object.
        // It is held by pointer, so the returned reference stays valid while the registry lives.
        auto &registrar = m_registrars[registrationName];
        if (!registrar)
            registrar = std::make_unique<Registrar>(m_messenger);
        return *registrar;
    }

private:
    Messenger &m_messenger;
    std::map<std::string, std::unique_ptr<Registrar>> m_registrars;
};

// ---- engine

class Engine : public UiEngine {
public:
    // The messenger is declared before the registry that refers to it, so it is built first and
    // destroyed last.
    Engine() : m_registry(m_messenger) {}
    win::Messenger &messenger() override { return m_messenger; }
    PluginRegistry &pluginRegistry() override { return m_registry; }
    void setNextFrameCallback(std::function<void()> callback) override
    {
        Record::instance().add("next-frame-callback");
        m_nextFrame = std::move(callback);
    }
    void reloadSystemFonts() override { Record::instance().add("reload-system-fonts"); }

    Messenger &channels() { return m_messenger; }

    void frameDrawn()
    {
        ++m_frames;
        if (m_frames == 1)
            Record::instance().add("first-frame");
        // The callback is taken out and the member cleared before the call. It therefore fires
        // once, and a callback that sets a new one for the following frame does not have it wiped.
        if (auto callback = std::move(m_nextFrame)) {
            m_nextFrame = nullptr;
            callback();
        }
    }

private:
    Messenger m_messenger;
    Registry m_registry;
    std::function<void()> m_nextFrame;
    int m_frames = 0;
};

// ---- view

class View : public UiView {
public:
    View(Engine *engine, int width, int height, bool holdFirstFrame) : m_engine(engine), m_held(holdFirstFrame)
    {
        // A window class can be registered only once under its name in a process, so the static
        // initialiser does it for the first view and later views reuse it.
        static const bool registered = [] {
            WNDCLASSW viewClass{};
            viewClass.lpfnWndProc = View::windowProc;
            viewClass.hInstance = GetModuleHandleW(nullptr);
            viewClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            viewClass.lpszClassName = kViewClassName;
            return RegisterClassW(&viewClass) != 0;
        }();
        (void)registered;
        // A child until the host adopts it; parked under the message-only
        // window, which keeps it out of sight.
        m_window = CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                                   nullptr, GetModuleHandleW(nullptr), this);
    }
    ~View() override
    {
        if (m_window) {
            // With the pointer cleared, messages raised by DestroyWindow go to DefWindowProcW and
            // not to a View that is being destroyed.
            SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
            DestroyWindow(m_window);
        }
    }
    HWND nativeWindow() const override { return m_window; }

    // A real engine draws into its own surface whether or not the window is
    // on screen; a hidden window gets no WM_PAINT from the system, so the
    // stand-in asks for one itself.
    void requestFrame()
    {
        // Posted, not sent, so the frame is drawn from the message loop and not inside the caller.
        // A held view drops the request.
        if (!m_held)
            PostMessageW(m_window, WM_PAINT, 0, 0);
    }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        // This message carries the View passed to CreateWindowExW. Messages that arrive before it
        // find no pointer and get the default handling.
        if (message == WM_NCCREATE) {
            auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto *that = reinterpret_cast<View *>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (that)
            return that->handle(window, message, wparam, lparam);
        return DefWindowProcW(window, message, wparam, lparam);
    }

    LRESULT handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
    {
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT client;
            GetClientRect(window, &client);
            HBRUSH fill = CreateSolidBrush(RGB(0x05, 0x08, 0x0E));
            FillRect(dc, &client, fill);
            DeleteObject(fill);
            EndPaint(window, &paint);
            // A held view still paints its background but reports no frame. Otherwise a frame
            // counts even if nothing needed repainting, as can happen after a posted WM_PAINT.
            if (!m_held && m_engine)
                m_engine->frameDrawn();
            return 0;
        }
        case kReleaseFirstFrame:
            // Cleared first, since requestFrame does nothing while the view is held.
            m_held = false;
            requestFrame();
            return 0;
        case WM_COPYDATA: {
            const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lparam);
            if (data->dwData != kCopyDataChannelCall || !m_engine)
                return static_cast<LRESULT>(Reply::noChannel);
            const std::string payload(static_cast<const char *>(data->lpData), data->cbData);
            const size_t first = payload.find('\0');
            if (first == std::string::npos)
                return static_cast<LRESULT>(Reply::noChannel);
            // Worked example: ch, zero, run, zero, xy is 9 bytes. The first zero is at 2 and the
            // second at 6, so the method starts at 3 with length 6 - 2 - 1 = 3 and the arguments
            // start at 7. Zero bytes after the second belong to the arguments. Without a second
            // zero the arguments stay unset, which differs from present but empty.
            const size_t second = payload.find('\0', first + 1);
            MethodCall call;
            call.method = payload.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            if (second != std::string::npos)
                call.encodedArguments = payload.substr(second + 1);
            const std::string channel = payload.substr(0, first);
            // Logged before the call is passed on, so it precedes lines the handler causes and
            // also appears for channels that are not open.
            Record::instance().add("call " + channel + " " + call.method +
                                   (call.encodedArguments ? " with-arguments" : ""));
            return static_cast<LRESULT>(m_engine->channels().call(channel, call));
        }
        default:
            return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    Engine *m_engine;
    bool m_held;
    HWND m_window = nullptr;
};

// ---- view controller

class ViewController : public UiViewController {
public:
    ViewController(const Options &options, int width, int height) : m_options(options)
    {
        if (!options.failEngine)
            m_engine = std::make_unique<Engine>();
        // The view is created even when the engine failed. It then has a null engine pointer,
        // reports no frames and answers channel calls with noChannel.
        if (!options.failView)
            m_view = std::make_unique<View>(m_engine.get(), width, height, options.holdFirstFrame);
    }
    ~ViewController() override
    {
        // Destroying the view notifies the host window; a host that still
        // hands its messages to this controller now would reach an engine
        // that is going away.
        m_shuttingDown = true;
        m_view.reset();
        m_engine.reset();
        Record::instance().add("engine-shutdown");
    }

    UiEngine *engine() override { return m_engine.get(); }
    // A View object whose window could not be created also counts as no view.
    UiView *view() override { return m_view && m_view->nativeWindow() ? m_view.get() : nullptr; }

    std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT message, WPARAM, LPARAM) override
    {
        if (m_shuttingDown)
            Record::instance().add("hook-during-shutdown " + hex(message));
        Record::instance().addHooked(message);
        // Messages are kept in the in-memory hook list; this one also becomes a line, hook 0x001d,
        // and so reaches the record file.
        if (message == WM_FONTCHANGE)
            Record::instance().add("hook " + hex(message));
        if (m_options.claimedMessage && *m_options.claimedMessage == message)
            return m_options.claimedResult;
        return std::nullopt;
    }

    void forceRedraw() override
    {
        Record::instance().add("force-redraw");
        if (m_view)
            m_view->requestFrame();
    }

private:
    Options m_options;
    std::unique_ptr<Engine> m_engine;
    std::unique_ptr<View> m_view;
    bool m_shuttingDown = false;
};

// ---- embedding

Embedding::Embedding(Options options) : m_options(std::move(options)) {}

std::unique_ptr<UiViewController> Embedding::createViewController(int width, int height, const EngineProject &project)
{
    Record &record = Record::instance();
    record.add("view-controller " + std::to_string(width) + "x" + std::to_string(height));
    record.add("project-aot " + utf8FromUtf16(project.aotLibraryPath.c_str()));
    for (const std::string &argument : project.entrypointArguments)
        record.add("argument " + argument);
    // The controller copies the options, so changes made through options() affect controllers
    // created later, while dpiForMonitor reads them afresh on each call.
    return std::make_unique<ViewController>(m_options, width, height);
}

UINT Embedding::dpiForMonitor(HMONITOR monitor)
{
    if (m_options.fixedDpi)
        return *m_options.fixedDpi;
    UINT dpiX = 96;
    UINT dpiY = 96;
    // On failure the answer is 96, the Windows value for 100 percent scaling.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        return 96;
    return dpiX;
}

void Embedding::resyncOutputStreams()
{
    Record::instance().add("resync-output-streams");
}

Reply callChannel(HWND view, const std::string &channel, const std::string &method,
                  const std::optional<std::string> &encodedArguments)
{
    std::string payload = channel;
    payload.push_back('\0');
    payload += method;
    if (encodedArguments) {
        payload.push_back('\0');
        payload += *encodedArguments;
    }
    COPYDATASTRUCT data{};
    data.dwData = kCopyDataChannelCall;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.data();
    // SendMessageW returns only after the view has answered, so the payload stays alive for the
    // whole call. A send that fails returns 0, which reads as noChannel.
    return static_cast<Reply>(SendMessageW(view, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)));
}

} // namespace tarvelion::win::standin

// The stand-in build has no video output or volume of its own; it records
// that the runner handed these plugins their registrars.
namespace tarvelion::win {

void registerVideoOutputPlugin(PluginRegistrar &)
{
    standin::Record::instance().add("plugin-registered video-output");
}

void registerSystemVolumePlugin(PluginRegistrar &)
{
    standin::Record::instance().add("plugin-registered system-volume");
}

} // namespace tarvelion::win
