#pragma once

// The video picture: one render context on the one libmpv player, drawn by
// whichever place (home tile, browse preview, full player) is the active
// `PlayerSurface`; every other place draws black, so the picture never shows
// twice.

#include "core/playback_types.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct mpv_handle;
struct mpv_render_context;

// How a place fits the picture: contain (whole picture, bars), stretch (to
// the place) or cover (fills the place, cropped).
enum class PictureFit { contain, stretch, cover };

// The rectangle the picture takes inside a place of `place` size. Without a
// fit the aspect mode decides: fill stretches, widescreen and four-three put
// the picture (contained) in a centred 16:9 or 4:3 box, fit contains. An
// unknown video size counts as the box's own shape.
QRectF videoPictureRect(const QSizeF &place, const QSize &video, std::optional<PictureFit> fit, AspectMode mode);

// The video output bound to one libmpv handle (the player's texture). The
// render context is made and freed on the render thread, with the scene
// graph's OpenGL context current; only once it exists is "vo" switched to
// libmpv, so the player never starts a video output it cannot draw.
class MpvVideoOutput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the playback layer")
public:
    explicit MpvVideoOutput(mpv_handle *handle, QObject *parent = nullptr);
    ~MpvVideoOutput() override;

    // Render thread. False while no context can be made (no handle, no GL).
    bool ensureContext();
    // Render thread: draws the current frame into the bound framebuffer.
    void render(int fbo, int width, int height);
    // Render thread: the last renderer is gone; frees the context and turns
    // the video output off again.
    void releaseContext();
    void addRenderer();
    void removeRenderer();

    // GUI thread, before the player goes: from here on nothing is drawn.
    void detach();

    bool hasContext() const;

signals:
    // A new frame is ready (emitted on libmpv's thread; connect queued).
    void frameReady();

private:
    static void onUpdate(void *self);

    mutable QMutex m_mutex;
    mpv_handle *m_handle = nullptr;
    mpv_render_context *m_context = nullptr;
    int m_renderers = 0;
};

// The texture view: draws the output's frames while `active`, black otherwise.
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MpvVideoOutput *output READ output WRITE setOutput NOTIFY outputChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    Renderer *createRenderer() const override;

    MpvVideoOutput *output() const { return m_output; }
    void setOutput(MpvVideoOutput *output);
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void outputChanged();
    void activeChanged();

private:
    QPointer<MpvVideoOutput> m_output;
    QMetaObject::Connection m_frameConnection;
    bool m_active = false;
};
