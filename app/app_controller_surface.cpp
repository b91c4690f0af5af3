/*
 * Moves the picture between player surfaces by way of none, waiting for drawn frames in between,
 * and creates the mpv output on first use. A direct set and a hand-over that changes the surface
 * each take a new m_surfaceToken, so a hand-over that wakes with an older number gives up before
 * it assigns its target.
 */
#include "app/app_controller.h"
#include "playback/player_surface.h"
#include "playback/mpv_media_player.h"
#include "playback/native_player_view.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>


void AppController::setFrameSource(std::shared_ptr<FrameSource> source)
{
    m_frameSource = std::move(source);
}

void AppController::setPlayerSurface(PlayerSurface surface)
{
    if (m_playerSurface == surface)
        return;
    ++m_surfaceToken; // a hand-over still waiting must not undo this
    m_playerSurface = surface;
    emit changed();
}

QCoro::Task<void> AppController::awaitSurfaceSettle()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::shared_ptr<FrameSource> frames = m_frameSource;
    if (!frames)
        frames = std::make_shared<WindowFrameSource>();
    for (int i = 0; i < 2; ++i) {
        bool drawn = false;
        try {
            drawn = co_await frames->nextFrame();
        } catch (...) {
            drawn = false;
        }
        // No frame, or a failed wait for one, ends the loop early, but the 80 ms pause below still
        // runs while the controller lives.
        if (!drawn || !*alive)
            break;
    }
    if (!*alive)
        co_return;
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(80);
    co_await pause;
}

QCoro::Task<void> AppController::switchPlayerSurface(PlayerSurface target)
{
    if (target == m_playerSurface)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // Overlapping hand-overs: only the latest one may still assign.
    const quint64 token = ++m_surfaceToken;
    if (m_playerSurface != PlayerSurface::none) {
        m_playerSurface = PlayerSurface::none;
        emit changed();
        co_await awaitSurfaceSettle();
        if (!*alive || token != m_surfaceToken)
            co_return;
    }
    // With none as the target the first half has already done the work, so there is no second
    // settle.
    if (target != m_playerSurface) {
        m_playerSurface = target;
        emit changed();
        co_await awaitSurfaceSettle();
    }
}

MpvVideoOutput *AppController::videoOutput()
{
    // Without an mpv player and its handle this stays null and the next call tries again; once
    // made, the output is a child of the controller.
    if (!m_videoOutput && m_engine && !m_disposed) {
        if (auto *mpv = qobject_cast<MpvMediaPlayer *>(m_engine->player())) {
            if (mpv->handle())
                m_videoOutput = new MpvVideoOutput(mpv->handle(), this);
        }
    }
    return m_videoOutput;
}

QObject *AppController::videoOutputObject()
{
    return videoOutput();
}
