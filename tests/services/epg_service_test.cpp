// The EPG fetch queue and cache, driven by held fake fetches and a fake clock.

#include "app/app_controller.h"
#include "services/epg_calls.h"
#include "services/epg_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QObject>

#include <stdexcept>

namespace {

// Copied into the fixture's now, which the tests then move, while t0 stays the fixed point their
// times are counted from.
const QDateTime t0(QDate(2026, 12, 17), QTime(10, 0), Qt::LocalTime);

// Fetches that stay pending until the test answers them, one by one (the
// oldest pending fetch of a channel first).
class HeldFetches : public QObject {
    Q_OBJECT
public:
    // A failure makes the fetch throw a plain runtime_error, an abort an EpgAborted; the tests
    // below expect the service to treat the two differently.
    enum class Outcome { listing, failure, aborted };

    // Only grows, so its size also serves as the number of the next token.
    QStringList started;
    int running = 0;
    int maxRunning = 0;
    // Read when a fetch is answered, not when it starts. It has to be set before then, as SetUp
    // does.
    QDateTime *clock = nullptr;

    EpgFetch fetch()
    {
        // The captured this lives in the lambda object and not in the coroutine, so the EpgFetch
        // must be kept alive until the task has ended.
        return [this](QString id) -> QCoro::Task<EpgListing> {
            // Channel and running number, as in ch/0 and ch/1 for two fetches of the same channel,
            // so that one can be told from the other.
            const QString token = id + QLatin1Char('/') + QString::number(started.size());
            started << id;
            pending << token;
            maxRunning = std::max(maxRunning, ++running);
            Outcome outcome = Outcome::listing;
            // The signal wakes all the fetches waiting on it. Each compares the token with its own
            // and waits again if another was meant.
            for (;;) {
                const auto [answered, how] = co_await qCoro(this, &HeldFetches::answered);
                if (answered == token) {
                    outcome = how;
                    break;
                }
            }
            // Done before the outcome is looked at, so a fetch that throws stops counting as
            // running too.
            --running;
            if (outcome == Outcome::failure)
                throw std::runtime_error("timed out");
            if (outcome == Outcome::aborted)
                throw EpgAborted();
            co_return listingFor(id, *clock);
        };
    }

    // The single programme starts at now and lasts an hour, so the listing goes stale exactly 3600
    // seconds later. Having one programme also sets it apart from the empty listings given for
    // failures.
    static EpgListing listingFor(const QString &id, const QDateTime &now)
    {
        return EpgListing{id, {EpgProgramme{QStringLiteral("On ") + id, {}, now, now.addSecs(3600)}}, now};
    }

    void answer(const QString &id, Outcome how = Outcome::listing)
    {
        for (const QString &token : pending) {
            // The slash keeps an id from matching a longer one that begins with the same
            // characters.
            if (token.startsWith(id + QLatin1Char('/'))) {
                pending.removeOne(token);
                emit answered(token, how);
                break;
            }
        }
        // Gives the woken fetch and the service time to finish, including the start of a queued
        // fetch, before the test looks at the results.
        spinFor(5);
    }

    QStringList pending;

signals:
    // Although named id, the first argument carries a token such as a/0.
    void answered(QString id, HeldFetches::Outcome how);
};

// A fetch that answers at once, counting its calls.
EpgFetch instantFetch(const QDateTime *clock, int *calls)
{
    // Only pointers are captured: the clock is read and the counter raised when the fetch runs,
    // and both must still exist then.
    return [clock, calls](QString id) -> QCoro::Task<EpgListing> {
        ++*calls;
        co_return HeldFetches::listingFor(id, *clock);
    };
}

struct Collected {
    // No value means the request is still pending, which is different from an answer with an empty
    // listing.
    std::optional<EpgListing> result;
};

// Starts a request without waiting for it; its result lands in the returned slot.
std::shared_ptr<Collected> start(EpgService &service, const QString &id, EpgFetch fetch, bool bypass = false,
                                 bool priority = false)
{
    auto slot = std::make_shared<Collected>();
    // The lambda is a temporary, gone once this statement ends, while its coroutine may still be
    // suspended. It therefore captures nothing and takes what it needs as parameters, which the
    // coroutine keeps. The service alone is a reference and must outlive the request.
    [](EpgService &s, QString id, EpgFetch f, bool b, bool p, std::shared_ptr<Collected> out) -> QCoro::Task<void> {
        out->result = co_await s.request(id, std::move(f), b, p);
    }(service, id, std::move(fetch), bypass, priority, slot);
    return slot;
}

class EpgServiceTest : public ::testing::Test {
protected:
    // Declared first because the service's clock and held refer to it: members are destroyed in
    // reverse order, so it goes last.
    QDateTime now = t0;
    EpgService service{[this] { return now; }};
    HeldFetches held;
    void SetUp() override { held.clock = &now; }
};

} // namespace

TEST_F(EpgServiceTest, AtMostTwoInFlightAndPriorityMovesAQueuedChannelToTheFront)
{
    auto a = start(service, "a", held.fetch());
    auto b = start(service, "b", held.fetch());
    auto c = start(service, "c", held.fetch());
    auto d = start(service, "d", held.fetch());
    spinFor(5);
    EXPECT_EQ(held.started, (QStringList{"a", "b"}));
    EXPECT_EQ(service.queuedIds(), (QStringList{"c", "d"}));

    // A second requester of d with priority shares d's pending result.
    int unusedCalls = 0;
    // QCoro tasks run at once up to their first suspension, so the new queue order can be checked
    // on the next line without spinning.
    auto d2 = start(service, "d", instantFetch(&now, &unusedCalls), false, true);
    EXPECT_EQ(service.queuedIds(), (QStringList{"d", "c"}));

    // The slot that comes free goes to d, which the priority request has moved ahead of c.
    held.answer("a");
    EXPECT_EQ(held.started, (QStringList{"a", "b", "d"}));
    held.answer("d");
    EXPECT_EQ(held.started, (QStringList{"a", "b", "d", "c"}));
    held.answer("b");
    held.answer("c");
    spinFor(5);

    EXPECT_EQ(held.maxRunning, 2);
    EXPECT_EQ(unusedCalls, 0); // the first fetch operation stays
    ASSERT_TRUE(d->result && d2->result && a->result && c->result);
    EXPECT_EQ(*d->result, *d2->result);
    EXPECT_EQ(d->result->programmes.first().title, QStringLiteral("On d"));
    EXPECT_EQ(service.inFlight(), 0);
    // Entries are cached in the order in which the fetches finished, not in which they were
    // requested.
    EXPECT_EQ(service.cachedIds(), (QStringList{"a", "d", "b", "c"}));
}

TEST_F(EpgServiceTest, CacheIsFirstInFirstOutAndReadsDoNotRefreshPlaces)
{
    int calls = 0;
    // Fills the cache with the ids 0 to 399, so that the next new id has to push one out.
    for (int i = 0; i < EpgService::capacity; ++i)
        runTask(service.request(QString::number(i), instantFetch(&now, &calls)));
    ASSERT_EQ(service.cachedIds().size(), 400);
    ASSERT_TRUE(service.getCached("0")); // read a moment ago: no new place

    // Replacing an entry keeps its place.
    runTask(service.request("1", instantFetch(&now, &calls), /*bypass*/ true));
    EXPECT_EQ(service.cachedIds().at(1), QStringLiteral("1"));

    // The 401st id. 0 holds the oldest place and goes in spite of the read above; 1 kept the
    // second place when it was replaced, so it is now the first.
    runTask(service.request("400", instantFetch(&now, &calls)));
    EXPECT_EQ(service.cachedIds().size(), 400);
    EXPECT_FALSE(service.getCached("0"));
    EXPECT_TRUE(service.getCached("1"));
    EXPECT_EQ(service.cachedIds().first(), QStringLiteral("1"));
    EXPECT_EQ(service.cachedIds().last(), QStringLiteral("400"));
    // 400 to fill the cache, one to replace 1 and one for 400.
    EXPECT_EQ(calls, 402);

    // A fresh listing is served without a fetch; bypassing fetches anew.
    runTask(service.request("5", instantFetch(&now, &calls)));
    EXPECT_EQ(calls, 402);
    runTask(service.request("5", instantFetch(&now, &calls), true));
    EXPECT_EQ(calls, 403);
}

TEST_F(EpgServiceTest, StaleEntriesAreDroppedOnLookup)
{
    int calls = 0;
    runTask(service.request("x", instantFetch(&now, &calls))); // one programme for an hour
    now = t0.addSecs(3599);
    EXPECT_TRUE(service.getCached("x"));
    // The end is exclusive, so at exactly 3600 seconds the only programme is over. The lookup
    // itself removes the entry, as the check of cachedIds shows.
    now = t0.addSecs(3600);
    EXPECT_FALSE(service.getCached("x"));
    EXPECT_FALSE(service.cachedIds().contains("x"));
    runTask(service.request("x", instantFetch(&now, &calls)));
    EXPECT_EQ(calls, 2);
}

TEST_F(EpgServiceTest, FailureStoresAnEmptyListingForFifteenMinutesAbortedStoresNothing)
{
    auto failed = start(service, "f", held.fetch());
    auto aborted = start(service, "g", held.fetch());
    spinFor(5);
    held.answer("f", HeldFetches::Outcome::failure);
    held.answer("g", HeldFetches::Outcome::aborted);
    ASSERT_TRUE(failed->result && aborted->result);
    EXPECT_TRUE(failed->result->programmes.isEmpty());
    EXPECT_TRUE(aborted->result->programmes.isEmpty());
    // The aborted channel has no entry, so its next request is not held back for 15 minutes as
    // that of the failed one is.
    EXPECT_EQ(service.cachedIds(), QStringList{"f"});

    int calls = 0;
    now = t0.addSecs(15 * 60 - 1);
    runTask(service.request("f", instantFetch(&now, &calls)));
    EXPECT_EQ(calls, 0); // the silence is remembered
    now = t0.addSecs(15 * 60);
    runTask(service.request("f", instantFetch(&now, &calls)));
    EXPECT_EQ(calls, 1);
}

TEST_F(EpgServiceTest, AbortedFetchAnswersWithTheFreshCachedListing)
{
    int calls = 0;
    runTask(service.request("h", instantFetch(&now, &calls)));
    // Bypassing forces a fetch although h is cached and fresh. The one programme found below can
    // then only come from the cache, since an aborted fetch brings no listing.
    auto again = start(service, "h", held.fetch(), /*bypass*/ true);
    spinFor(5);
    held.answer("h", HeldFetches::Outcome::aborted);
    ASSERT_TRUE(again->result);
    EXPECT_EQ(again->result->programmes.size(), 1);
}

TEST_F(EpgServiceTest, CancelPendingAnswersQueuedRequestsAndLeavesFetchesInFlight)
{
    int calls = 0;
    runTask(service.request("cached", instantFetch(&now, &calls)));
    auto a = start(service, "a", held.fetch());
    auto b = start(service, "b", held.fetch());
    // Already cached, but bypassing sends it to the queue, as a and b hold both slots.
    auto cached = start(service, "cached", held.fetch(), /*bypass*/ true);
    auto d = start(service, "d", held.fetch());
    spinFor(5);
    ASSERT_EQ(service.queuedIds(), (QStringList{"cached", "d"}));

    service.cancelPending();
    spinFor(5);
    EXPECT_TRUE(service.queuedIds().isEmpty());
    ASSERT_TRUE(cached->result && d->result);
    EXPECT_EQ(cached->result->programmes.size(), 1); // from the cache
    EXPECT_TRUE(d->result->programmes.isEmpty());   // empty, and not stored
    EXPECT_FALSE(service.cachedIds().contains("d"));
    // a is already in flight, so cancelling neither answers its request nor ends its fetch.
    EXPECT_FALSE(a->result);
    EXPECT_EQ(service.inFlight(), 2);

    held.answer("a");
    held.answer("b");
    EXPECT_TRUE(a->result && b->result);
    EXPECT_EQ(held.started, (QStringList{"a", "b"})); // the cancelled ones never ran
}

TEST_F(EpgServiceTest, ARequestAfterPreemptionDoesNotJoinTheSupersededFetch)
{
    auto old = start(service, "ch", held.fetch());
    spinFor(5);
    ASSERT_EQ(service.inFlight(), 1);

    service.cancelPending();
    // cancelPending leaves ch in flight, and a new request would join that fetch as d2 joins d in
    // the first test. After this call the next request starts one of its own.
    service.supersedeInFlight();
    auto fresh = start(service, "ch", held.fetch(), false, true);
    spinFor(5);
    EXPECT_EQ(held.started, (QStringList{"ch", "ch"}));

    // The superseded call ends aborted; the new one brings the programme.
    held.answer("ch", HeldFetches::Outcome::aborted);
    ASSERT_TRUE(old->result);
    EXPECT_TRUE(old->result->programmes.isEmpty());
    // The end of the old fetch must not answer the new request for the same id.
    EXPECT_FALSE(fresh->result);
    held.answer("ch");
    ASSERT_TRUE(fresh->result);
    EXPECT_EQ(fresh->result->programmes.size(), 1);
    EXPECT_TRUE(service.getCached("ch"));
}

TEST_F(EpgServiceTest, ClearOnAPlaylistSwitchKeepsOldFetchesOutOfTheNewCache)
{
    // Unlike the preemption case, this fetch is not aborted later but brings a real listing, so
    // only the clear in between can keep it out of the cache.
    auto old = start(service, "ch", held.fetch());
    spinFor(5);
    ASSERT_EQ(service.inFlight(), 1);

    // The new playlist reuses the stream id: it gets a fetch of its own.
    service.clear();
    auto fresh = start(service, "ch", held.fetch(), false, true);
    spinFor(5);
    EXPECT_EQ(held.started, (QStringList{"ch", "ch"}));

    // The old playlist's guide arrives after all: nobody of the new playlist
    // sees it, and it is not cached.
    held.answer("ch");
    ASSERT_TRUE(old->result);
    EXPECT_FALSE(fresh->result);
    EXPECT_FALSE(service.getCached("ch"));
    held.answer("ch");
    ASSERT_TRUE(fresh->result);
    EXPECT_EQ(fresh->result->programmes.size(), 1);
    EXPECT_TRUE(service.getCached("ch"));
}

namespace {
class CountingEpgCalls : public EpgCalls {
public:
    int resets = 0;
    QCoro::Task<JsonDoc> getShortEpg(QString, std::shared_ptr<HttpCancelToken>) override { co_return JsonDoc(); }
    QCoro::Task<JsonDoc> getSimpleDataTable(QString, std::shared_ptr<HttpCancelToken>) override { co_return JsonDoc(); }
    void resetEpgClient() override { ++resets; }
};
} // namespace

TEST(EpgCatalogueClear, ClearingTheCatalogueResetsTheGuideClient)
{
    // So the old playlist's guide calls in flight end as aborted.
    AppController controller{AppControllerDeps{}};
    // The test keeps a share of its own, so that it can read the counter after handing the object
    // to the controller.
    auto calls = std::make_shared<CountingEpgCalls>();
    controller.setEpgCalls(calls);
    controller.clearCatalogue();
    EXPECT_EQ(calls->resets, 1);
}

TEST_F(EpgServiceTest, EmptyIdClearAndWarm)
{
    int calls = 0;
    // An empty id is answered with an empty listing and never reaches the fetch.
    const EpgListing none = runTask(service.request(QString(), instantFetch(&now, &calls)));
    EXPECT_TRUE(none.programmes.isEmpty());
    EXPECT_EQ(calls, 0);

    runTask(service.request("fresh", instantFetch(&now, &calls)));
    runTask(service.request("old", instantFetch(&now, &calls)));
    // Half an hour on, so that the programme of "later" runs until 11:30 and the two before it end
    // at 11:00.
    now = t0.addSecs(30 * 60);
    runTask(service.request("later", instantFetch(&now, &calls)));
    now = t0.addSecs(3600); // "fresh" and "old" have ended, "later" runs on
    // Counted anew for warmIds: "old" has gone stale and "new" is unknown, which makes two
    // fetches, while "later" is still fresh and needs none.
    calls = 0;
    runTask(service.warmIds({"later", "old", "new"}, instantFetch(&now, &calls)));
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(service.getCached("old") && service.getCached("new") && service.getCached("later"));

    service.clear();
    EXPECT_TRUE(service.cachedIds().isEmpty());
}

#include "epg_service_test.moc"
