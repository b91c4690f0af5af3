#pragma once

#include "services/epg_types.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The fetch operation for one channel; fails only with EpgAborted (anything
// else it throws is treated as a failed fetch).
using EpgFetch = std::function<QCoro::Task<EpgListing>(QString channelId)>;
// The local time; injected so staleness can be tested without waiting.
using EpgClock = std::function<QDateTime()>;

// The programme guide's fetch queue and cache. Channel lists ask for many
// channels while the user scrolls, so requests share one pending result per
// channel, at most two fetches run at a time, and listings are cached (400,
// first in, first out) with staleness rules. Lives on the UI thread.
class EpgService {
public:
    static constexpr int capacity = 400;
    static constexpr int maxInFlight = 2;

    explicit EpgService(EpgClock clock = {});
    ~EpgService();
    EpgService(const EpgService &) = delete;
    EpgService &operator=(const EpgService &) = delete;

    // The channel's listing: the fresh cached one (unless bypassed), else the
    // result of the pending request for the channel, else a new fetch queued
    // at the end (or at the front with priority). Never fails.
    QCoro::Task<EpgListing> request(QString channelId, EpgFetch fetch, bool bypassCache = false, bool priority = false);

    // The cached listing when it is fresh; a stale one is dropped.
    std::optional<EpgListing> getCached(const QString &channelId);

    // Answers every queued request at once from the cache or with an empty
    // listing (not stored). Fetches in flight go on.
    void cancelPending();
    // cancelPending, then the cache is emptied. Fetches in flight belong to
    // the catalogue that went (a playlist switch): a new request does not
    // join them, and what they bring is not stored.
    void clear();
    // A stream open replaced the EPG client: the fetches now in flight will
    // end as EpgAborted, so a new request must not join them (it would get an
    // empty listing, and the channel would show no programme for 15 minutes).
    void supersedeInFlight();

    // Requests (no priority, no bypass) every id without a fresh listing;
    // completes when all of them have.
    QCoro::Task<void> warmIds(QStringList ids, EpgFetch fetch);

    QDateTime now() const;

    // For tests and diagnostics.
    int inFlight() const { return m_inFlight; }
    QStringList queuedIds() const { return m_queue; }
    QStringList cachedIds() const { return m_order; }

private:
    struct Waiter;
    struct WaitFor;

    void pump();
    QCoro::Task<void> runFetch(QString channelId);
    void store(const EpgListing &listing);
    void removeCached(const QString &channelId);

    EpgClock m_clock;
    QHash<QString, EpgListing> m_cache;
    QStringList m_order; // insertion order of m_cache
    QStringList m_queue;
    QHash<QString, std::shared_ptr<Waiter>> m_waiters;
    QHash<QString, EpgFetch> m_fetchers;
    int m_inFlight = 0;
    quint64 m_generation = 0;
    // The generation of the last clear: waiters older than it are orphans.
    quint64 m_clearedAt = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
