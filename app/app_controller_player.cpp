#include "app/app_controller.h"

QCoro::Task<void> AppController::togglePause()
{
    if (EngineAdapter *e = engine())
        co_await e->togglePause();
}

bool AppController::isPlaying() const
{
    EngineAdapter *e = engine();
    return e && e->isPlaying();
}

double AppController::playbackRate() const
{
    EngineAdapter *e = engine();
    return e ? e->rate() : 1.0;
}

qint64 AppController::mediaDuration() const
{
    EngineAdapter *e = engine();
    return e ? std::max<qint64>(e->durationMs(), 0) : 0;
}

qint64 AppController::playbackPosition() const
{
    EngineAdapter *e = engine();
    return e ? std::max<qint64>(e->positionMs(), 0) : 0;
}

bool AppController::canSeekVod() const
{
    // The player reports whole milliseconds: a known duration is at least one.
    return isVod() && mediaDuration() >= 1;
}
