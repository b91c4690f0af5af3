// The controls that act on the stream already playing: pause, seek, speed,
// aspect, volume, tracks, zapping and the engine line.

#include "app/app_controller.h"
#include "core/app_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Ascending order matters: nextPlaybackSpeed steps through the entries as they stand and wraps
// from the last to the first.
constexpr std::array<double, 5> kSpeeds{0.75, 1.0, 1.25, 1.5, 2.0};

// refresh feeds the stored name to aspectModeFromName at load, so the names here and the ones
// understood there have to agree.
QString aspectStoredName(AspectMode mode)
{
    switch (mode) {
    case AspectMode::fit:
        return QStringLiteral("contain");
    case AspectMode::fill:
        return QStringLiteral("fill");
    case AspectMode::widescreen:
        return QStringLiteral("cover");
    case AspectMode::fourThree:
        return QStringLiteral("r43");
    }
    return QStringLiteral("contain");
}

// Doubles are matched within 0.01 rather than exactly. 1.0 gives 1.25 and 2.0 wraps to 0.75; a
// rate outside the table, such as 1.1, also gives 0.75.
double nextPlaybackSpeed(double rate)
{
    for (size_t i = 0; i < kSpeeds.size(); ++i) {
        if (std::abs(kSpeeds[i] - rate) < 0.01)
            return kSpeeds[(i + 1) % kSpeeds.size()];
    }
    return kSpeeds.front();
}

qint64 clampSeekTarget(qint64 targetMs, qint64 durationMs)
{
    // With a duration of 90000, a target of 95000 becomes 90000 and -5000 becomes 0. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    return std::clamp<qint64>(targetMs, 0, std::max<qint64>(durationMs, 0));
}
} // namespace

QCoro::Task<void> AppController::pausePlayback()
{
    if (m_engine)
        co_await m_engine->pause();
}

QCoro::Task<void> AppController::seekTo(qint64 targetMs)
{
    if (!m_isVod || !m_engine)
        co_return;
    const qint64 duration = m_engine->durationMs();
    // Without a known duration the clamp would turn every target into 0 and jump to the start.
    if (duration <= 0)
        co_return;
    try {
        co_await m_engine->seek(clampSeekTarget(targetMs, duration));
    } catch (...) {
        // A seek the engine refuses changes nothing on screen.
    }
}

QCoro::Task<void> AppController::seekBy(int seconds)
{
    if (!m_engine)
        co_return;
    // Widening before the multiplication keeps large steps from overflowing int. At 4000 ms a step
    // of -10 asks for -6000, which seekTo clamps to 0.
    co_await seekTo(m_engine->positionMs() + qint64(seconds) * 1000);
}

QCoro::Task<void> AppController::cycleSpeed()
{
    if (!m_isVod || !m_engine)
        co_return;
    // The frame's own handle on the flag outlives the controller, so it can still be read after
    // the await, when members may be gone.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_engine->setRate(nextPlaybackSpeed(m_engine->rate()));
    } catch (...) {
    }
    if (*alive)
        emit changed();
}

QCoro::Task<void> AppController::cycleAspect()
{
    const std::shared_ptr<bool> alive = m_alive;
    // The modulo wraps 3 back to 0, so it relies on the AspectMode values running from 0 to 3.
    m_aspectMode = AspectMode((int(m_aspectMode) + 1) % 4);
    try {
        co_await m_settings->setAspect(aspectStoredName(m_aspectMode));
    } catch (...) {
        // The mode still applies for this run; the store logs its own failure.
    }
    if (*alive)
        emit changed();
}

QCoro::Task<void> AppController::changeVolume(double step)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Kept before the engine is asked, so the level holds with no engine or when the call throws.
    // 95 plus 10 stops at 100.
    m_volume = std::clamp(m_volume + step, 0.0, 100.0);
    if (m_engine) {
        try {
            co_await m_engine->setVolume(m_volume);
        } catch (...) {
        }
    }
    if (*alive)
        emit changed();
}

QCoro::Task<QList<TrackInfo>> AppController::listAudioTracks()
{
    const QList<TrackInfo> rows = m_engine ? m_engine->listAudioTracks() : QList<TrackInfo>{};
    m_audioTrackIds.clear();
    for (const TrackInfo &row : rows)
        m_audioTrackIds << row.id;
    emit changed();
    co_return rows;
}

QCoro::Task<void> AppController::selectAudioTrack(TrackInfo row)
{
    if (!m_engine)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_engine->selectAudioTrack(row);
    } catch (...) {
    }
    // Both are checked again because the controller or the engine may have gone during the await.
    if (!*alive || !m_engine)
        co_return;
    m_audioTrackIds.clear();
    for (const TrackInfo &r : m_engine->listAudioTracks())
        m_audioTrackIds << r.id;
    // An id that is no longer listed gives -1, which becomes 0, the first row.
    m_audioIndex = std::max<qsizetype>(0, m_audioTrackIds.indexOf(row.id));
    emit changed();
}

QCoro::Task<QList<TrackInfo>> AppController::listSubtitleTracks()
{
    const QList<TrackInfo> rows = m_engine ? m_engine->listSubtitleTracks() : QList<TrackInfo>{};
    emit changed();
    co_return rows;
}

QCoro::Task<void> AppController::selectSubtitleTrack(std::optional<TrackInfo> row)
{
    if (!m_engine)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await m_engine->selectSubtitleTrack(row);
    } catch (...) {
    }
    if (!*alive || !m_engine)
        co_return;
    const QList<TrackInfo> rows = m_engine->listSubtitleTracks();
    // Zero means no subtitle track, so listed rows count from 1: a match at i = 2 stores 3. No
    // row, "off" or an unlisted id leaves 0.
    m_subtitleIndex = 0;
    if (row && row->id != QLatin1String("off")) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == row->id) {
                m_subtitleIndex = int(i) + 1;
                break;
            }
        }
    }
    emit changed();
}

QCoro::Task<void> AppController::zap(int step)
{
    if (m_zapList.isEmpty())
        co_return;
    const qsizetype count = m_zapList.size();
    // The remainder of a negative number is negative in C++, hence the added count. From index 0
    // of 5, a step of -1 gives -1, then 4.
    m_zapIndex = int(((m_zapIndex + step) % count + count) % count);
    PlayOptions options;
    options.zapList = m_zapList;
    co_await playItem(m_zapList.at(m_zapIndex), options);
}

QString AppController::engineInfoLabel() const
{
    const QString dot = QStringLiteral(" \u00b7 ");
    return QStringLiteral("libmpv") + dot + m_containerLabel + dot + m_qualityLabel;
}
