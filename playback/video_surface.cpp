#include "playback/video_surface.h"

#include "playback/engine_adapter.h"
#include "playback/keep_awake.h"
#include "playback/mpv_media_player.h"
#include "playback/native_player_view.h"
#include "playback/playback_logging.h"
#include "playback/player_surface.h"

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>

namespace {

// Waits `ms` on a timer of the injected clock. The frame resumes from the
// event loop, not from inside the timer's callback: resuming there would end
// the awaiter, and with it the timer, while the timer still runs its callback.
struct ClockPause {
    Timer *timer;
    int ms;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> h)
    {
        timer->start(ms, [h] { QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); }); });
    }
    void await_resume() const noexcept {}
};

} // namespace

VideoSurface::VideoSurface(std::shared_ptr<KeepAwake> keepAwake, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_keepAwake(std::move(keepAwake)), m_clock(clock ? std::move(clock) : Clock::system())
{
}

VideoSurface::~VideoSurface()
{
    *m_alive = false;
}

void VideoSurface::setFrameSource(std::shared_ptr<FrameSource> source)
{
    m_frames = std::move(source);
}

void VideoSurface::setSurface(PlayerSurface surface)
{
    if (m_surface == surface)
        return;
    ++m_token; // a hand-over still waiting must not undo this
    qCDebug(lcPlayback) << "player surface:" << m_surface << "->" << surface;
    m_surface = surface;
    emit surfaceChanged();
}

QCoro::Task<void> VideoSurface::awaitSettle()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<FrameSource> frames = m_frames;
    if (!frames)
        frames = std::make_shared<WindowFrameSource>();
    for (int i = 0; i < 2; ++i) {
        bool drawn = false;
        try {
            drawn = co_await frames->nextFrame();
        } catch (...) {
            drawn = false;
        }
        if (!drawn || !*alive || m_disposed)
            break;
    }
    if (!*alive || m_disposed)
        co_return;
    // A named local: the timer must outlive the await (a temporary in the
    // await expression is not reliably kept alive by the compiler).
    const std::unique_ptr<Timer> pause = m_clock->createTimer();
    co_await ClockPause{pause.get(), 80};
}

QCoro::Task<void> VideoSurface::switchTo(PlayerSurface target)
{
    if (target == m_surface)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    struct Running {
        std::shared_ptr<int> count;
        explicit Running(std::shared_ptr<int> c) : count(std::move(c)) { ++*count; }
        ~Running() { --*count; }
    };
    const Running running(m_handovers);
    // Overlapping hand-overs: only the latest one may still assign.
    const quint64 token = ++m_token;
    if (m_surface != PlayerSurface::none) {
        m_surface = PlayerSurface::none;
        emit surfaceChanged();
        co_await awaitSettle();
        if (!*alive || m_disposed || token != m_token)
            co_return;
    }
    if (target != m_surface) {
        m_surface = target;
        emit surfaceChanged();
        co_await awaitSettle();
    }
}

MpvVideoOutput *VideoSurface::videoOutput(EngineAdapter *engine)
{
    if (!m_output && engine && !m_disposed) {
        if (auto *mpv = qobject_cast<MpvMediaPlayer *>(engine->player())) {
            if (mpv->handle())
                m_output = new MpvVideoOutput(mpv->handle(), this);
        }
    }
    return m_output;
}

void VideoSurface::acquireKeepAwake()
{
    if (m_keepAwake)
        m_keepAwake->acquire();
}

void VideoSurface::releaseKeepAwake()
{
    if (m_keepAwake)
        m_keepAwake->release();
}

void VideoSurface::releaseKeepAwakeAfterStop()
{
    if (m_surface != PlayerSurface::player)
        releaseKeepAwake();
}

void VideoSurface::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Nothing may draw from the player once it is gone.
    if (m_output)
        m_output->detach();
}
