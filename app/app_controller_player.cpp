#include "app/app_controller.h"

QCoro::Task<void> AppController::togglePause()
{
    EngineAdapter *e = engine();
    if (!e)
        co_return;
    // Awaited through a named task (GCC 12 and temporaries in co_await).
    auto toggled = e->togglePause();
    co_await std::move(toggled);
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
