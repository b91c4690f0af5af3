/*
 * Draws the player's picture into Qt Quick framebuffers and works out where that picture sits
 * within a place. The item on the GUI thread hands its output to a renderer during synchronize;
 * the renderer then asks the output for a context and draws, or clears to black. Frames travel the
 * other way: libmpv's update callback emits frameReady, whose queued connection makes the item
 * repaint. One mutex guards the handle, context and renderer count shared by these threads, and
 * the context lives until the last registered renderer leaves.
 */
#include "playback/native_player_view.h"

#include "playback/mpv_library.h"

#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

#include <mpv/render_gl.h>

QRectF videoPictureRect(const QSizeF &place, const QSize &video, std::optional<PictureFit> fit, AspectMode mode)
{
    if (place.width() <= 0 || place.height() <= 0)
        return {};
    QRectF box(QPointF(0, 0), place);
    PictureFit effective = fit.value_or(PictureFit::contain);
    // An explicit fit wins and the aspect mode is then ignored, so the box stays the whole place.
    if (!fit) {
        if (mode == AspectMode::fill)
            effective = PictureFit::stretch;
        double boxAspect = 0;
        if (mode == AspectMode::widescreen)
            boxAspect = 16.0 / 9.0;
        else if (mode == AspectMode::fourThree)
            boxAspect = 4.0 / 3.0;
        if (boxAspect > 0) {
            QSizeF size(place.width(), place.width() / boxAspect);
            // The box starts at full width and is redone from the height when it would overflow.
            // An 800x300 place in widescreen first gives 800x450, which is too tall, so the box
            // becomes about 533x300, starting at x 133.
            if (size.height() > place.height())
                size = QSizeF(place.height() * boxAspect, place.height());
            box = QRectF(QPointF((place.width() - size.width()) / 2, (place.height() - size.height()) / 2), size);
        }
    }
    if (effective == PictureFit::stretch)
        return box;
    const double videoAspect = (video.width() > 0 && video.height() > 0) ? double(video.width()) / video.height()
                                                                          : box.width() / box.height();
    const double boxAspect = box.width() / box.height();
    const bool widerThanBox = videoAspect > boxAspect;
    QSizeF size;
    // Contain with a wider video, or cover with a narrower one, takes the box's full width; the
    // other two cases take its full height. For a 4:3 video in a 1600x900 box, contain gives
    // 1200x900 at x 150, while cover gives 1600x1200 at y -150, so the caller has to clip.
    if ((effective == PictureFit::contain) == widerThanBox)
        size = QSizeF(box.width(), box.width() / videoAspect);
    else
        size = QSizeF(box.height() * videoAspect, box.height());
    return QRectF(QPointF(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2),
                  size);
}

// ---- MpvVideoOutput ----

namespace {
void *glProcAddress(void *context, const char *name)
{
    auto *gl = static_cast<QOpenGLContext *>(context);
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}
} // namespace

MpvVideoOutput::MpvVideoOutput(mpv_handle *handle, QObject *parent) : QObject(parent), m_handle(handle) {}

MpvVideoOutput::~MpvVideoOutput()
{
    detach();
}

// Takes no lock, because the callback is installed and removed while m_mutex is held; waiting for
// that mutex here could deadlock.
void MpvVideoOutput::onUpdate(void *self)
{
    emit static_cast<MpvVideoOutput *>(self)->frameReady();
}

namespace {
// Render thread: libmpv forbids calls that wait for its core there (the core
// may itself be waiting for the next frame), so these writes are asynchronous;
// their replies reach the player's event queue under the reply id 0, which
// no request of the player uses.
void setPropertyFromRenderThread(mpv_handle *handle, const char *name, const char *value)
{
    // The string format expects a pointer to the char pointer, hence the extra address-of. libmpv
    // copies the value during the call, so the local may go out of scope before the reply.
    MpvLibrary::api().set_property_async(handle, 0, name, MPV_FORMAT_STRING, &value);
}
} // namespace

bool MpvVideoOutput::ensureContext()
{
    mpv_handle *handle = nullptr;
    {
        // The lock covers only the creation; the handle is copied out so that the property writes
        // below run without it.
        QMutexLocker lock(&m_mutex);
        if (m_context)
            return true;
        if (!m_handle || !MpvLibrary::isLoaded())
            return false;
        // A failure here or below leaves m_context null, so the next active frame simply tries
        // again.
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        if (!gl)
            return false;
        const MpvFunctions &api = MpvLibrary::api();
        mpv_opengl_init_params glInit{};
        glInit.get_proc_address = &glProcAddress;
        glInit.get_proc_address_ctx = gl;
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, apiType},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (api.render_context_create(&m_context, m_handle, params) < 0) {
            m_context = nullptr;
            return false;
        }
        api.render_context_set_update_callback(m_context, &MpvVideoOutput::onUpdate, this);
        handle = m_handle;
    }
    // Only now may the player draw through libmpv's render interface. The
    // view sizes the picture itself, so the player fills whatever it gets.
    setPropertyFromRenderThread(handle, "keepaspect", "no");
    setPropertyFromRenderThread(handle, "vo", "libmpv");
    return true;
}

void MpvVideoOutput::render(int fbo, int width, int height)
{
    // Held for the whole draw, so detach on the GUI thread waits for a frame in progress and
    // releaseContext cannot free the context under it.
    QMutexLocker lock(&m_mutex);
    if (!m_context || !m_handle)
        return;
    mpv_opengl_fbo target{fbo, width, height, 0};
    // No flip here, since the item already mirrors its texture; flipping in both places would turn
    // the picture upside down.
    int flipY = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    MpvLibrary::api().render_context_render(m_context, params);
}

void MpvVideoOutput::addRenderer()
{
    QMutexLocker lock(&m_mutex);
    ++m_renderers;
}

void MpvVideoOutput::removeRenderer()
{
    bool last = false;
    {
        QMutexLocker lock(&m_mutex);
        // The count is read under the lock, but the release happens after the scope ends:
        // releaseContext takes the same non-recursive mutex and would otherwise deadlock.
        last = --m_renderers <= 0;
    }
    if (last)
        releaseContext();
}

void MpvVideoOutput::releaseContext()
{
    mpv_handle *handle = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_context)
            return;
        const MpvFunctions &api = MpvLibrary::api();
        // The callback is removed before the context is freed, so no further frame is announced
        // for a context that is going away.
        api.render_context_set_update_callback(m_context, nullptr, nullptr);
        api.render_context_free(m_context);
        m_context = nullptr;
        // Null after detach, in which case the write to the player below is skipped.
        handle = m_handle;
    }
    // Without a context the player must not keep a libmpv video output.
    if (handle)
        setPropertyFromRenderThread(handle, "vo", "null");
}

void MpvVideoOutput::detach()
{
    QMutexLocker lock(&m_mutex);
    // With the handle null, render returns early and ensureContext can create no new context.
    m_handle = nullptr;
}

bool MpvVideoOutput::hasContext() const
{
    QMutexLocker lock(&m_mutex);
    return m_context != nullptr;
}

// ---- MpvVideoItem ----

namespace {

class MpvVideoRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvVideoRenderer() override
    {
        if (m_output)
            m_output->removeRenderer();
    }

    // Qt runs this on the render thread while the GUI thread is blocked, so the item's members can
    // be read without a lock. On a change of output the old one loses this renderer before the new
    // one gains it, which keeps both counts balanced.
    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *view = static_cast<MpvVideoItem *>(item);
        MpvVideoOutput *output = view->output();
        if (output != m_output) {
            if (m_output)
                m_output->removeRenderer();
            m_output = output;
            if (m_output)
                m_output->addRenderer();
        }
        m_active = view->active();
    }

    void render() override
    {
        QOpenGLFramebufferObject *fbo = framebufferObject();
        // The checks short-circuit, so an inactive view never causes a context to be made. Going
        // inactive later does not free it either: the renderer stays registered until it is
        // destroyed or given another output.
        if (m_active && m_output && m_output->ensureContext()) {
            m_output->render(int(fbo->handle()), fbo->width(), fbo->height());
        } else {
            QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
    }

private:
    QPointer<MpvVideoOutput> m_output;
    bool m_active = false;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent)
{
    // libmpv draws with the origin at the top; the scene graph expects the
    // framebuffer's origin at the bottom.
    setMirrorVertically(true);
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const
{
    // The scene graph takes ownership and deletes the renderer, whose destructor then gives up its
    // registration with the output.
    return new MpvVideoRenderer();
}

void MpvVideoItem::setOutput(MpvVideoOutput *output)
{
    if (m_output == output)
        return;
    // Without this, frames of the previous output would keep repainting the item.
    disconnect(m_frameConnection);
    m_output = output;
    // The connection is queued because frameReady arrives on a libmpv thread, while update must be
    // called on the GUI thread.
    if (output)
        m_frameConnection = connect(output, &MpvVideoOutput::frameReady, this, &QQuickItem::update, Qt::QueuedConnection);
    emit outputChanged();
    update();
}

void MpvVideoItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // The renderer copies the flag only in synchronize, so without a scheduled update a
    // deactivated view would keep showing its last picture.
    update();
}
