#pragma once

// An X server (Xvfb) of the test's own on a free display number, for probe
// programs that need a real window with OpenGL (Mesa's software rasteriser)
// where the offscreen platform has none. Stopped when the object goes.

#include <QProcess>
#include <QSize>
#include <QString>

class XServer {
public:
    XServer() = default;
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    ~XServer() { stop(); }

    // False when Xvfb is missing or no display could be started.
    bool start(QSize screen = QSize(640, 480));
    void stop();
    // ":N" once started.
    QString display() const { return m_display; }
    // The environment for a program drawing on this server with Mesa's
    // software OpenGL (no offscreen platform, no forced scene graph backend).
    QProcessEnvironment environment() const;

private:
    QProcess m_server;
    QString m_display;
};
