/*
 * Turns viewer actions such as seeking, changing speed, volume or tracks, and zapping into calls
 * on the session's current engine, and keeps the values the interface shows. Most actions follow
 * one path: look up the engine, await its call, swallow a failure, then emit notified if this
 * object still exists. Session signals reset the track positions when an open starts and refresh
 * the audio track ids when the engine's tracks change. The zap list is separate from the engine
 * and only yields the next item for the caller to open.
 */
#include "playback/playback_controls.h"

#include "core/app_settings.h"
#include "playback/playback_session.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::array<double, 5> kSpeeds{0.75, 1.0, 1.25, 1.5, 2.0};

// These words are what goes into the settings, and they differ from the mode names: widescreen is
// stored as "cover" and fourThree as "r43". Changing one changes the meaning of values already
// saved.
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

double nextPlaybackSpeed(double rate)
{
    for (size_t i = 0; i < kSpeeds.size(); ++i) {
        // Compared with a tolerance because the rate is a double reported by the engine. 1.0 leads
        // to 1.25 and 2.0 wraps to 0.75; a rate outside the table, such as 0.9, restarts at 0.75.
        if (std::abs(kSpeeds[i] - rate) < 0.01)
            return kSpeeds[(i + 1) % kSpeeds.size()];
    }
    return kSpeeds.front();
}

qint64 clampSeekTarget(qint64 targetMs, qint64 durationMs)
{
    // The upper bound is raised to at least 0 because std::clamp is undefined when its bounds are
    // reversed.
    return std::clamp<qint64>(targetMs, 0, std::max<qint64>(durationMs, 0));
}
} // namespace

PlaybackControls::PlaybackControls(PlaybackSession *session, AppSettings *settings, QObject *parent)
    : QObject(parent), m_session(session), m_settings(settings)
{
    // The positions belong to the previous stream's tracks, so they return to 0 for a new one;
    // listeners hear of it only if something moved.
    connect(session, &PlaybackSession::openStarted, this, [this] {
        const bool moved = m_audioIndex != 0 || m_subtitleIndex != 0;
        m_audioIndex = 0;
        m_subtitleIndex = 0;
        if (moved)
            emit tracksChanged();
    });
    connect(session, &PlaybackSession::engineTracksChanged, this, [this] {
        m_audioTrackIds.clear();
        if (EngineAdapter *e = engine()) {
            for (const PlayerTrack &t : e->audioTracks())
                m_audioTrackIds << t.id;
        }
        emit tracksChanged();
    });
}

EngineAdapter *PlaybackControls::engine() const
{
    return m_session ? m_session->engine() : nullptr;
}

// A failure of the engine reaches the caller here, unlike in seekTo, which swallows it.
QCoro::Task<void> PlaybackControls::pausePlayback()
{
    if (EngineAdapter *e = engine())
        co_await e->pause();
}

QCoro::Task<void> PlaybackControls::seekTo(qint64 targetMs)
{
    EngineAdapter *e = engine();
    if (!m_session->isVod() || !e)
        co_return;
    const qint64 duration = e->durationMs();
    // Without a known duration there is no range to clamp to, so the request is dropped.
    if (duration <= 0)
        co_return;
    try {
        co_await e->seek(clampSeekTarget(targetMs, duration));
    } catch (...) {
        // A seek the engine refuses changes nothing on screen.
    }
}

QCoro::Task<void> PlaybackControls::seekBy(int seconds)
{
    EngineAdapter *e = engine();
    if (!e)
        co_return;
    // The widening to qint64 comes before the multiplication, so large steps do not overflow int.
    // Going back 5 seconds from 3000 ms asks for -2000, which seekTo clamps to 0; seekTo also
    // makes the isVod and duration checks.
    co_await seekTo(e->positionMs() + qint64(seconds) * 1000);
}

QCoro::Task<void> PlaybackControls::cycleSpeed()
{
    EngineAdapter *e = engine();
    if (!m_session->isVod() || !e)
        co_return;
    // The coroutine keeps its own share of the flag, so it can still be read after the wait even
    // if this object was destroyed meanwhile. No member may be touched after the wait before it is
    // checked.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await e->setRate(nextPlaybackSpeed(e->rate()));
    } catch (...) {
    }
    if (*alive)
        emit notified();
}

void PlaybackControls::setAspectMode(AspectMode mode)
{
    if (m_aspectMode == mode)
        return;
    m_aspectMode = mode;
    emit aspectModeChanged();
}

QCoro::Task<void> PlaybackControls::cycleAspect()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Relies on the four modes having the values 0 to 3; adding a mode means changing the 4. The
    // change is announced before the store is awaited, so the picture does not wait for the write.
    setAspectMode(AspectMode((int(m_aspectMode) + 1) % 4));
    if (m_settings) {
        try {
            co_await m_settings->setAspect(aspectStoredName(m_aspectMode));
        } catch (...) {
            // The mode still applies for this run; the store logs its own failure.
        }
    }
    if (*alive)
        emit notified();
}

QCoro::Task<void> PlaybackControls::changeVolume(double step)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Volume runs from 0 to 100: a step of 10 from 95 gives 100. The new value is kept and
    // announced before the engine is asked, and stays even if there is no engine or the call
    // fails.
    const double volume = std::clamp(m_volume + step, 0.0, 100.0);
    if (volume != m_volume) {
        m_volume = volume;
        emit volumeChanged();
    }
    if (EngineAdapter *e = engine()) {
        try {
            co_await e->setVolume(volume);
        } catch (...) {
        }
    }
    if (*alive)
        emit notified();
}

void PlaybackControls::readAudioTrackIds(const QList<TrackInfo> &rows)
{
    m_audioTrackIds.clear();
    for (const TrackInfo &row : rows)
        m_audioTrackIds << row.id;
}

QCoro::Task<QList<TrackInfo>> PlaybackControls::listAudioTracks()
{
    EngineAdapter *e = engine();
    const QList<TrackInfo> rows = e ? e->listAudioTracks() : QList<TrackInfo>{};
    readAudioTrackIds(rows);
    emit tracksChanged();
    emit notified();
    co_return rows;
}

QCoro::Task<void> PlaybackControls::selectAudioTrack(TrackInfo row)
{
    EngineAdapter *e = engine();
    if (!e)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await e->selectAudioTrack(row);
    } catch (...) {
    }
    // The engine may have gone or been replaced during the wait, so it is looked up again and the
    // earlier pointer is not reused.
    if (!*alive || !engine())
        co_return;
    readAudioTrackIds(engine()->listAudioTracks());
    // An id that is no longer listed gives -1, which is raised to 0, the first track.
    m_audioIndex = std::max<qsizetype>(0, m_audioTrackIds.indexOf(row.id));
    emit tracksChanged();
    emit notified();
}

QCoro::Task<QList<TrackInfo>> PlaybackControls::listSubtitleTracks()
{
    EngineAdapter *e = engine();
    const QList<TrackInfo> rows = e ? e->listSubtitleTracks() : QList<TrackInfo>{};
    emit notified();
    co_return rows;
}

QCoro::Task<void> PlaybackControls::selectSubtitleTrack(std::optional<TrackInfo> row)
{
    EngineAdapter *e = engine();
    if (!e)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        co_await e->selectSubtitleTrack(row);
    } catch (...) {
    }
    if (!*alive || !engine())
        co_return;
    const QList<TrackInfo> rows = engine()->listSubtitleTracks();
    // 0 means no subtitle; listed rows count from 1, so the second row gives 2. An empty choice,
    // the id "off" or an id missing from the refreshed list all leave 0.
    m_subtitleIndex = 0;
    if (row && row->id != QLatin1String("off")) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == row->id) {
                m_subtitleIndex = int(i) + 1;
                break;
            }
        }
    }
    emit tracksChanged();
    emit notified();
}

void PlaybackControls::setZapList(ZapList list, const StreamItem &item)
{
    m_zapList = std::move(list);
    // An item that is not in the list counts as the first entry, so the next step forward goes to
    // the second.
    m_zapIndex = int(std::max<qsizetype>(0, m_zapList.indexOfId(item.id)));
}

void PlaybackControls::clearZapList()
{
    m_zapList = ZapList();
    m_zapIndex = 0;
}

std::optional<StreamItem> PlaybackControls::stepZap(int step)
{
    if (m_zapList.isEmpty())
        return std::nullopt;
    const qsizetype count = m_zapList.size();
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 5 items, stepping -1 from 0 gives -1, then 4, the last item. The empty check
    // above also prevents a division by zero.
    m_zapIndex = int(((m_zapIndex + step) % count + count) % count);
    return m_zapList.at(m_zapIndex);
}

QString PlaybackControls::engineInfoLabel() const
{
    const QString dot = QStringLiteral(" \u00b7 ");
    return QStringLiteral("libmpv") + dot + m_session->containerLabel() + dot + m_session->qualityLabel();
}
