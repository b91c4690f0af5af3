// tarvelion: opens the window, hosts the QML engine and hands over to the app
// library in data/ beside the executable.

#include "runner/app_host.h"
#include "runner/window_channel.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>

#include <cstdio>
#include <exception>

namespace {

// Errors that escape event delivery are handed to the app's platform-error
// handler instead of ending the process.
class RunnerApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    // Empty until the app installs one through AppHost::setPlatformErrorHandler; report() copes
    // with that.
    std::function<bool(const QString &)> platformErrorHandler;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Qt's event loop is not built for exceptions passing through it, so they are caught here,
        // around the delivery of each event. The event that threw then counts as not handled, and
        // the loop goes on with the next one.
        try {
            return QGuiApplication::notify(receiver, event);
        } catch (const std::exception &e) {
            report(QString::fromUtf8(e.what()));
        } catch (...) {
            report(QStringLiteral("unknown error"));
        }
        return false;
    }

private:
    void report(const QString &error)
    {
        // Standard error is the fallback for two cases: no handler is installed yet, or the
        // handler answered false.
        if (!platformErrorHandler || !platformErrorHandler(error))
            std::fprintf(stderr, "tarvelion: unhandled error: %s\n", error.toLocal8Bit().constData());
    }
};

QString appLibraryPath(const QString &dataDir)
{
#ifdef Q_OS_WIN
    return dataDir + QStringLiteral("/app.dll");
#else
    return dataDir + QStringLiteral("/app.so");
#endif
}

} // namespace

// The view, messenger and host are locals of main, so the pointers handed to the app stay valid
// until exec() returns.
int main(int argc, char **argv)
{
    // Started before Qt is set up, so the first-frame time also covers creating the application
    // and loading the app library.
    QElapsedTimer sinceStart;
    sinceStart.start();

    // Qt Quick settles on its graphics API when the first window's scene graph starts, so the
    // choice has to come before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    RunnerApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Tarvelion"));
    app.setApplicationName(QStringLiteral("Tarvelion"));
    app.setApplicationVersion(QStringLiteral("1.0.1"));

    const QString dataDir = QCoreApplication::applicationDirPath() + QStringLiteral("/data");

    QQuickView view;
    view.setTitle(QStringLiteral("Tarvelion"));
    view.setColor(QColor(0xFF05080E));
    view.setPosition(10, 10);
    view.resize(1600, 900);
    view.engine()->addImportPath(dataDir);

    RunnerMessenger messenger;
    messenger.setHandler(QString::fromLatin1(kWindowChannel),
                         [&view](const QString &method, const QVariant &) { return handleWindowChannel(&view, method); });

    // The start-up benchmark reads this line: time to the first drawn frame.
    const bool reportFirstFrame = qEnvironmentVariableIsSet("TARVELION_REPORT_FIRST_FRAME");
    // frameSwapped comes after every frame; the lambda's own done flag lets only the first one
    // through. With the view as context the lambda runs on the GUI thread, even when the signal is
    // emitted from a render thread.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&, done = false]() mutable {
        if (done)
            return;
        done = true;
        if (reportFirstFrame) {
            std::printf("first-frame-ms %lld\n", static_cast<long long>(sinceStart.elapsed()));
            std::fflush(stdout);
        }
    });

    AppHost host;
    host.view = &view;
    host.messenger = &messenger;
    host.setPlatformErrorHandler = [&app](std::function<bool(const QString &)> handler) {
        app.platformErrorHandler = std::move(handler);
    };
    // Nothing else here shows the view: it stays hidden until the app calls this.
    host.rootReady = [&view] { view.show(); };
    host.reportStartupMarks = reportFirstFrame;

    // The library stays loaded when this object goes out of scope, as QLibrary unloads only on an
    // explicit unload().
    QLibrary library(appLibraryPath(dataDir));
    if (!library.load()) {
        std::fprintf(stderr, "tarvelion: cannot load %s: %s\n", qPrintable(library.fileName()),
                     qPrintable(library.errorString()));
        return 1;
    }
    auto start = reinterpret_cast<TarvelionAppStartFn>(library.resolve(TARVELION_APP_ENTRY));
    if (!start) {
        std::fprintf(stderr, "tarvelion: %s has no entry %s\n", qPrintable(library.fileName()), TARVELION_APP_ENTRY);
        return 1;
    }
    // A non-zero code ends the process with that code, and the event loop never starts.
    const int code = start(&host);
    if (code != 0)
        return code;
    return app.exec();
}
