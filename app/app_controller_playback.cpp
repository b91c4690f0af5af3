// The playback half of AppController: the one path from a catalogue item to a
// stream on the engine, the reaction to engine events, the status machine,
// the reconnect loop, the connect watchdog, stop and resume tracking.

#include "app/app_controller.h"

#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/crash_log.h"
#include "core/localisation.h"
#include "app/startup.h"
#include "core/watch_history_store.h"
#include "playback/keep_awake.h"
#include "services/provider_credentials.h"
#include "services/stream_url.h"

#include <QDateTime>
#include <QPointer>

#include <coroutine>

namespace {
const QString kPlayer = QStringLiteral("player");
const QString kSocket = QStringLiteral("socket");
const QString kDash = QStringLiteral("\u2014");
} // namespace

// The completion of one open. A VOD open waits for the previous one so that
// two loads never interleave their engine steps.
class OpenCompletion {
public:
    bool done() const { return m_done; }
    void complete()
    {
        m_done = true;
        for (auto h : std::exchange(m_waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
    }
    struct Awaiter {
        std::shared_ptr<OpenCompletion> c;
        bool await_ready() const noexcept { return c->m_done; }
        void await_suspend(std::coroutine_handle<> h) { c->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

void AppController::initPlayback()
{
    m_openChain = std::make_shared<OpenCompletion>();
    m_openChain->complete();
    if (m_deps.mediaPlayer) {
        m_engine = new EngineAdapter(PlayerEngine::exoPlayer, m_deps.mediaPlayer(), this);
        listenToEngine();
    }
    auto makeTimer = [this](bool singleShot, int ms) {
        auto *t = new QTimer(this);
        t->setSingleShot(singleShot);
        t->setInterval(ms);
        return t;
    };
    m_reconnectTimer = makeTimer(true, m_deps.playbackTimings.reconnectMs);
    m_watchdogTimer = makeTimer(true, m_deps.playbackTimings.watchdogMs);
    m_resumeTimer = makeTimer(false, m_deps.playbackTimings.resumeSaveMs);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] { spawnGuarded(reconnectNow(m_reconnectGeneration)); });
    connect(m_watchdogTimer, &QTimer::timeout, this, [this] { onWatchdog(m_watchdogGeneration); });
    connect(m_resumeTimer, &QTimer::timeout, this, [this] { spawnGuarded(saveResumePoint()); });
}

void AppController::disposePlaybackSubscriptions()
{
    for (const auto &c : std::as_const(m_engineSubscriptions))
        disconnect(c);
    m_engineSubscriptions.clear();
}

void AppController::disposeEngine()
{
    if (m_engine)
        spawnGuarded(m_engine->dispose());
}

void AppController::listenToEngine()
{
    if (m_engine)
        m_engineSubscriptions << connect(m_engine, &EngineAdapter::event, this, &AppController::handleEngineEvent);
}

void AppController::cancelPlaybackTimers()
{
    if (m_watchdogTimer)
        m_watchdogTimer->stop();
    if (m_reconnectTimer)
        m_reconnectTimer->stop();
    if (m_resumeTimer)
        m_resumeTimer->stop();
}

void AppController::acquireKeepAwake()
{
    if (m_deps.keepAwake)
        m_deps.keepAwake->acquire();
}

void AppController::releaseKeepAwake()
{
    if (m_deps.keepAwake)
        m_deps.keepAwake->release();
}

QString AppController::streamUnavailableText() const
{
    return lookupText(m_settings->language(), QStringLiteral("stream_unavailable"));
}

void AppController::setZapList(QList<StreamItem> list, const StreamItem &item)
{
    m_zapList = std::move(list);
    m_zapIndex = 0;
    for (qsizetype i = 0; i < m_zapList.size(); ++i) {
        if (m_zapList[i].id == item.id) {
            m_zapIndex = int(i);
            break;
        }
    }
}

QCoro::Task<void> AppController::playItem(StreamItem item, PlayOptions options)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString kind = item.type;
    StreamItem played = item;
    QString extension;

    if (kind == QLatin1String("series")) {
        QString episodeId = options.episodeId;
        if (episodeId.isEmpty() && m_deps.playback) {
            std::exception_ptr failure;
            try {
                const QString seriesId = item.id;
                episodeId = co_await m_deps.playback->firstEpisodeId(this, seriesId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive || m_disposed)
                co_return;
            if (failure) {
                AppLog::instance().warn(kPlayer, QStringLiteral("series lookup failed: ") + exceptionText(failure));
                episodeId.clear();
            }
        }
        if (!episodeId.isEmpty()) {
            played = StreamItem{};
            played.id = episodeId;
            played.name = item.name;
            played.num = item.num;
            played.icon = item.icon;
            played.categoryId = item.categoryId;
            played.poster = item.poster;
            played.epgChannelId = item.epgChannelId;
            played.rating = item.rating;
            played.year = item.year;
            played.type = QStringLiteral("series");
        }
        extension = options.containerExtension;
    } else if (!options.containerExtension.isEmpty()) {
        played.country.clear();
        played.countryCode.clear();
        played.region.clear();
        played.bitrate.clear();
        played.codec.clear();
        played.genre.clear();
        extension = options.containerExtension;
    }

    if (options.zapList)
        setZapList(*options.zapList, item);

    QString url = played.url;
    if (url.isEmpty()) {
        const ProviderCredentials credentials = providerCredentials(m_deviceStatus);
        const QString base = m_deps.playback ? m_deps.playback->streamBaseUrl() : BuildSettings::current().defaultBackendUrl;
        url = buildStreamUrl(base, streamKindFor(kind), credentials.userName, credentials.password, played.id,
                             streamExtensionFor(kind, extension));
    }

    if (const auto validated = validateStreamUrl(url);
        validated && isDuplicateOpen(m_currentUrl, *validated, m_openingUrl, m_status)) {
        AppLog::instance().info(kPlayer, QStringLiteral("skip duplicate open (channel:") + item.name + QLatin1Char(')'));
        m_currentItem = item;
        notify();
        co_return;
    }

    presentItem(item, played, extension);
    m_isRadio = kind == QLatin1String("radio");
    const bool isVod = kind != QLatin1String("live") && kind != QLatin1String("radio");

    // The open moves the generation before its first await; remembering it
    // here lets the steps below tell whether a newer open or a stop came in.
    QCoro::Task<void> open = openStream(url, isVod);
    const quint64 generation = m_openGeneration;
    co_await std::move(open);
    if (!*alive || m_disposed)
        co_return;
    auto current = [&] { return *alive && !m_disposed && !m_stopped && generation == m_openGeneration && m_currentUrl; };
    // A superseded open must leave the newer stream alone: its seek and its
    // resume tracking would land on another title.
    if (!current())
        co_return;

    m_pendingSeekMs = options.startPositionMs >= 1 ? std::optional<qint64>(options.startPositionMs) : std::nullopt;
    startResumeTracking(item, played, options.episode, options.season);
    if (m_isVod && options.startPositionMs > 0 && m_engine) {
        try {
            const qint64 start = options.startPositionMs;
            co_await m_engine->seek(start);
        } catch (...) {
            // The first playing event seeks again.
        }
        if (!current())
            co_return;
    }

    if (kind == QLatin1String("live")) {
        if (m_deps.playback)
            m_deps.playback->applyCachedNowNext(this, item);
        if (options.recordAsRecent) {
            std::exception_ptr failure;
            try {
                const QString channelId = item.id;
                co_await m_settings->recordRecentLive(channelId);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive || m_disposed)
                co_return;
            if (failure)
                AppLog::instance().warn(kPlayer, QStringLiteral("recent channel not saved: ") + exceptionText(failure));
        }
        if (m_deps.playback && current())
            m_deps.playback->loadEpgForChannel(this, item);
    }
}

void AppController::presentItem(const StreamItem &item, const std::optional<StreamItem> &shown,
                                 const QString &containerExtension)
{
    const StreamItem &s = shown ? *shown : item;
    m_currentItem = item;
    // The guide of the previous channel must not show over the new item.
    m_nowTitle.clear();
    m_nextTitle.clear();
    m_currentEpg.reset();
    if (s.type == QLatin1String("radio")) {
        m_containerLabel = s.codec.isEmpty() ? QStringLiteral("MP3") : s.codec;
        m_qualityLabel = s.bitrate.isEmpty() ? kDash : s.bitrate + QStringLiteral(" kbps");
    } else if (s.type == QLatin1String("live")) {
        m_containerLabel = QStringLiteral("MPEG-TS");
        m_qualityLabel = kDash;
    } else {
        m_containerLabel = containerExtension.isEmpty() ? QStringLiteral("MP4") : containerExtension;
        m_qualityLabel = kDash;
    }
    m_status = PlayerStatus::connecting;
    m_buffering = true;
    m_opening = true;
    notify();
}

QCoro::Task<void> AppController::openStream(QString url, bool isVod)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> validated = validateStreamUrl(url);
    if (!validated) {
        AppLog::instance().error(kPlayer, QStringLiteral("invalid stream url: ") + url);
        // The screen already shows the new item: the previous stream must not
        // go on playing, or come back through a pending reconnect, under it.
        ++m_openGeneration;
        cancelPlaybackTimers();
        m_currentUrl.reset();
        m_openingUrl.reset();
        m_pendingSeekMs.reset();
        m_resume = ResumeTarget{};
        if (m_engine)
            spawnGuarded(m_engine->stop());
        silentRetry(QStringLiteral("invalid stream url"));
        co_return;
    }
    const QString channel = m_currentItem ? m_currentItem->name : kDash;
    if (isDuplicateOpen(m_currentUrl, *validated, m_openingUrl, m_status)) {
        AppLog::instance().info(kPlayer, QStringLiteral("skip duplicate open (channel:") + channel + QLatin1Char(')'));
        co_return;
    }

    const quint64 generation = ++m_openGeneration;
    m_openingUrl = *validated;
    m_currentUrl = *validated;
    m_isVod = isVod;
    m_resumeTimer->stop();
    m_resume = ResumeTarget{};
    m_stopped = false;
    m_attempt = 0;
    m_lastError.clear();
    m_watchdogTimer->stop();
    m_reconnectTimer->stop();
    m_audioIndex = 0;
    m_subtitleIndex = 0;
    m_opening = true;
    acquireKeepAwake();
    notify();
    if (m_deps.playback)
        m_deps.playback->preemptBackgroundEpg(this);
    AppLog::instance().info(kPlayer, QStringLiteral("Opening stream: ") + *validated + QStringLiteral(" (channel:")
                                         + channel + QLatin1Char(')'));

    const std::shared_ptr<OpenCompletion> previous = m_openChain;
    const auto entry = std::make_shared<OpenCompletion>();
    m_openChain = entry;

    auto current = [&] { return *alive && !m_disposed && !m_stopped && generation == m_openGeneration; };
    std::exception_ptr failure;
    try {
        if (isVod && previous) {
            OpenCompletion::Awaiter previousOpen{previous};
            co_await previousOpen;
        }
        if (current() && m_engine) {
            co_await applyBaseStreamOptions(*m_engine);
            if (current()) {
                const QString target = *validated;
                const StreamHeaders headers = streamRequestHeaders(target);
                co_await m_engine->open(target, headers, isVod);
                if (*alive && !m_disposed && !isVod) {
                    const double normalRate = 1.0;
                    co_await m_engine->setRate(normalRate);
                }
                if (current()) {
                    armConnectWatchdog(generation);
                } else if (*alive && !m_disposed && m_stopped) {
                    // Stopped while the load was under way: the load may have
                    // reached the engine after the stop. A newer open, by
                    // contrast, owns the engine now and is left alone.
                    co_await m_engine->stop();
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        entry->complete();
        co_return;
    }
    if (failure) {
        AppLog::instance().error(kPlayer, QStringLiteral("open failed: ") + exceptionText(failure));
        if (current()) {
            m_lastError = exceptionText(failure);
            scheduleReconnect();
        }
    }
    if (generation == m_openGeneration)
        m_openingUrl.reset();
    entry->complete();
}

void AppController::silentRetry(const QString &reason)
{
    m_buffering = true;
    m_opening = true;
    m_status = PlayerStatus::connecting;
    notify();
    AppLog::instance().warn(kPlayer, QStringLiteral("stream offline (silent retry): ") + reason);
}

void AppController::handleEngineEvent(const EngineEvent &event)
{
    if (m_disposed || !m_engine)
        return;
    switch (event.kind) {
    case EngineEvent::Kind::videoSize:
        if (m_engine->videoWidth() > 0 || m_engine->videoHeight() > 0) {
            m_watchdogTimer->stop();
            if (m_status == PlayerStatus::connecting || m_status == PlayerStatus::reconnecting) {
                m_status = PlayerStatus::playing;
                m_buffering = false;
            }
            settleOpening(false);
        }
        updateQualityLabel();
        break;
    case EngineEvent::Kind::tracksChanged:
        m_audioTrackIds.clear();
        for (const PlayerTrack &t : m_engine->audioTracks())
            m_audioTrackIds << t.id;
        notify();
        break;
    case EngineEvent::Kind::engineError:
        if (m_stopped || m_status == PlayerStatus::error)
            return;
        if (m_openingUrl && !isPlatformChannelError(event.text))
            return;
        AppLog::instance().error(kPlayer, QStringLiteral("engine error: ") + event.text);
        m_lastError = event.text;
        scheduleReconnect();
        break;
    case EngineEvent::Kind::playing:
        if (event.flag) {
            m_watchdogTimer->stop();
            m_attempt = 0;
            m_buffering = false;
            m_status = PlayerStatus::playing;
            AppLog::instance().info(kPlayer, QStringLiteral("playing libmpv %1x%2")
                                                 .arg(m_engine->videoWidth())
                                                 .arg(m_engine->videoHeight()));
            if (m_pendingSeekMs && *m_pendingSeekMs > 0) {
                const qint64 seekTo = *std::exchange(m_pendingSeekMs, std::nullopt);
                spawnGuarded([](EngineAdapter *engine, qint64 ms) -> QCoro::Task<void> {
                    try {
                        co_await engine->seek(ms);
                    } catch (...) {
                    }
                }(m_engine, seekTo));
            }
            settleOpening(m_isRadio);
            notify();
        } else {
            spawnGuarded(saveResumePoint());
        }
        break;
    case EngineEvent::Kind::buffering:
        m_buffering = event.flag;
        if (event.flag && m_status != PlayerStatus::reconnecting)
            m_status = PlayerStatus::buffering;
        else if (!event.flag && m_status == PlayerStatus::buffering)
            m_status = PlayerStatus::playing;
        notify();
        break;
    }
}

void AppController::settleOpening(bool radio)
{
    if (!m_opening || !m_engine)
        return;
    if (radio || m_engine->videoWidth() > 0 || m_engine->videoHeight() > 0 || m_engine->positionMs() > 0)
        m_opening = false;
}

void AppController::updateQualityLabel()
{
    if (m_engine && m_engine->videoWidth() > 0 && m_engine->videoHeight() > 0)
        m_qualityLabel = QStringLiteral("%1\u00d7%2").arg(m_engine->videoWidth()).arg(m_engine->videoHeight());
    notify();
}

void AppController::scheduleReconnect()
{
    if (m_disposed || m_stopped || !m_currentUrl || m_status == PlayerStatus::error)
        return;
    m_attempt = m_attempt < 12 ? m_attempt + 1 : 1;
    m_status = PlayerStatus::reconnecting;
    m_buffering = true;
    m_opening = true;
    acquireKeepAwake();
    notify();
    AppLog::instance().warn(kSocket, QStringLiteral("reconnect #%1 in 1s").arg(m_attempt));
    m_reconnectTimer->stop();
    m_reconnectGeneration = m_openGeneration;
    m_reconnectTimer->start();
}

QCoro::Task<void> AppController::reconnectNow(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto current = [&] { return *alive && !m_disposed && !m_stopped && generation == m_openGeneration && m_currentUrl; };
    if (!current() || !m_engine)
        co_return;
    const QString url = *m_currentUrl;
    bool failed = false;
    try {
        co_await applyBaseStreamOptions(*m_engine);
        if (!current())
            co_return;
        const StreamHeaders headers = streamRequestHeaders(url);
        const bool vod = m_isVod;
        co_await m_engine->open(url, headers, vod);
        if (current())
            armConnectWatchdog(generation);
    } catch (...) {
        failed = true;
    }
    if (failed && current())
        scheduleReconnect();
}

void AppController::armConnectWatchdog(quint64 generation)
{
    m_watchdogTimer->stop();
    m_watchdogGeneration = generation;
    m_watchdogTimer->start();
}

void AppController::onWatchdog(quint64 generation)
{
    if (m_disposed || m_stopped || generation != m_openGeneration || m_status == PlayerStatus::playing)
        return;
    AppLog::instance().error(kPlayer, QStringLiteral("connect timeout 10s on libmpv"));
    if (m_engine)
        spawnGuarded(m_engine->stop());
    scheduleReconnect();
}

QCoro::Task<void> AppController::stopPlayback()
{
    const std::shared_ptr<bool> alive = m_alive;
    m_stopped = true;
    const quint64 generation = ++m_openGeneration;
    cancelPlaybackTimers();

    co_await saveResumePoint();
    // A newer open that began meanwhile owns the state from here on.
    if (!*alive || m_disposed || generation != m_openGeneration)
        co_return;

    m_resume = ResumeTarget{};
    m_pendingSeekMs.reset();
    m_currentUrl.reset();
    m_openingUrl.reset();
    m_isRadio = false;
    m_buffering = false;
    m_opening = false;
    m_status = PlayerStatus::idle;
    if (m_currentItem && m_currentItem->type != QLatin1String("live") && m_currentItem->type != QLatin1String("radio")) {
        m_currentItem.reset();
        m_qualityLabel = kDash;
    }

    if (m_engine) {
        std::exception_ptr failure;
        try {
            co_await m_engine->stop();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || m_disposed)
            co_return;
        if (failure)
            AppLog::instance().warn(kPlayer, QStringLiteral("stop failed: ") + exceptionText(failure));
    }
    if (generation != m_openGeneration)
        co_return;
    if (m_playerSurface != PlayerSurface::player)
        releaseKeepAwake();
    notify();
}

void AppController::startResumeTracking(const StreamItem &item, const StreamItem &played, int episode, int season)
{
    m_resumeTimer->stop();
    if (item.type == QLatin1String("movie") && !played.id.isEmpty()) {
        m_resume = ResumeTarget{WatchStreamType::movie, played.id, QString(), item.name, item.artworkUrl(), 0, 0};
        m_resumeTimer->start();
    } else if (item.type == QLatin1String("series") && !played.id.isEmpty()) {
        m_resume = ResumeTarget{WatchStreamType::seriesEpisode, played.id, item.id, item.name, item.artworkUrl(),
                                season, episode};
        m_resumeTimer->start();
    } else {
        m_resume = ResumeTarget{};
    }
}

QCoro::Task<void> AppController::saveResumePoint()
{
    if (!m_engine || !m_resume.kind || m_resume.id.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        const ResumeTarget target = m_resume;
        const qint64 positionUs = m_engine->positionMs() * 1000;
        const qint64 durationUs = m_engine->durationMs() * 1000;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        co_await m_history->saveResumePoint(target, positionUs, durationUs, now);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive)
        AppLog::instance().warn(kPlayer, QStringLiteral("resume point not saved: ") + exceptionText(failure));
}
