// The app controller's programme guide: now/next of the current live
// channel, its 20 s refresh, the warm-up around the focused channel and the
// pre-emption of background EPG work when a stream opens.

#include "app/app_controller.h"

#include "core/app_log.h"
#include "app/startup.h"
#include "services/epg_calls.h"
#include "services/epg_service.h"

// Picks at most five ids: the centre first, then the two before it and the two after it.
// Neighbours beyond either end, empty ids and repeats are skipped without looking further out for
// a replacement. With ten distinct ids, centre 5 gives positions 5, 3, 4, 6, 7, and centre 0 gives
// only 0, 1, 2.
QStringList pickWarmWindow(const QStringList &ids, int centre)
{
    QStringList window;
    if (ids.isEmpty())
        return window;
    // The empty list has to be ruled out first, as std::clamp needs a lower bound no higher than
    // the upper one. For ten ids, a centre of -1 becomes 0 and 12 becomes 9.
    const int n = std::clamp(centre, 0, int(ids.size()) - 1);
    for (int offset : {0, -2, -1, 1, 2}) {
        const int i = n + offset;
        if (i < 0 || i >= ids.size())
            continue;
        const QString &id = ids.at(i);
        if (id.isEmpty() || window.contains(id))
            continue;
        window << id;
    }
    return window;
}

// Creates the service on first use. The raw pointer lasts only as long as some shared_ptr holds
// the service, so a coroutine that suspends on it takes its own copy of m_epg.
EpgService *AppController::epg()
{
    if (!m_epg)
        m_epg = std::make_shared<EpgService>();
    return m_epg.get();
}

void AppController::setEpgCalls(std::shared_ptr<EpgCalls> calls)
{
    m_epgCalls = std::move(calls);
}

// After a null service, the next epg() call creates a default one.
void AppController::setEpgService(std::shared_ptr<EpgService> service)
{
    m_epg = std::move(service);
}

QCoro::Task<EpgListing> AppController::fetchShortEpg(QString channelId)
{
    if (!m_epgCalls)
        co_return EpgListing::empty(channelId);
    co_return co_await fetchShortEpgListing(m_epgCalls, channelId);
}

QCoro::Task<EpgListing> AppController::fetchFullEpg(QString channelId)
{
    if (!m_epgCalls)
        co_return EpgListing::empty(channelId);
    co_return co_await fetchFullEpgListing(m_epgCalls, channelId);
}

EpgFetch AppController::epgFetch(bool full)
{
    // The calls object is held by the fetch itself: the controller may go
    // while a fetch runs.
    std::shared_ptr<EpgCalls> calls = m_epgCalls;
    return [calls, full](QString channelId) -> QCoro::Task<EpgListing> {
        if (!calls)
            co_return EpgListing::empty(channelId);
        if (full)
            co_return co_await fetchFullEpgListing(calls, channelId);
        co_return co_await fetchShortEpgListing(calls, channelId);
    };
}

// Loads one live channel's listing ahead of the background work and shows it if that channel is
// still the current one.
QCoro::Task<void> AppController::loadEpgForChannel(StreamItem item, bool full)
{
    if (item.type != QLatin1String("live") || item.id.isEmpty())
        co_return;
    // The frame's own copy of the flag can be read after the controller is gone. That is why
    // *alive is tested before m_disposed, which is a member.
    const std::shared_ptr<bool> alive = m_alive;
    EpgService *service = epg();
    bool bypass = false;
    // A full load accepts a cached listing only from six programmes up: five set bypass, six do
    // not.
    if (full) {
        const auto cached = service->getCached(item.id);
        bypass = !cached || cached->programmes.size() < 6;
    }
    // Holds the service through the wait, even if setEpgService replaces it meanwhile.
    const std::shared_ptr<EpgService> keep = m_epg;
    const EpgListing listing = co_await service->request(item.id, epgFetch(full), bypass, /*priority*/ true);
    if (!*alive || m_disposed)
        co_return;
    // The current channel may have changed during the wait; a late listing must not overwrite the
    // new channel's titles.
    if (m_currentItem && m_currentItem->id == item.id)
        applyNowNext(listing);
}

// Both titles are cleared first, so a listing without a current or following programme leaves an
// empty title and not the previous one.
void AppController::applyNowNext(const std::optional<EpgListing> &listing, bool notify)
{
    m_currentEpg = listing;
    m_nowTitle.clear();
    m_nextTitle.clear();
    if (listing) {
        // One time serves both lookups, so now and next agree even at a programme boundary.
        const QDateTime now = epg()->now();
        const auto current = listing->current(now);
        const auto next = listing->nextAfter(current, now);
        if (current)
            m_nowTitle = current->title;
        if (next)
            m_nextTitle = next->title;
    }
    if (notify)
        emit changed();
}

// A stale listing is loaded again, a fresh one only has its titles worked out anew for the present
// time.
void AppController::refreshNowNext()
{
    if (m_disposed)
        return;
    std::optional<EpgListing> listing = m_currentEpg;
    if (!listing && m_currentItem)
        listing = epg()->getCached(m_currentItem->id);
    if (listing && m_currentItem && m_currentItem->type == QLatin1String("live")) {
        if (listing->isStale(epg()->now())) {
            // Returns without emitting: applyNowNext does that once the new listing is in.
            spawnGuarded(loadEpgForChannel(*m_currentItem), QStringLiteral("epg"));
            return;
        }
        applyNowNext(listing, false);
    }
    emit changed();
}

// Each call restarts the 300 ms wait, so quick focus moves end in one warm-up, for the last
// position.
void AppController::warmEpg(QList<StreamItem> items, int aroundIndex, QString focusedId)
{
    if (items.isEmpty() || m_disposed)
        return;
    if (m_epgWarmTimer)
        m_epgWarmTimer->stop();
    epg()->cancelPending();
    if (!m_epgWarmTimer) {
        m_epgWarmTimer = new QTimer(this);
        m_epgWarmTimer->setSingleShot(true);
        m_epgWarmTimer->setInterval(300);
        connect(m_epgWarmTimer, &QTimer::timeout, this, [this] {
            // The exchange moves the request into the coroutine's own parameter and leaves an
            // empty one behind.
            spawnGuarded(runEpgWarmUp(std::exchange(m_pendingWarm, {})), QStringLiteral("epg"));
        });
    }
    m_pendingWarm = PendingWarm{std::move(items), aroundIndex, std::move(focusedId)};
    m_epgWarmTimer->start();
}

QCoro::Task<void> AppController::runEpgWarmUp(PendingWarm warm)
{
    QStringList ids;
    for (const StreamItem &item : warm.items) {
        if (item.type == QLatin1String("live") && !item.id.isEmpty())
            ids << item.id;
    }
    // aroundIndex counts in the full list, ids holds live items only. For a movie followed by
    // channels A, B, C with A focused, the index is 1 but A stands at 0 in ids, so a focusedId
    // that is found wins.
    int centre = warm.aroundIndex;
    if (!warm.focusedId.isEmpty()) {
        const qsizetype at = ids.indexOf(warm.focusedId);
        if (at >= 0)
            centre = int(at);
    }
    const QStringList window = pickWarmWindow(ids, centre);
    AppLog::instance().info(QStringLiteral("epg"), QStringLiteral("warm %1 visible ids (around=%2)")
                                                       .arg(window.size())
                                                       .arg(centre));
    const std::shared_ptr<bool> alive = m_alive;
    // When there is no service yet, epg() is called for its side effect of filling m_epg, which is
    // then copied.
    const std::shared_ptr<EpgService> keep = m_epg ? m_epg : (epg(), m_epg);
    co_await keep->warmIds(window, epgFetch(false));
    if (*alive && !m_disposed)
        emit changed();
}

// Works from the future to the present: the waiting warm-up, then the queued requests, then the
// calls under way. m_pendingWarm may stay filled, as warmEpg overwrites it before the timer starts
// again.
void AppController::preemptBackgroundEpg()
{
    if (m_epgWarmTimer)
        m_epgWarmTimer->stop();
    epg()->cancelPending();
    if (m_epgCalls)
        m_epgCalls->resetEpgClient();
    epg()->supersedeInFlight();
    AppLog::instance().info(QStringLiteral("epg"), QStringLiteral("preempted background EPG for stream open"));
}
