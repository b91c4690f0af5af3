#include "services/epg_service.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <utility>

// The one pending result that every requester of a channel waits on.
// Completion resumes the waiting requesters from the event loop, never from
// inside the service's own bookkeeping.
struct EpgService::Waiter {
    explicit Waiter(quint64 g) : generation(g) {}
    quint64 generation;
    std::optional<EpgListing> result;
    std::vector<std::coroutine_handle<>> awaiting;

    void complete(const EpgListing &listing)
    {
        if (result)
            return;
        result = listing;
        auto handles = std::exchange(awaiting, {});
        for (std::coroutine_handle<> h : handles) {
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [h] { h.resume(); }, Qt::QueuedConnection);
            else
                h.resume();
        }
    }
};

struct EpgService::WaitFor {
    std::shared_ptr<Waiter> waiter;
    bool await_ready() const noexcept { return waiter->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { waiter->awaiting.push_back(h); }
    EpgListing await_resume() const { return *waiter->result; }
};

EpgService::EpgService(EpgClock clock) : m_clock(std::move(clock)) {}

EpgService::~EpgService()
{
    *m_alive = false;
    // Nobody may be left waiting on a service that is gone.
    const auto waiters = std::exchange(m_waiters, {});
    for (auto it = waiters.begin(); it != waiters.end(); ++it)
        it.value()->complete(EpgListing::empty(it.key(), now()));
}

QDateTime EpgService::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QCoro::Task<EpgListing> EpgService::request(QString channelId, EpgFetch fetch, bool bypassCache, bool priority)
{
    if (channelId.isEmpty())
        co_return EpgListing::empty(channelId, now());
    if (!bypassCache) {
        if (auto cached = getCached(channelId))
            co_return *cached;
    }
    std::shared_ptr<Waiter> waiter = m_waiters.value(channelId);
    if (waiter && waiter->generation == m_generation) {
        if (priority && m_queue.contains(channelId)) {
            m_queue.removeAll(channelId);
            m_queue.prepend(channelId);
        }
    } else {
        waiter = std::make_shared<Waiter>(m_generation);
        m_waiters.insert(channelId, waiter);
        m_fetchers.insert(channelId, std::move(fetch));
        m_queue.removeAll(channelId);
        if (priority)
            m_queue.prepend(channelId);
        else
            m_queue.append(channelId);
        pump();
    }
    // Nothing of the service is touched after this await: it may be gone.
    // The awaiter is a named local: GCC 12 destroys a temporary inside a
    // co_await expression twice, which released the waiter twice.
    WaitFor wait{waiter};
    EpgListing listing = co_await wait;
    co_return listing;
}

void EpgService::pump()
{
    while (m_inFlight < maxInFlight && !m_queue.isEmpty())
        runFetch(m_queue.takeFirst());
}

QCoro::Task<void> EpgService::runFetch(QString channelId)
{
    EpgFetch fetch = m_fetchers.take(channelId);
    const std::shared_ptr<Waiter> waiter = m_waiters.value(channelId);
    if (!fetch || !waiter)
        co_return;

    ++m_inFlight;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<EpgListing> result;
    std::exception_ptr failure;
    try {
        result = co_await fetch(channelId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) {
        waiter->complete(EpgListing::empty(channelId));
        co_return;
    }

    if (waiter->generation < m_clearedAt) {
        // The guide of a catalogue cleared meanwhile: the same stream id may
        // now name another channel, so none of it reaches the new cache.
        waiter->complete(EpgListing::empty(channelId, now()));
    } else if (result) {
        store(*result);
        waiter->complete(*result);
    } else if (!isEpgAborted(failure)) {
        // Remember the silence for 15 minutes so the channel is not asked
        // again on every focus change.
        const EpgListing empty = EpgListing::empty(channelId, now());
        store(empty);
        waiter->complete(empty);
    } else {
        const auto cached = getCached(channelId);
        waiter->complete(cached ? *cached : EpgListing::empty(channelId, now()));
    }

    // A newer request may have put its own waiter in place meanwhile.
    if (m_waiters.value(channelId) == waiter)
        m_waiters.remove(channelId);
    --m_inFlight;
    pump();
}

void EpgService::store(const EpgListing &listing)
{
    const QString &id = listing.channelId;
    if (!m_cache.contains(id)) {
        if (m_cache.size() >= capacity && !m_order.isEmpty())
            m_cache.remove(m_order.takeFirst());
        m_order.append(id);
    }
    m_cache.insert(id, listing);
}

void EpgService::removeCached(const QString &channelId)
{
    if (m_cache.remove(channelId))
        m_order.removeOne(channelId);
}

std::optional<EpgListing> EpgService::getCached(const QString &channelId)
{
    const auto it = m_cache.constFind(channelId);
    if (it == m_cache.constEnd())
        return std::nullopt;
    if (it->isStale(now())) {
        removeCached(channelId);
        return std::nullopt;
    }
    return *it;
}

void EpgService::cancelPending()
{
    const QStringList ids = std::exchange(m_queue, {});
    for (const QString &id : ids) {
        m_fetchers.remove(id);
        const std::shared_ptr<Waiter> waiter = m_waiters.take(id);
        if (!waiter)
            continue;
        const auto cached = getCached(id);
        waiter->complete(cached ? *cached : EpgListing::empty(id, now()));
    }
}

void EpgService::clear()
{
    cancelPending();
    m_cache.clear();
    m_order.clear();
    m_clearedAt = ++m_generation;
}

void EpgService::supersedeInFlight()
{
    ++m_generation;
}

QCoro::Task<void> EpgService::warmIds(QStringList ids, EpgFetch fetch)
{
    std::vector<QCoro::Task<EpgListing>> pending;
    for (const QString &id : ids) {
        if (getCached(id))
            continue;
        pending.push_back(request(id, fetch));
    }
    for (auto &task : pending)
        co_await std::move(task);
}
