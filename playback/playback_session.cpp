/*
 * Turns an item and its URL into a running stream on the engine adapter, and reopens it after
 * errors and stalls. play presents the item, then openStream validates the URL, takes a new
 * generation and loads; engine events then move the status, and failures lead through
 * scheduleReconnect to reconnectNow, which loads the same URL again. Coroutines hold a copy of the
 * alive flag and compare generations after an await, because a newer open, a stop or destruction
 * may have happened meanwhile. State is changed first; notify then works out which signals to
 * emit.
 */
#include "playback/playback_session.h"

#include "core/app_log.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "playback/resume_tracker.h"
#include "playback/video_surface.h"

#include <QCoreApplication>
#include <QTimer>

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
        // Set before the waiters run, so that a later Awaiter does not suspend on a finished open.
        m_done = true;
        // The list is emptied first, so a second call resumes nobody twice. Resuming from the
        // event loop keeps a waiter from running inside the open that is just finishing.
        for (auto h : std::exchange(m_waiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
    }
    struct Awaiter {
        // Shared ownership keeps the completion alive while waiting, even after m_openChain has
        // moved on to a newer entry.
        std::shared_ptr<OpenCompletion> c;
        bool await_ready() const noexcept { return c->m_done; }
        void await_suspend(std::coroutine_handle<> h) { c->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

private:
    bool m_done = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

PlaybackSession::PlaybackSession(Deps deps, QObject *parent)
    : QObject(parent), m_deps(std::move(deps)), m_clock(m_deps.clock ? m_deps.clock : Clock::system())
{
    // The shown labels start equal to the current ones, so the first notify does not report a
    // label change that never happened.
    m_shown.quality = m_qualityLabel;
    m_shown.container = m_containerLabel;
    // The chain starts with a finished entry, so the first VOD open has nothing to wait for.
    m_openChain = std::make_shared<OpenCompletion>();
    m_openChain->complete();
    m_reconnectTimer = m_clock->createTimer();
    m_watchdogTimer = m_clock->createTimer();
    m_resume = new ResumeTracker(m_deps.history, m_clock, m_deps.timings.resumeSaveMs, this);
    if (m_deps.mediaPlayer) {
        m_engine = new EngineAdapter(PlayerEngine::exoPlayer, m_deps.mediaPlayer(), this);
        m_resume->setEngine(m_engine);
        m_engineSubscription = connect(m_engine, &EngineAdapter::event, this, &PlaybackSession::handleEngineEvent);
    }
}

// Suspended coroutines share this flag and read false when they resume, instead of touching
// members that are gone.
PlaybackSession::~PlaybackSession()
{
    *m_alive = false;
}

void PlaybackSession::notify()
{
    // Compared before m_shown is overwritten. These three fields also feed playerBusy, which
    // shares the statusChanged signal.
    const bool statusMoved =
        m_shown.status != m_status || m_shown.buffering != m_buffering || m_shown.opening != m_opening;
    const bool labelsMoved = m_shown.quality != m_qualityLabel || m_shown.container != m_containerLabel;
    // Stored before the signals go out, so a slot that leads back into notify compares against the
    // new values and does not repeat them.
    m_shown = Shown{m_status, m_buffering, m_opening, m_qualityLabel, m_containerLabel};
    if (statusMoved)
        emit statusChanged();
    if (labelsMoved)
        emit labelsChanged();
    emit notified();
}

void PlaybackSession::cancelTimers()
{
    m_watchdogTimer->stop();
    m_reconnectTimer->stop();
    m_resume->stopTimer();
}

void PlaybackSession::dispose()
{
    if (m_disposed)
        return;
    // From here isCurrentOpen is false, so steps that are still suspended give up at their next
    // check.
    m_disposed = true;
    cancelTimers();
    disconnect(m_engineSubscription);
}

void PlaybackSession::disposeEngine()
{
    if (m_engine)
        spawnGuarded(m_engine->dispose());
}

bool PlaybackSession::skipDuplicate(const StreamItem &item, const QString &url)
{
    // m_currentUrl holds the validated form, so the comparison has to use that form too.
    const auto validated = validateStreamUrl(url);
    if (!validated || !isDuplicateOpen(m_currentUrl, *validated, m_openingUrl, m_status))
        return false;
    AppLog::instance().info(kPlayer, QStringLiteral("skip duplicate open (channel:") + item.name + QLatin1Char(')'));
    m_currentItem = item;
    notify();
    return true;
}

QCoro::Task<bool> PlaybackSession::play(Request request)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString kind = request.item.type;
    // Comes before the open because openStream takes the channel name for its log lines from the
    // current item.
    presentItem(request.item, request.played, request.containerExtension);
    m_isRadio = kind == QLatin1String("radio");
    // Whatever is neither live nor radio counts as VOD, including types not named here.
    const bool isVod = kind != QLatin1String("live") && kind != QLatin1String("radio");

    // The open moves the generation before its first await; remembering it
    // here lets the steps below tell whether a newer open or a stop came in.
    QCoro::Task<void> open = openStream(request.url, isVod);
    // An invalid URL also moves the generation and leaves no current URL, so the check below fails
    // and play returns false.
    const quint64 generation = m_openGeneration;
    co_await std::move(open);
    // A superseded open must leave the newer stream alone: its seek and its
    // resume tracking would land on another title.
    if (!*alive || !isCurrentOpen(generation))
        co_return false;

    const qint64 start = request.startPositionMs;
    // A start of 0 or less leaves nothing pending. A movie starting at 90000 is sought below and
    // once more at the next playing event, which clears the value.
    m_pendingSeekMs = start >= 1 ? std::optional<qint64>(start) : std::nullopt;
    // Must follow the open: openStream clears the tracker, so tracking started earlier would be
    // lost.
    m_resume->start(request.item, request.played, request.episode, request.season);
    if (m_isVod && start > 0 && m_engine) {
        try {
            co_await m_engine->seek(start);
        } catch (...) {
            // The first playing event seeks again.
        }
        if (!*alive || !isCurrentOpen(generation))
            co_return false;
    }
    co_return true;
}

void PlaybackSession::presentItem(const StreamItem &item, const std::optional<StreamItem> &shown,
                                  const QString &containerExtension)
{
    // The labels describe the played entry when there is one, such as an episode, while the
    // current item stays the one passed as item.
    const StreamItem &s = shown ? *shown : item;
    m_currentItem = item;
    // The guide of the previous channel must not show over the new item.
    emit itemPresented();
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

// The URL is taken by value so that it lives in the coroutine frame and outlasts the caller's
// string across the awaits.
QCoro::Task<void> PlaybackSession::openStream(QString url, bool isVod)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::optional<QString> validated = validateStreamUrl(url);
    if (!validated) {
        AppLog::instance().error(kPlayer, QStringLiteral("invalid stream url: ") + url);
        // The screen already shows the new item: the previous stream must not
        // go on playing, or come back through a pending reconnect, under it.
        ++m_openGeneration;
        cancelTimers();
        m_currentUrl.reset();
        m_openingUrl.reset();
        m_pendingSeekMs.reset();
        m_resume->clear();
        if (m_engine)
            spawnGuarded(m_engine->stop());
        // Only shows connecting and logs. No timer is armed, and without a current URL
        // scheduleReconnect returns early, so the state stays until the next open or stop.
        silentRetry(QStringLiteral("invalid stream url"));
        co_return;
    }
    const QString channel = m_currentItem ? m_currentItem->name : kDash;
    // Checked before the generation moves, so the open already under way stays current.
    if (isDuplicateOpen(m_currentUrl, *validated, m_openingUrl, m_status)) {
        AppLog::instance().info(kPlayer, QStringLiteral("skip duplicate open (channel:") + channel + QLatin1Char(')'));
        co_return;
    }

    const quint64 generation = ++m_openGeneration;
    // Marks a load in progress; while it is set, handleEngineEvent drops engine errors that
    // isPlatformChannelError does not accept.
    m_openingUrl = *validated;
    m_currentUrl = *validated;
    m_isVod = isVod;
    m_resume->clear();
    // Reset before the first current() check, which would otherwise fail for an open that follows
    // a stop.
    m_stopped = false;
    m_attempt = 0;
    m_lastError.clear();
    m_watchdogTimer->stop();
    m_reconnectTimer->stop();
    emit openStarted();
    m_opening = true;
    if (m_deps.surface)
        m_deps.surface->acquireKeepAwake();
    notify();
    emit preemptRequested();
    AppLog::instance().info(kPlayer, QStringLiteral("Opening stream: ") + *validated + QStringLiteral(" (channel:")
                                         + channel + QLatin1Char(')'));

    // Each open that gets here queues its own entry and remembers the one before. If A is loading
    // and VOD opens B and C follow, B waits for A and C waits for B; live and radio opens do not
    // wait.
    const std::shared_ptr<OpenCompletion> previous = m_openChain;
    const auto entry = std::make_shared<OpenCompletion>();
    m_openChain = entry;

    // The alive flag is tested first, because the other operands are members of a session that may
    // be gone.
    auto current = [&] { return *alive && !m_disposed && !m_stopped && generation == m_openGeneration; };
    std::exception_ptr failure;
    try {
        if (isVod && previous) {
            OpenCompletion::Awaiter previousOpen{previous};
            co_await previousOpen;
        }
        // The wait may have outlasted this open. A superseded one skips the engine but still
        // completes its entry below, so the next in line can go on.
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
                    // Armed after the load call has returned, so the watchdog delay does not
                    // include the wait for the previous open.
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
        // Kept for later, so that the alive check comes before the failure handling touches
        // members.
        failure = std::current_exception();
    }
    if (!*alive) {
        // Completed even when the session is gone, or a VOD open waiting on this entry would stay
        // suspended.
        entry->complete();
        co_return;
    }
    if (failure) {
        AppLog::instance().error(kPlayer, QStringLiteral("open failed: ") + exceptionText(failure));
        // A superseded open has its failure logged, but must not start a reconnect on the newer
        // stream.
        if (current()) {
            m_lastError = exceptionText(failure);
            scheduleReconnect();
        }
    }
    // An older open that ends late must not remove the mark of the newer load.
    if (generation == m_openGeneration)
        m_openingUrl.reset();
    entry->complete();
}

void PlaybackSession::silentRetry(const QString &reason)
{
    m_buffering = true;
    m_opening = true;
    m_status = PlayerStatus::connecting;
    notify();
    AppLog::instance().warn(kPlayer, QStringLiteral("stream offline (silent retry): ") + reason);
}

void PlaybackSession::handleEngineEvent(const EngineEvent &event)
{
    if (m_disposed || !m_engine)
        return;
    switch (event.kind) {
    case EngineEvent::Kind::videoSize:
        // One non-zero dimension is enough to count as a picture and end the connect phase.
        if (m_engine->videoWidth() > 0 || m_engine->videoHeight() > 0) {
            m_watchdogTimer->stop();
            if (m_status == PlayerStatus::connecting || m_status == PlayerStatus::reconnecting) {
                m_status = PlayerStatus::playing;
                m_buffering = false;
            }
            settleOpening(false);
        }
        // Also notifies, so the changes above need no notify of their own.
        updateQualityLabel();
        break;
    case EngineEvent::Kind::tracksChanged:
        emit engineTracksChanged();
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
            // A stream that plays has recovered, so the next failure counts from 1 again.
            m_attempt = 0;
            m_buffering = false;
            m_status = PlayerStatus::playing;
            AppLog::instance().info(kPlayer, QStringLiteral("playing libmpv %1x%2")
                                                 .arg(m_engine->videoWidth())
                                                 .arg(m_engine->videoHeight()));
            if (m_pendingSeekMs && *m_pendingSeekMs > 0) {
                // Emptied before the seek starts, so later playing events, for instance after a
                // pause, do not jump back to the start position.
                const qint64 seekTo = *std::exchange(m_pendingSeekMs, std::nullopt);
                // The engine and position are parameters, not captures: parameters are copied into
                // the coroutine frame, whereas captures would vanish with the temporary lambda at
                // the first suspension.
                spawnGuarded([](EngineAdapter *engine, qint64 ms) -> QCoro::Task<void> {
                    try {
                        co_await engine->seek(ms);
                    } catch (...) {
                    }
                }(m_engine, seekTo));
            }
            // Radio has no picture size to wait for, so playing alone settles its opening.
            settleOpening(m_isRadio);
            notify();
        } else {
            spawnGuarded(saveResumePoint());
        }
        break;
    case EngineEvent::Kind::subtitleText:
        setSubtitleText(event.text);
        break;
    case EngineEvent::Kind::buffering:
        m_buffering = event.flag;
        // A reconnect keeps its status while buffering, and the end of buffering leads to playing
        // only from the buffering status.
        if (event.flag && m_status != PlayerStatus::reconnecting)
            m_status = PlayerStatus::buffering;
        else if (!event.flag && m_status == PlayerStatus::buffering)
            m_status = PlayerStatus::playing;
        notify();
        break;
    }
}

void PlaybackSession::setSubtitleText(const QString &text)
{
    if (m_subtitleText == text)
        return;
    m_subtitleText = text;
    emit subtitleTextChanged();
}

void PlaybackSession::settleOpening(bool radio)
{
    if (!m_opening || !m_engine)
        return;
    // Opening ends on a sign of real output: a picture size or a position past 0. Callers notify,
    // since this does not.
    if (radio || m_engine->videoWidth() > 0 || m_engine->videoHeight() > 0 || m_engine->positionMs() > 0)
        m_opening = false;
}

void PlaybackSession::updateQualityLabel()
{
    // Needs both dimensions, so 1920 and 1080 give 1920×1080. With either at 0 the former label
    // stays.
    if (m_engine && m_engine->videoWidth() > 0 && m_engine->videoHeight() > 0)
        m_qualityLabel = QStringLiteral("%1\u00d7%2").arg(m_engine->videoWidth()).arg(m_engine->videoHeight());
    notify();
}

void PlaybackSession::scheduleReconnect()
{
    if (m_disposed || m_stopped || !m_currentUrl || m_status == PlayerStatus::error)
        return;
    // Counts 1 to 12 and then starts at 1 again; the number is for display and does not end the
    // retries.
    m_attempt = m_attempt < 12 ? m_attempt + 1 : 1;
    m_status = PlayerStatus::reconnecting;
    m_buffering = true;
    m_opening = true;
    if (m_deps.surface)
        m_deps.surface->acquireKeepAwake();
    notify();
    AppLog::instance().warn(kSocket, QStringLiteral("reconnect #%1 in 1s").arg(m_attempt));
    const quint64 generation = m_openGeneration;
    // The generation is captured so that a timer firing after a newer open or a stop does nothing.
    m_reconnectTimer->start(m_deps.timings.reconnectMs, [this, generation] {
        spawnGuarded(reconnectNow(generation));
    });
}

QCoro::Task<void> PlaybackSession::reconnectNow(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto current = [&] { return *alive && isCurrentOpen(generation); };
    if (!current() || !m_engine)
        co_return;
    // Copied, since a stop may reset m_currentUrl during the awaits. The check above guarantees
    // that it holds a value here.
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
    // Closes the retry loop: a failed load schedules the next attempt, unless a newer open or a
    // stop has taken over. The generation stays the same throughout.
    if (failed && current())
        scheduleReconnect();
}

void PlaybackSession::armConnectWatchdog(quint64 generation)
{
    m_watchdogTimer->start(m_deps.timings.watchdogMs, [this, generation] { onWatchdog(generation); });
}

void PlaybackSession::onWatchdog(quint64 generation)
{
    // Only the playing status counts as arrived, so a stream still buffering when the delay ends
    // is stopped and retried too.
    if (m_disposed || m_stopped || generation != m_openGeneration || m_status == PlayerStatus::playing)
        return;
    AppLog::instance().error(kPlayer, QStringLiteral("connect timeout 10s on libmpv"));
    if (m_engine)
        spawnGuarded(m_engine->stop());
    scheduleReconnect();
}

QCoro::Task<void> PlaybackSession::stopPlayback()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Both marks are set before the first await. An open still loading sees them when it resumes,
    // and the stopped flag tells it to stop the engine again.
    m_stopped = true;
    const quint64 generation = ++m_openGeneration;
    cancelTimers();
    // The line goes at once, not after the resume save and the engine's stop.
    setSubtitleText({});

    // Saved before the tracker is cleared and the engine is stopped.
    co_await saveResumePoint();
    // A newer open that began meanwhile owns the state from here on.
    if (!*alive || m_disposed || generation != m_openGeneration)
        co_return;

    m_resume->clear();
    m_pendingSeekMs.reset();
    m_currentUrl.reset();
    m_openingUrl.reset();
    m_isRadio = false;
    m_buffering = false;
    m_opening = false;
    m_status = PlayerStatus::idle;
    // A live or radio item stays current after a stop; a movie or series item is dropped together
    // with its picture size label.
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
    // A newer open has already acquired keep-awake for itself, and releasing here would take it
    // away.
    if (generation != m_openGeneration)
        co_return;
    if (m_deps.surface)
        m_deps.surface->releaseKeepAwakeAfterStop();
    notify();
}

QCoro::Task<void> PlaybackSession::saveResumePoint()
{
    return m_resume->save();
}
