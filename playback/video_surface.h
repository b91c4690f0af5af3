#pragma once

// The one video picture and where it may show: the active `PlayerSurface`,
// the hand-over between places (through none, waiting for frames), the render
// output on the engine's libmpv player, and keeping the display awake while
// streams play.

#include "core/clock.h"
#include "core/playback_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class EngineAdapter;
class FrameSource;
class KeepAwake;
class MpvVideoOutput;

class VideoSurface : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app controller")
    Q_PROPERTY(int playerSurface READ surfaceIndex NOTIFY surfaceChanged)
public:
    VideoSurface(std::shared_ptr<KeepAwake> keepAwake, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~VideoSurface() override;

    PlayerSurface surface() const { return m_surface; }
    int surfaceIndex() const { return int(m_surface); }
    // Without a hand-over wait; a hand-over still waiting does not undo it.
    void setSurface(PlayerSurface surface);
    // Passes through none, waiting two frames and 80 ms per step; of
    // overlapping hand-overs only the latest still assigns.
    QCoro::Task<void> switchTo(PlayerSurface target);
    // Whether a hand-over is still running (its last wait included).
    bool handingOver() const { return *m_handovers > 0; }
    QCoro::Task<void> awaitSettle();
    // The frames a hand-over waits for (the app window's by default).
    void setFrameSource(std::shared_ptr<FrameSource> source);

    // The render output on the engine's libmpv player (none without one, or
    // once disposed).
    MpvVideoOutput *videoOutput(EngineAdapter *engine);

    // Neither waits nor fails.
    void acquireKeepAwake();
    void releaseKeepAwake();
    // After a stop: the display stays awake while the full player is shown.
    void releaseKeepAwakeAfterStop();

    // Nothing draws from the player from here on, the display may sleep, and
    // waiting hand-overs end without assigning.
    void dispose();

signals:
    // Every assignment of the active place (the controller's notification).
    void surfaceChanged();

private:
    std::shared_ptr<KeepAwake> m_keepAwake;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<FrameSource> m_frames;
    QPointer<MpvVideoOutput> m_output;
    PlayerSurface m_surface = PlayerSurface::home;
    quint64 m_token = 0;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Shared with the running hand-overs, which may outlive the surface.
    std::shared_ptr<int> m_handovers = std::make_shared<int>(0);
};
