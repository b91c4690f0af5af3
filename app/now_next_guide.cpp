/*
 * Derives the now and next titles of the session's current channel from its guide listing and
 * fetches listings around the focused channel ahead of need. A listing comes from a priority load
 * or from the service's cache and passes through applyNowNext, which reads it against the clock
 * and hands the titles to setTitles. The repeating tick works from the listing already held and
 * loads again only when that is stale. Loads and warm-ups are coroutines that may outlive the
 * guide, so after waiting they check the shared m_alive flag and then m_disposed before touching
 * members.
 */
#include "app/now_next_guide.h"

#include "core/app_log.h"
#include "core/guarded_task.h"
#include "playback/playback_session.h"
#include "services/epg_calls.h"
#include "services/epg_service.h"

namespace {
const QString kEpg = QStringLiteral("epg");
}

// m_clock is declared before the timers and so is initialised before they are created from it; a
// null clock is replaced by the system one.
NowNextGuide::NowNextGuide(const PlaybackSession *session, std::shared_ptr<Clock> clock, QObject *parent)
    : QObject(parent), m_session(session), m_clock(clock ? std::move(clock) : Clock::system()),
      m_nowNextTimer(m_clock->createTimer()), m_warmTimer(m_clock->createTimer())
{
}

// Suspended coroutines hold their own reference to this flag and see the change when they resume.
NowNextGuide::~NowNextGuide()
{
    *m_alive = false;
}

// Without a session there is no current channel, so loadEpgForChannel drops what it has fetched.
std::optional<StreamItem> NowNextGuide::currentItem() const
{
    return m_session ? m_session->currentItem() : std::nullopt;
}

// The time function captures the clock and not the guide, because a running coroutine can keep the
// service alive longer than the guide.
EpgService *NowNextGuide::epg()
{
    if (!m_epg) {
        const std::shared_ptr<Clock> clock = m_clock;
        m_epg = std::make_shared<EpgService>([clock] { return clock->now(); });
    }
    return m_epg.get();
}

void NowNextGuide::setEpgCalls(std::shared_ptr<EpgCalls> calls)
{
    m_epgCalls = std::move(calls);
}

void NowNextGuide::setEpgService(std::shared_ptr<EpgService> service)
{
    m_epg = std::move(service);
}

QCoro::Task<EpgListing> NowNextGuide::fetchShortEpg(QString channelId)
{
    return epgFetchFor(m_epgCalls, false)(std::move(channelId));
}

QCoro::Task<EpgListing> NowNextGuide::fetchFullEpg(QString channelId)
{
    return epgFetchFor(m_epgCalls, true)(std::move(channelId));
}

QCoro::Task<void> NowNextGuide::loadEpgForChannel(StreamItem item, bool full)
{
    if (item.type != QLatin1String("live") || item.id.isEmpty())
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    EpgService *service = epg();
    bool bypass = false;
    if (full) {
        const auto cached = service->getCached(item.id);
        // Five cached programmes are too few for a full load, six are enough.
        bypass = !cached || cached->programmes.size() < 6;
    }
    // Keeps the service alive while the request is awaited, whatever happens to m_epg.
    const std::shared_ptr<EpgService> keep = m_epg;
    const EpgListing listing = co_await service->request(item.id, epgFetchFor(m_epgCalls, full), bypass,
                                                         /*priority*/ true);
    if (!*alive || m_disposed)
        co_return;
    const std::optional<StreamItem> current = currentItem();
    // A stopped channel stays the current item, but its titles went with
    // the stop.
    if (current && current->id == item.id && !(m_session && m_session->stopped()))
        applyNowNext(listing);
}

// The comparison keeps the tick from emitting nowNextChanged every 20 s while the same programme
// runs.
void NowNextGuide::setTitles(const QString &now, const QString &next)
{
    if (m_nowTitle == now && m_nextTitle == next)
        return;
    m_nowTitle = now;
    m_nextTitle = next;
    emit nowNextChanged();
}

// Two signals with different rules: nowNextChanged follows only a change of text, notified follows
// every call with notify set. No listing means two empty titles.
void NowNextGuide::applyNowNext(const std::optional<EpgListing> &listing, bool notify)
{
    m_currentEpg = listing;
    QString now, next;
    if (listing) {
        const QDateTime at = epg()->now();
        const auto current = listing->current(at);
        const auto following = listing->nextAfter(current, at);
        if (current)
            now = current->title;
        if (following)
            next = following->title;
    }
    setTitles(now, next);
    if (notify)
        emit notified();
}

// A cache miss changes nothing, so titles already set stay until a listing is applied or
// clearNowNext runs.
void NowNextGuide::applyCachedNowNext(const StreamItem &item)
{
    // The guide is cached under the stream id, as the guide calls ask for it.
    if (std::optional<EpgListing> cached = epg()->getCached(item.id))
        applyNowNext(cached);
}

void NowNextGuide::refreshNowNext()
{
    if (m_disposed)
        return;
    const std::optional<StreamItem> current = currentItem();
    std::optional<EpgListing> listing = m_currentEpg;
    if (!listing && current)
        listing = epg()->getCached(current->id);
    // A stopped channel is still the session's current item; without the stopped check the tick
    // would bring its titles back.
    if (listing && current && current->type == QLatin1String("live") && !(m_session && m_session->stopped())) {
        if (listing->isStale(epg()->now())) {
            // notified is left to applyNowNext, which emits it when the load ends.
            spawnGuarded(loadEpgForChannel(*current), kEpg);
            return;
        }
        applyNowNext(listing, false);
    }
    emit notified();
}

void NowNextGuide::startNowNextTimer()
{
    // A second call must not restart the running interval, and after dispose the tick must not
    // come back.
    if (m_nowNextTimer->isActive() || m_disposed)
        return;
    m_nowNextTimer->start(20000, [this] { refreshNowNext(); }, /*repeating*/ true);
}

bool NowNextGuide::nowNextTimerActive() const
{
    return m_nowNextTimer->isActive();
}

void NowNextGuide::warmEpg(QList<StreamItem> items, int aroundIndex, QString focusedId)
{
    if (items.isEmpty() || m_disposed)
        return;
    m_warmTimer->stop();
    epg()->cancelPending();
    // Only the last request survives. With calls at 0, 200 and 400 ms, one warm-up runs, at 700
    // ms, for the third.
    m_pendingWarm = PendingWarm{std::move(items), aroundIndex, std::move(focusedId)};
    m_warmTimer->start(300, [this] { spawnGuarded(runWarmUp(std::exchange(m_pendingWarm, {})), kEpg); });
}

bool NowNextGuide::warmPending() const
{
    return m_warmTimer->isActive();
}

QCoro::Task<void> NowNextGuide::runWarmUp(PendingWarm warm)
{
    const EpgWarmWindow window = epgWarmWindow(warm.items, warm.aroundIndex, warm.focusedId);
    AppLog::instance().info(kEpg, QStringLiteral("warm %1 visible ids (around=%2)")
                                      .arg(window.ids.size())
                                      .arg(window.centre));
    const std::shared_ptr<bool> alive = m_alive;
    // Makes sure m_epg is set before it is copied; the copy then holds the service through the
    // wait.
    epg();
    const std::shared_ptr<EpgService> keep = m_epg;
    co_await keep->warmIds(window.ids, epgFetchFor(m_epgCalls, false));
    if (*alive && !m_disposed)
        emit notified();
}

// The waiting warm-up is stopped first, so that it cannot queue new work once the requests are
// cancelled.
void NowNextGuide::preemptBackgroundEpg()
{
    m_warmTimer->stop();
    epg()->cancelPending();
    if (m_epgCalls)
        m_epgCalls->resetEpgClient();
    epg()->supersedeInFlight();
    AppLog::instance().info(kEpg, QStringLiteral("preempted background EPG for stream open"));
}

// The listing has to go with the titles, or the next tick would work them out again from it.
void NowNextGuide::clearNowNext()
{
    m_currentEpg.reset();
    setTitles(QString(), QString());
}

void NowNextGuide::clear()
{
    clearNowNext();
    epg()->clear();
    // The guide calls in flight ask for the old playlist: end them as aborted.
    if (m_epgCalls)
        m_epgCalls->resetEpgClient();
}

// The flag also turns away later calls to warmEpg and startNowNextTimer, so neither timer starts
// again.
void NowNextGuide::dispose()
{
    m_disposed = true;
    m_warmTimer->stop();
    m_nowNextTimer->stop();
}
