// Draws a decoded video through the video surface in a real window and
// reports the colour at the picture's centre. Run by surface_render_test
// under an X server the test starts; prints "pixel r g b" and exits 0 when a
// frame was grabbed, 2 when no frame arrived, 3 when libmpv is missing.

#include "playback/mpv_library.h"
#include "playback/native_player_view.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QThread>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: surface_render_probe VIDEO\n");
        return 64;
    }
    QString error;
    if (!MpvLibrary::load(&error)) {
        std::printf("no libmpv: %s\n", qPrintable(error));
        return 3;
    }
    const MpvFunctions &api = MpvLibrary::api();
    mpv_handle *mpv = api.create();
    api.set_option_string(mpv, "vo", "null");
    api.set_option_string(mpv, "ao", "null");
    api.set_option_string(mpv, "hwdec", "no");
    api.set_option_string(mpv, "keep-open", "yes");
    api.set_option_string(mpv, "loop-file", "inf");
    if (api.initialize(mpv) < 0)
        return 3;

    MpvVideoOutput output(mpv);
    qmlRegisterType<MpvVideoItem>("Probe", 1, 0, "MpvVideoItem");
    auto *viewPtr = new QQuickView;
    QQuickView &view = *viewPtr;
    view.rootContext()->setContextProperty(QStringLiteral("videoOutput"), &output);
    view.setColor(Qt::blue); // anything not drawn by the view shows blue
    view.resize(320, 240);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Probe\n"
                      "Item { MpvVideoItem { anchors.fill: parent; active: true; output: videoOutput } }",
                      QUrl());
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 64;
    }
    root->setParentItem(view.contentItem());
    root->setSize(QSizeF(320, 240));
    view.show();

    // Drain libmpv's events so its queue never fills.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        while (api.wait_event(mpv, 0)->event_id != MPV_EVENT_NONE) {
        }
    });
    pump.start(20);

    QElapsedTimer clock;
    clock.start();
    bool loaded = false;
    QColor centre;
    int result = 2;
    while (clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        if (!loaded && output.hasContext()) {
            const QByteArray file = QFile::encodeName(QString::fromLocal8Bit(argv[1]));
            const char *cmd[] = {"loadfile", file.constData(), "replace", nullptr};
            const int rc = api.command_async(mpv, 0, cmd);
            loaded = rc >= 0;
        }
        if (loaded && clock.elapsed() % 250 < 10) {
            const QImage shot = view.grabWindow();
            if (shot.isNull())
                continue;
            centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
            // Wait for something other than the black of an empty texture.
            if (centre.red() + centre.green() + centre.blue() > 60 && centre != QColor(Qt::blue)) {
                result = 0;
                break;
            }
        }
    }
    std::printf("context %d loaded %d pixel %d %d %d\n", output.hasContext() ? 1 : 0, loaded ? 1 : 0, centre.red(),
                centre.green(), centre.blue());
    std::fflush(stdout);
    // The render context must be gone (with the window's scene graph) before
    // the player is destroyed.
    delete root;
    delete viewPtr;
    QCoreApplication::processEvents();
    output.detach();
    api.terminate_destroy(mpv);
    return result;
}
