// The guide calls against the fake backend: their queries, the generation
// check, the 8 s limit (shortened here), the short/full rule, and the
// controller's warm-up, pre-emption and now/next on top of them.

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/epg_api.h"
#include "services/epg_calls.h"
#include "services/epg_parsing.h"
#include "tests/support/fake_provider.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

const QString kApiPath = QStringLiteral("/player_api.php");
// The space here and the plus sign in the password both need escaping in a query, where a bare
// plus may be read as a space.
const QString kUser = QStringLiteral("guide user");
const QString kPassword = QStringLiteral("pw+1");

// A reply of `count` half-hour programmes, the first one on air now.
QByteArray shortReply(int count, const QString &prefix = QStringLiteral("P"))
{
    // One base for the whole run: replies built a second apart must still
    // describe the same programmes, or merging them finds no duplicates.
    static const qint64 start = QDateTime::currentSecsSinceEpoch() - 600;
    QByteArray out = "{\"epg_listings\":[";
    // Programme i runs from start + i * 1800 to start + (i + 1) * 1800 seconds. As start lies ten
    // minutes before the first use, programme 0 has about 20 minutes left, and a three-programme
    // reply ends about 80 minutes ahead.
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        // Each arg() fills the lowest marker left, so the prefix and the index join into one
        // title: "S5-" and 0 give "S5-0". The timestamps are sent as strings of whole seconds.
        out += QStringLiteral(R"({"title":"%1%2","start_timestamp":"%3","stop_timestamp":"%4"})")
                   .arg(prefix)
                   .arg(i)
                   .arg(start + i * 1800)
                   .arg(start + (i + 1) * 1800)
                   .toUtf8();
    }
    return out + "]}";
}

QStringList titlesOf(const EpgListing &l)
{
    QStringList t;
    for (const EpgProgramme &p : l.programmes)
        t << p.title;
    return t;
}

// Turns a failure into a value, so that runTask can wait for a task that throws. The result is the
// exception's text, or an empty string when the task completed.
template <typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return QString();
}

StreamItem liveItem(const QString &id)
{
    StreamItem item;
    item.id = id;
    item.name = QStringLiteral("Channel ") + id;
    // Guide loading depends on this type: the last test changes it to "movie" and expects no
    // request.
    item.type = QStringLiteral("live");
    return item;
}

// Runs the real guide calls over the real API client against a scripted provider. The short guide
// handler looks at held and sizes on each request, so a test can change them midway and affect
// only later requests. Replies already left hanging stay that way.
class EpgCallsTest : public ::testing::Test {
protected:
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend server;
    std::unique_ptr<FakeProvider> provider;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ApiEpgCalls> calls;
    QSet<QString> held;      // stream ids whose short EPG never answers
    QHash<QString, int> sizes; // programmes per stream id (default 3)

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        // The settings need the server's base URL, so the server must be listening first.
        settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) { s.providerApiPath = kApiPath; });
        provider = std::make_unique<FakeProvider>(server, kApiPath);
        provider->setAccount(kUser, kPassword);
        provider->setActionHandler(QStringLiteral("get_short_epg"), [this](const FakeRequest &r) {
            const QString id = r.queryValue(QStringLiteral("stream_id"));
            if (held.contains(id))
                return FakeReply::hang();
            return FakeReply::json(shortReply(sizes.value(id, 3), QStringLiteral("S") + id + QLatin1Char('-')));
        });
        api = std::make_shared<ApiClient>();
        calls = std::make_shared<ApiEpgCalls>(api, [] { return ProviderCredentials{kUser, kPassword}; });
    }
    void TearDown() override
    {
        // Tests may leave held requests open, so the client is closed while the server still
        // exists.
        api->close();
    }
    // Counts the short guide requests in the provider's log, so tests compare it with an earlier
    // reading or start from an empty log.
    int shortEpgRequests() const
    {
        int n = 0;
        for (const QString &a : provider->actions())
            n += a == QLatin1String("get_short_epg") ? 1 : 0;
        return n;
    }
};

} // namespace

TEST_F(EpgCallsTest, CallsSendTheActionQueryAndOneAcceptHeader)
{
    // The order is password, stream id, user. All three are strings, so a swapped pair would still
    // compile.
    const JsonDoc reply = runTask(api->getShortEpg(kPassword, QStringLiteral("42"), kUser));
    EXPECT_TRUE(reply.root().isObject());
    EXPECT_EQ(extractEpgEntries(reply.root()).size(), 3);
    ASSERT_EQ(server.requestCount(), 1);
    const FakeRequest request = server.requests().first();
    EXPECT_EQ(request.queryValue(QStringLiteral("stream_id")), QStringLiteral("42"));
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("10"));
    // Counting the headers catches a second Accept header, which looking up one value could miss.
    // Header names are compared without regard to case, as HTTP requires.
    int accepts = 0;
    for (const auto &[name, value] : request.headers) {
        if (name.compare("Accept", Qt::CaseInsensitive) == 0) {
            ++accepts;
            EXPECT_EQ(value, QByteArrayLiteral("application/json"));
        }
    }
    EXPECT_EQ(accepts, 1);

    provider->setActionReply(QStringLiteral("get_simple_data_table"), FakeReply::json("[1,2,3]"));
    const JsonDoc list = runTask(api->getSimpleDataTable(kPassword, QStringLiteral("42"), kUser));
    // An array is valid JSON but not the expected object, so the call gives an empty object
    // instead of failing. The HTML reply further down is not JSON at all and does fail.
    EXPECT_TRUE(list.root().isObject());
    EXPECT_EQ(list.root().size(), 0u);
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join(", ").toStdString();

    // A reply that is not JSON fails as itself, not as EpgAborted.
    provider->setActionReply(QStringLiteral("get_simple_data_table"),
                             FakeReply::text("<html>busy</html>", "text/html"));
    const QString failure = runTask(failureOf(api->getSimpleDataTable(kPassword, QStringLiteral("42"), kUser)));
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_NE(failure, QStringLiteral("EpgAborted"));
}

TEST_F(EpgCallsTest, ACallInFlightWhenTheClientIsReplacedEndsAborted)
{
    held.insert(QStringLiteral("7"));
    // This text differs from both an empty string, meaning completed, and a failure's message, so
    // a task that never ended is recognisable.
    QString failure = QStringLiteral("<running>");
    // The coroutine starts at once and goes on after its task object is dropped. The client and
    // the result pointer are parameters because those are copied into the coroutine's frame;
    // captures would die with the temporary lambda at the end of this statement. The string must
    // outlive the coroutine.
    [](std::shared_ptr<ApiClient> api, QString *out) -> QCoro::Task<void> {
        *out = co_await failureOf(api->getShortEpg(kPassword, QStringLiteral("7"), kUser));
    }(api, &failure);
    // The request must have reached the server before the reset, or the test would not cover a
    // call in flight.
    ASSERT_TRUE(server.waitForRequests(1));
    api->resetEpgClient();
    // The abort reaches the waiting coroutine through the event loop, so the loop has to run
    // before the check.
    spinFor(50);
    EXPECT_EQ(failure, QStringLiteral("EpgAborted"));
    EXPECT_EQ(api->epgGeneration(), 1u);

    // The new client works.
    held.clear();
    EXPECT_EQ(runTask(api->getShortEpg(kPassword, QStringLiteral("7"), kUser)).root().isObject(), true);
}

TEST_F(EpgCallsTest, ASlowShortCallGivesAnEmptyListingUnlessAStreamOpened)
{
    held.insert(QStringLiteral("7"));
    QElapsedTimer t;
    t.start();
    // The provider never answers stream 7, so the 300 ms limit ends the wait. A time-out counts as
    // an empty listing and does not throw.
    const EpgListing timedOut = runTask(fetchShortEpgListing(calls, QStringLiteral("7"), 300));
    EXPECT_TRUE(timedOut.programmes.isEmpty());
    EXPECT_GE(t.elapsed(), 250); // coarse timers may fire a little early

    // The same held call now gets a 2000 ms limit, while the test spins for only about 150 ms. The
    // time-out therefore cannot end it, and the failure must come from the reset.
    QString failure = QStringLiteral("<running>");
    [](std::shared_ptr<ApiEpgCalls> calls, QString *out) -> QCoro::Task<void> {
        *out = co_await failureOf(fetchShortEpgListing(calls, QStringLiteral("7"), 2000));
    }(calls, &failure);
    spinFor(100);
    calls->resetEpgClient();
    spinFor(50);
    EXPECT_EQ(failure, QStringLiteral("EpgAborted"));
}

TEST_F(EpgCallsTest, ATimedOutCallStopsItsDownload)
{
    // Both calls answer with a head and then a body that never comes (as a
    // body trickling in would): the time-out must end the request itself,
    // not only stop waiting for it.
    for (const char *action : {"get_short_epg", "get_simple_data_table"})
        provider->setActionReply(QString::fromLatin1(action), FakeReply::headThenHang(200, 50 << 20));
    struct Case {
        const char *name;
        std::function<QCoro::Task<EpgListing>()> fetch;
        // The full fetch makes two requests: its short call times out with no programmes, which is
        // fewer than six, so it goes on to the table, and that times out too.
        int requests;
    } cases[] = {
        {"short", [this] { return fetchShortEpgListing(calls, QStringLiteral("7"), 300); }, 1},
        {"full", [this] { return fetchFullEpgListing(calls, QStringLiteral("8"), 300); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server's counters run on across cases, so each case measures the difference from its
        // own start.
        const int closedBefore = server.closedByClientCount();
        const int requestsBefore = server.requestCount();
        const EpgListing listing = runTask(c.fetch());
        EXPECT_TRUE(listing.programmes.isEmpty());
        EXPECT_EQ(server.requestCount() - requestsBefore, c.requests);
        // The client closes the connection of each abandoned call at once.
        for (int waited = 0; waited < 1000 && server.closedByClientCount() - closedBefore < c.requests; waited += 10)
            spinFor(10);
        // The polling gives up after about a second, so a connection left open fails here instead
        // of hanging the test.
        EXPECT_EQ(server.closedByClientCount() - closedBefore, c.requests);
    }
}

TEST_F(EpgCallsTest, TheFullTableIsFetchedOnlyForShortListingsOfFewerThanSix)
{
    provider->setActionHandler(QStringLiteral("get_simple_data_table"), [](const FakeRequest &) {
        // The table repeats the short listing's programmes and adds later ones.
        return FakeReply::json(shortReply(8, QStringLiteral("S5-")));
    });
    // Five is the largest short listing that still needs the table, and six is the smallest that
    // does not.
    sizes[QStringLiteral("5")] = 5;
    sizes[QStringLiteral("6")] = 6;

    // The short listing holds S5-0 to S5-4 and the table S5-0 to S5-7. The five shared programmes
    // have equal times and titles, so the merge gives 8 and not 13.
    const EpgListing five = runTask(fetchFullEpgListing(calls, QStringLiteral("5")));
    EXPECT_EQ(titlesOf(five).size(), 8); // merged, duplicates dropped
    EXPECT_EQ(titlesOf(five).first(), QStringLiteral("S5-0"));
    EXPECT_TRUE(provider->actions().contains(QStringLiteral("get_simple_data_table")));

    // The first fetch did ask for the table, so its log entries must go before the check that the
    // second did not.
    provider->clearLog();
    const EpgListing six = runTask(fetchFullEpgListing(calls, QStringLiteral("6")));
    EXPECT_EQ(six.programmes.size(), 6);
    EXPECT_FALSE(provider->actions().contains(QStringLiteral("get_simple_data_table")));

    // A failing table keeps the short listing.
    provider->setActionReply(QStringLiteral("get_simple_data_table"), FakeReply::garbage());
    const EpgListing kept = runTask(fetchFullEpgListing(calls, QStringLiteral("5")));
    EXPECT_EQ(kept.programmes.size(), 5);
}

TEST(EpgWarmWindow, PicksTheCentreThenTwoEitherSide)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString::number(i);
    // The centre comes first, then up to two ids before it and two after it, in list order: centre
    // 5 gives 5, 3, 4, 6, 7. At an edge the window shrinks and is not filled from the other side.
    // In the last case the centre id is empty and is skipped, leaving "a" once and then "b".
    struct Case {
        QStringList ids;
        int centre;
        QStringList window;
    } cases[] = {
        {ten, 0, {"0", "1", "2"}},
        {ten, 5, {"5", "3", "4", "6", "7"}},
        {ten, 9, {"9", "7", "8"}},
        {ten, 42, {"9", "7", "8"}}, // clamped
        {ten, -3, {"0", "1", "2"}},
        {{}, 0, {}},
        {{"a", "", "a", "b"}, 1, {"a", "b"}}, // no empty ids, no duplicates
    };
    for (const Case &c : cases)
        EXPECT_EQ(pickWarmWindow(c.ids, c.centre), c.window) << c.centre;
}

TEST_F(EpgCallsTest, PreemptionLetsTheOpenedChannelShowItsProgrammes)
{
    AppController controller{AppControllerDeps{}};
    controller.guide()->setEpgCalls(calls);

    // The warm-up around channel 2 asks for 5 channels, two at a time.
    QList<StreamItem> items;
    for (int i = 0; i < 6; ++i)
        items << liveItem(QString::number(i));
    // These five ids are the whole window around channel 2. With none of them answering, the queue
    // stays at two calls in flight and three waiting while the test looks at it.
    held = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    controller.warmEpg(items, 2);
    EXPECT_TRUE(controller.guide()->warmPending());
    ASSERT_TRUE(server.waitForRequests(2));
    // Leaves time for a third request to show up, which the limit of two at a time must prevent.
    spinFor(200);
    EXPECT_EQ(shortEpgRequests(), 2);
    EXPECT_EQ(controller.epg()->inFlight(), 2);
    EXPECT_EQ(controller.epg()->queuedIds().size(), 3);

    // A stream opens on channel 2, whose fetch is in flight.
    controller.presentItem(items.at(2));
    controller.guide()->preemptBackgroundEpg();
    // Pre-emption drops the three waiting ids, so the warm-up cannot compete with the stream that
    // is opening.
    EXPECT_TRUE(controller.epg()->queuedIds().isEmpty());
    QStringList epgLines;
    for (const LogEntry &e : AppLog::instance().entries()) {
        if (e.tag == QLatin1String("epg"))
            epgLines << e.message;
    }
    EXPECT_TRUE(epgLines.contains(QStringLiteral("warm 5 visible ids (around=2)"))) << epgLines.join('|').toStdString();
    EXPECT_EQ(epgLines.last(), QStringLiteral("preempted background EPG for stream open"));
    // Only new requests are answered from here on; the two sent earlier still hang.
    held.clear();
    // This load has to send a request of its own. If it joined the earlier fetch for channel 2, it
    // would wait for a reply that never comes.
    runTask(controller.loadEpgForChannel(items.at(2)));
    // Programme 0 began before the test and is still on air, so it is the current title and
    // programme 1 is the next.
    EXPECT_EQ(controller.nowTitle(), QStringLiteral("S2-0"));
    EXPECT_EQ(controller.nextTitle(), QStringLiteral("S2-1"));
    ASSERT_TRUE(controller.currentEpg());
    EXPECT_EQ(controller.currentEpg()->programmes.size(), 3);
    // Gives a late result from a superseded fetch the chance to reach the cache before the check.
    spinFor(50);
    // The superseded fetches stored nothing.
    EXPECT_EQ(controller.epg()->cachedIds(), QStringList{"2"});
    // This controller is local to the test, so the fixture's TearDown does not dispose it.
    controller.dispose();
}

TEST_F(EpgCallsTest, LoadAppliesOnlyToTheCurrentItemAndRefreshReloadsAStaleListing)
{
    // The service's clock reads this variable by reference, so the test can move time forward
    // without waiting. It is declared before the controller so that it outlives the service held
    // there.
    QDateTime now = QDateTime::currentDateTime();
    AppController controller{AppControllerDeps{}};
    controller.guide()->setEpgService(std::make_shared<EpgService>([&now] { return now; }));
    controller.guide()->setEpgCalls(calls);

    controller.presentItem(liveItem(QStringLiteral("1")));
    // Channel 1 is the current item, so the listing of channel 2 may fill the cache but must not
    // change the titles shown.
    runTask(controller.loadEpgForChannel(liveItem(QStringLiteral("2"))));
    EXPECT_TRUE(controller.nowTitle().isEmpty()); // cached, not applied
    EXPECT_TRUE(controller.epg()->getCached(QStringLiteral("2")));

    runTask(controller.loadEpgForChannel(liveItem(QStringLiteral("1"))));
    EXPECT_EQ(controller.nowTitle(), QStringLiteral("S1-0"));

    // An hour and a half on, the last of the three programmes has ended: the
    // tick reloads instead of applying.
    sizes[QStringLiteral("1")] = 4;
    // The cached three programmes end about 80 minutes ahead, so 90 minutes on none is left. A
    // fourth runs until about 110 minutes, so a reload finds one on air, and the count of 4 tells
    // it from the cached listing.
    now = now.addSecs(90 * 60);
    const int before = shortEpgRequests();
    controller.refreshNowNext();
    // The refresh is not awaited, so the event loop runs here to let its request and reply
    // complete.
    spinFor(300);
    EXPECT_EQ(shortEpgRequests(), before + 1);
    ASSERT_TRUE(controller.currentEpg());
    EXPECT_EQ(controller.currentEpg()->programmes.size(), 4);

    // A non-live item never asks.
    StreamItem movie = liveItem(QStringLiteral("9"));
    // Channel 9 has not been loaded before, so the cache cannot explain a missing request; only
    // the type can.
    movie.type = QStringLiteral("movie");
    runTask(controller.loadEpgForChannel(movie));
    EXPECT_EQ(shortEpgRequests(), before + 1);
    controller.dispose();
}
