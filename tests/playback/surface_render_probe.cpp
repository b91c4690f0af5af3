// Draws a decoded video through the video surface in a real window and
// reports the colour at the picture's centre. Run by surface_render_test
// under an X server the test starts.
//
//   surface_render_probe VIDEO item  - the texture item on its own libmpv handle
//   surface_render_probe VIDEO view  - NativePlayerView on an app controller's
//                                      player; then the place is switched away
//   surface_render_probe VIDEO view SUBTITLES
//                                    - the same, and first the subtitle file is
//                                      chosen, then subtitles are turned off
//
// Prints "pixel R G B" (and "inactive R G B" in view mode; with subtitles
// "subtitle-on N" and "subtitle-off N", the white pixels of the band where
// the view draws the line) and exits 0 when
// the picture arrived, 2 when it did not, 3 when libmpv is missing. It also
// prints "render-thread-waits" with the libmpv calls that wait for the
// player's core and were made on the thread that draws (after it made the
// render context), or "none": libmpv forbids them there, as they can
// deadlock against the core waiting for the next frame.

#include "app/app_controller.h"
#include "core/prefs_store.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "playback/native_player_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Watches the render thread: the table's calls that wait for the core are
// wrapped, and those made on the thread that created the render context are
// noted.
struct RenderThreadWatch {
    static inline std::atomic<std::thread::id> renderThread{};
    static inline std::mutex mutex;
    static inline QStringList waits;
    static inline MpvFunctions real;

    static void note(const char *name)
    {
        if (std::this_thread::get_id() != renderThread.load())
            return;
        std::lock_guard lock(mutex);
        waits << QString::fromUtf8(name);
    }
    static int createContext(mpv_render_context **res, mpv_handle *mpv, mpv_render_param *params)
    {
        const int rc = real.render_context_create(res, mpv, params);
        if (rc >= 0)
            renderThread = std::this_thread::get_id();
        return rc;
    }
    static int setPropertyString(mpv_handle *h, const char *name, const char *data)
    {
        note(name);
        return real.set_property_string(h, name, data);
    }
    static int setProperty(mpv_handle *h, const char *name, mpv_format format, void *data)
    {
        note(name);
        return real.set_property(h, name, format, data);
    }
    static int getProperty(mpv_handle *h, const char *name, mpv_format format, void *data)
    {
        note(name);
        return real.get_property(h, name, format, data);
    }
    static char *getPropertyString(mpv_handle *h, const char *name)
    {
        note(name);
        return real.get_property_string(h, name);
    }

    static void install()
    {
        // The table is the process's one copy; only this probe rewrites it.
        auto &table = const_cast<MpvFunctions &>(MpvLibrary::api());
        real = table;
        table.render_context_create = &createContext;
        table.set_property_string = &setPropertyString;
        table.set_property = &setProperty;
        table.get_property = &getProperty;
        table.get_property_string = &getPropertyString;
    }
    static void report()
    {
        std::lock_guard lock(mutex);
        waits.removeDuplicates();
        std::printf("render-thread-waits %s\n",
                    waits.isEmpty() ? "none" : qPrintable(waits.join(QLatin1Char(','))));
        std::fflush(stdout);
    }
};

QColor centreOf(QQuickView &view)
{
    const QImage shot = view.grabWindow();
    return shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

bool isPicture(const QColor &c)
{
    return c.isValid() && c.red() + c.green() + c.blue() > 60 && c != QColor(Qt::blue);
}

// Spins until `done` holds or the time is up, grabbing every 250 ms.
QColor waitForColour(QQuickView &view, const std::function<bool(const QColor &)> &done, int ms,
                     const std::function<void()> &eachTurn = {})
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceGrab;
    sinceGrab.start();
    QColor last;
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        if (eachTurn)
            eachTurn();
        if (sinceGrab.elapsed() >= 250) {
            sinceGrab.restart();
            last = centreOf(view);
            if (done(last))
                break;
        }
    }
    return last;
}

// White pixels in the band above the view's bottom margin, where the
// subtitle line is drawn.
int whiteInSubtitleBand(QQuickView &view)
{
    const QImage shot = view.grabWindow();
    if (shot.isNull())
        return -1;
    int count = 0;
    for (int y = std::max(0, shot.height() - 24 - 50); y < shot.height() - 24; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
        }
    return count;
}

int waitForWhite(QQuickView &view, const std::function<bool(int)> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    int last = -1;
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
        last = whiteInSubtitleBand(view);
        if (done(last))
            break;
    }
    return last;
}

QQuickItem *load(QQuickView &view, const QByteArray &qml)
{
    QQmlComponent component(view.engine());
    component.setData(qml, QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create(view.rootContext()));
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    root->setParentItem(view.contentItem());
    root->setSize(QSizeF(320, 240));
    return root;
}

int runItemMode(const QString &video)
{
    const MpvFunctions &api = MpvLibrary::api();
    mpv_handle *mpv = api.create();
    api.set_option_string(mpv, "vo", "null");
    api.set_option_string(mpv, "ao", "null");
    api.set_option_string(mpv, "hwdec", "no");
    api.set_option_string(mpv, "loop-file", "inf");
    if (api.initialize(mpv) < 0)
        return 3;
    MpvVideoOutput output(mpv);
    qmlRegisterType<MpvVideoItem>("Probe", 1, 0, "MpvVideoItem");
    auto *view = new QQuickView;
    view->setColor(Qt::blue); // anything the surface does not draw shows blue
    view->resize(320, 240);
    view->rootContext()->setContextProperty(QStringLiteral("videoOutput"), &output);
    QQuickItem *root =
        load(*view, "import QtQuick\nimport Probe\n"
                    "Item { MpvVideoItem { anchors.fill: parent; active: true; output: videoOutput } }");
    if (!root)
        return 64;
    view->show();

    bool loaded = false;
    const QByteArray file = QFile::encodeName(video);
    const QColor colour = waitForColour(*view, isPicture, 60000, [&] {
        while (api.wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
        }
        if (!loaded && output.hasContext()) {
            const char *cmd[] = {"loadfile", file.constData(), "replace", nullptr};
            loaded = api.command_async(mpv, 0, cmd) >= 0;
        }
    });
    std::printf("pixel %d %d %d\n", colour.red(), colour.green(), colour.blue());
    std::fflush(stdout);
    // The render context goes with the window's scene graph, before the player.
    delete root;
    delete view;
    QCoreApplication::processEvents();
    output.detach();
    api.terminate_destroy(mpv);
    return isPicture(colour) ? 0 : 2;
}

int runViewMode(const QString &video, const QString &subtitles)
{
    QTemporaryDir dir;
    PrefsStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    PrefsStore::setInstance(&prefs);
    AppControllerDeps deps;
    deps.mediaPlayer = [] { return std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{QStringLiteral("null")}); };
    auto *controller = new AppController(std::move(deps));
    controller->setPlayerSurface(PlayerSurface::player);

    auto *view = new QQuickView;
    view->setColor(Qt::blue);
    view->resize(320, 240);
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    view->rootContext()->setContextProperty(QStringLiteral("appController"), controller);
    QQuickItem *root = load(*view, "import QtQuick\nimport Tarvelion\n"
                                   "Item { NativePlayerView { anchors.fill: parent; controller: appController; "
                                   "surface: 3 } }");
    if (!root)
        return 64;
    view->show();

    MediaPlayer *player = controller->engine() ? controller->engine()->player() : nullptr;
    if (!player || !controller->videoOutput())
        return 3;
    bool loaded = false;
    const QColor colour = waitForColour(*view, isPicture, 60000, [&] {
        if (!loaded && controller->videoOutput()->hasContext()) {
            loaded = true;
            player->command({QStringLiteral("loadfile"), video, QStringLiteral("replace")});
            player->setProperty(QStringLiteral("loop-file"), QStringLiteral("inf"));
            player->setProperty(QStringLiteral("pause"), QStringLiteral("no"));
        }
    });
    std::printf("pixel %d %d %d\n", colour.red(), colour.green(), colour.blue());

    if (!subtitles.isEmpty()) {
        // The engine draws no subtitles: the view draws the chosen track's
        // line, and nothing once subtitles are off.
        player->command({QStringLiteral("sub-add"), subtitles, QStringLiteral("select")});
        std::printf("subtitle-on %d\n", waitForWhite(*view, [](int n) { return n > 20; }, 60000));
        player->setProperty(QStringLiteral("sid"), QStringLiteral("no"));
        std::printf("subtitle-off %d\n", waitForWhite(*view, [](int n) { return n == 0; }, 60000));
    }

    // Another place takes the picture: this one draws black.
    controller->setPlayerSurface(PlayerSurface::browse);
    const QColor after = waitForColour(
        *view, [](const QColor &c) { return c.isValid() && c.red() + c.green() + c.blue() < 30; }, 60000);
    std::printf("inactive %d %d %d\n", after.red(), after.green(), after.blue());
    std::fflush(stdout);

    delete root;
    delete view;
    QCoreApplication::processEvents();
    controller->dispose();
    delete controller;
    PrefsStore::setInstance(nullptr);
    return isPicture(colour) ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: surface_render_probe VIDEO item|view\n");
        return 64;
    }
    QString error;
    if (!MpvLibrary::load(&error)) {
        std::printf("no libmpv: %s\n", qPrintable(error));
        return 3;
    }
    RenderThreadWatch::install();
    const QString video = QString::fromLocal8Bit(argv[1]);
    const QString subtitles = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const int code = qstrcmp(argv[2], "view") == 0 ? runViewMode(video, subtitles) : runItemMode(video);
    RenderThreadWatch::report();
    return code;
}
