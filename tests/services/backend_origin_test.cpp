// Backend origins: the start-up selection and its probes, the base URL, URL
// rewriting, and the failover client against fake origins told apart by host.

#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/prefs_store.h"
#include "services/failover_http_client.h"
#include "services/logging_http_client.h"
#include "services/origin_manager.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace backend_test;

namespace {

// Up to three fake origins on 127.0.0.1, 127.0.0.2 and 127.0.0.3, configured
// as origins 1, 13 and 14, with a fresh preferences store.
class OriginsTest : public ::testing::Test {
protected:
    // Each server has its own address and not just its own port, because failover compares hosts
    // without ports. The third one listens but is left out of the settings, so tests can treat it
    // as a foreign host.
    void SetUp() override
    {
        ASSERT_TRUE(one.listen(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(two.listen(QStringLiteral("127.0.0.2")));
        ASSERT_TRUE(three.listen(QStringLiteral("127.0.0.3")));
        configure({one.baseUrl(), two.baseUrl(), QString()});
    }

    // value() gives an empty string past the end of the list, so a short list leaves the later
    // origins unconfigured: configure({a}) sets up origin 1 alone, and configure({}) none.
    void configure(const QStringList &urls, const QString &probePath = QStringLiteral("/health"))
    {
        settings.change([&](BuildSettings &s) {
            s.defaultBackendUrl = urls.value(0);
            s.secondOriginUrl = urls.value(1);
            s.thirdOriginUrl = urls.value(2);
            s.originProbePath = probePath;
        });
    }

    // Reads the stored choice straight from the preferences; nullopt means that no origin has been
    // stored.
    std::optional<qint64> storedId() { return prefs.store().getInt(OriginManager::storedOriginKey); }

    // Declared ahead of the servers, so the settings and preferences exist before the servers do
    // and are put back after those are gone.
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend one, two, three;
};

// Sets no headers and no cancel token; tests that need them add them to the returned request.
HttpRequest requestTo(const QString &url, const QByteArray &method = "GET", const QByteArray &body = {})
{
    HttpRequest r;
    r.method = method;
    r.url = QUrl(url);
    r.body = body;
    return r;
}

} // namespace

TEST_F(OriginsTest, OriginsAndHostsFollowTheBuildSettings)
{
    // The empty second URL leaves a gap without shifting the ids: the third origin keeps 14 and
    // does not become 13. The URL is kept as written, upper case and slash included.
    configure({QStringLiteral("http://A.example:81/"), QString(), QStringLiteral("https://c.example")});
    const QList<BackendOrigin> origins = OriginManager::instance().origins();
    EXPECT_EQ(origins, (QList<BackendOrigin>{{1, QStringLiteral("http://A.example:81/")},
                                             {14, QStringLiteral("https://c.example")}}));
    // Hosts come out in lower case and without the port, the form in which QUrl reports the host
    // of a request.
    EXPECT_EQ(OriginManager::instance().configuredHosts(),
              (QSet<QString>{QStringLiteral("a.example"), QStringLiteral("c.example")}));
}

TEST_F(OriginsTest, StoredHealthyOriginIsChosenWithoutProbingTheOthers)
{
    two.route("HEAD", QStringLiteral("/health"), FakeReply::empty(204));
    // Origin 13 comes second in the list, so choosing it shows that the stored id goes ahead of
    // the configured order.
    prefs.store().setInt(OriginManager::storedOriginKey, 13);

    runTask(OriginManager::instance().selectAtStartup());

    EXPECT_EQ(OriginManager::instance().current(), two.baseUrl());
    EXPECT_EQ(storedId(), 13);
    // A healthy stored origin ends the selection, so origin 1 must not see even a probe.
    EXPECT_EQ(one.requestCount(), 0);
    ASSERT_EQ(two.requestCount(), 1);
    EXPECT_EQ(two.requests().first().method, QByteArray("HEAD"));
    EXPECT_EQ(two.requests().first().target, QByteArray("/health"));
}

TEST_F(OriginsTest, StoredIdThatIsNoLongerConfiguredIsIgnored)
{
    // Origin 1 is down (500), origin 13 answers 404, which counts as healthy.
    one.route("HEAD", QStringLiteral("/health"), FakeReply::empty(500));
    two.route("HEAD", QStringLiteral("/health"), FakeReply::empty(404));
    // SetUp leaves the third URL empty, so 14 matches no configured origin and the probes run in
    // list order from origin 1.
    prefs.store().setInt(OriginManager::storedOriginKey, 14);

    runTask(OriginManager::instance().selectAtStartup());

    EXPECT_EQ(one.requestCount(), 1);
    EXPECT_EQ(two.requestCount(), 1);
    EXPECT_EQ(OriginManager::instance().current(), two.baseUrl());
    // The outdated 14 is overwritten by the origin that answered.
    EXPECT_EQ(storedId(), 13);
}

TEST_F(OriginsTest, WhenEveryProbeTimesOutTheFirstOriginIsUsedAndStored)
{
    one.route("HEAD", QStringLiteral("/health"), FakeReply::hang());
    two.route("HEAD", QStringLiteral("/health"), FakeReply::hang());
    // Makes origin 13 the first to be probed. It must not be probed again when the others get
    // their turn, which the time limits below would reveal.
    prefs.store().setInt(OriginManager::storedOriginKey, 13);
    configure({one.baseUrl() + QStringLiteral("/"), two.baseUrl()});

    QElapsedTimer t;
    t.start();
    runTask(OriginManager::instance().selectAtStartup());
    // Taken before the checks so that their own time is not counted.
    const qint64 elapsed = t.elapsed();

    // Two probes of 2.5 s each, one after the other.
    EXPECT_GE(elapsed, 2 * OriginManager::probeTimeoutMs - 20);
    // With 2500 ms a probe, the run has to take between 4980 and 6500 ms. Probes side by side
    // would end near 2500 ms, and a third one would reach 7500 ms.
    EXPECT_LT(elapsed, 2 * OriginManager::probeTimeoutMs + 1500);
    EXPECT_EQ(OriginManager::instance().current(), one.baseUrl()); // trailing "/" removed
    EXPECT_EQ(storedId(), 1);
}

TEST_F(OriginsTest, ProbingNeedsAProbePath)
{
    configure({one.baseUrl(), two.baseUrl()}, QString());
    // Without a path the answer is false and no request goes out, even though the server is
    // listening.
    EXPECT_FALSE(runTask(OriginManager::instance().probe(one.baseUrl())));
    EXPECT_EQ(one.requestCount(), 0);

    // With no origin configured the selection has nothing to fall back on: current() stays empty
    // and no id is stored.
    configure({}, QStringLiteral("/health"));
    runTask(OriginManager::instance().selectAtStartup());
    EXPECT_EQ(OriginManager::instance().current(), QString());
    EXPECT_FALSE(storedId().has_value());
}

TEST_F(OriginsTest, BaseUrlTrimsAndDropsOneTrailingSlash)
{
    struct Case {
        QString current;
        QString defaultUrl;
        QString base;
        QString requestBase;
    } cases[] = {
        {QString(), QStringLiteral("  http://d.example/  "), QStringLiteral("http://d.example"),
         QStringLiteral("  http://d.example/  ")},
        {QStringLiteral(" http://c.example// "), QStringLiteral("http://d.example"), QStringLiteral("http://c.example/"),
         QStringLiteral(" http://c.example// ")},
        {QStringLiteral("http://c.example"), QStringLiteral("http://d.example"), QStringLiteral("http://c.example"),
         QStringLiteral("http://c.example")},
        {QString(), QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        // Clears the current origin left by the case before, which would otherwise hide the
        // default URL.
        OriginManager::instance().resetForTesting();
        configure({c.defaultUrl});
        // An empty entry leaves the current origin unset, so both functions have to fall back on
        // the default URL.
        if (!c.current.isEmpty())
            OriginManager::instance().setCurrent(1, c.current);
        EXPECT_EQ(backendBaseUrl(), c.base) << c.current.toStdString();
        EXPECT_EQ(backendRequestBase(), c.requestBase) << c.current.toStdString();
    }
}

TEST_F(OriginsTest, SetCurrentRemovesOnlyTheLastSlash)
{
    // Origin 14 is not configured here: setCurrent takes the id and URL as given and stores the id
    // without looking it up.
    OriginManager::instance().setCurrent(14, QStringLiteral("http://x.example//"));
    EXPECT_EQ(OriginManager::instance().current(), QStringLiteral("http://x.example/"));
    EXPECT_EQ(storedId(), 14);
}

TEST_F(OriginsTest, RewriteMovesOnlyConfiguredHostsOntoTheCurrentOrigin)
{
    configure({QStringLiteral("http://a.example:8080"), QStringLiteral("https://b.example")});
    OriginManager &om = OriginManager::instance();
    const QUrl url(QStringLiteral("http://user:pw@A.example:8080/p/q?x=1#f"));
    EXPECT_EQ(om.rewriteUrl(url), url) << "no current origin yet";

    // The path of the origin itself is not used. Scheme, host and port are taken over, so 8080
    // disappears along with the user info, while path, query and fragment of the request stay. The
    // upper-case A in the request still matches the configured host.
    om.setCurrent(13, QStringLiteral("https://b.example/ignored/path"));
    EXPECT_EQ(om.rewriteUrl(url).toString(), QStringLiteral("https://b.example/p/q?x=1#f"));
    const QUrl foreign(QStringLiteral("http://elsewhere.example/p"));
    EXPECT_EQ(om.rewriteUrl(foreign), foreign);

    // The same in the other direction: the request gains port 8080 and goes from https to http.
    om.setCurrent(1, QStringLiteral("http://a.example:8080"));
    EXPECT_EQ(om.rewriteUrl(QUrl(QStringLiteral("https://b.example/z"))).toString(),
              QStringLiteral("http://a.example:8080/z"));
}

TEST_F(OriginsTest, FailOverWalksFromTheFirstOrigin)
{
    configure({QStringLiteral("http://a.example"), QStringLiteral("http://b.example"), QStringLiteral("http://c.example")});
    OriginManager &om = OriginManager::instance();
    // The current origin carries over from case to case and must not matter. The walk starts at
    // origin 1 and takes the first whose host differs from the failed one: a.example leads to 13,
    // b.example and c.example both back to 1.
    struct Case {
        const char *failed;
        const char *current;
        int id;
    } cases[] = {
        {"http://a.example/x", "http://b.example", 13},
        {"http://b.example/x", "http://a.example", 1},
        {"http://c.example/x", "http://a.example", 1},
        {"http://other.example/x", "http://a.example", 1},
    };
    for (const Case &c : cases) {
        EXPECT_TRUE(om.failOver(QUrl(QString::fromUtf8(c.failed))));
        EXPECT_EQ(om.current(), QString::fromUtf8(c.current)) << c.failed;
        EXPECT_EQ(storedId(), c.id) << c.failed;
    }
    // Origins 1 and 13 share the failed host: origin 14 is picked.
    configure({QStringLiteral("http://a.example"), QStringLiteral("http://a.example:81"), QStringLiteral("http://c.example")});
    // Port 81 does not make origin 13 a different host, so it is passed over as well.
    EXPECT_TRUE(om.failOver(QUrl(QStringLiteral("http://a.example/x"))));
    EXPECT_EQ(om.current(), QStringLiteral("http://c.example"));

    configure({QStringLiteral("http://a.example")});
    // False tells the caller that there is no other origin to send to.
    EXPECT_FALSE(om.failOver(QUrl(QStringLiteral("http://a.example/x"))));
}

TEST_F(OriginsTest, ServerErrorIsSentOnceToTheOtherOrigin)
{
    OriginManager::instance().setCurrent(1, one.baseUrl());
    // Both origins answer 503 with different bodies, so the body shows whose reply came back.
    one.route("POST", QStringLiteral("/api"), FakeReply::text("busy", "text/plain", 503));
    two.route("POST", QStringLiteral("/api"), FakeReply::text("still busy", "text/plain", 503));
    auto client = std::make_shared<FailoverHttpClient>(std::make_shared<LoggingHttpClient>());

    HttpRequest request = requestTo(one.url(QStringLiteral("/api?a=1")), "POST", "{\"k\":1}");
    request.headers = {{"Content-Type", "application/json"}, {"X-App-ID", "pro.tarvelion.tv"}};
    // The log is shared by the whole process, so the lines of this test are those after the
    // current count.
    const int logFrom = AppLog::instance().count();
    const HttpResponse response = runTask(client->send(request));

    // Each attempt is logged by the logging client underneath.
    QStringList lines;
    const QList<LogEntry> entries = AppLog::instance().entries();
    // Keeps the first three words, which are arrow, method or status, and URL, and drops whatever
    // follows them.
    for (int i = logFrom; i < entries.size(); ++i)
        lines << entries[i].message.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\u2192 POST ") + one.url(QStringLiteral("/api?a=1")),
                                  QStringLiteral("\u2190 503 ") + one.url(QStringLiteral("/api?a=1")),
                                  QStringLiteral("\u2192 POST ") + two.url(QStringLiteral("/api?a=1")),
                                  QStringLiteral("\u2190 503 ") + two.url(QStringLiteral("/api?a=1"))}));

    // The second origin's reply is the result, even though it is 503 again.
    EXPECT_EQ(response.status(), 503);
    EXPECT_EQ(runTask(response.readBody()), QByteArray("still busy"));
    ASSERT_EQ(one.requestCount(), 1);
    ASSERT_EQ(two.requestCount(), 1);
    const FakeRequest first = one.requests().first();
    const FakeRequest second = two.requests().first();
    EXPECT_EQ(second.method, first.method);
    // The query has to survive the move to the other origin, as do the method, body and headers
    // checked around it.
    EXPECT_EQ(second.target, QByteArray("/api?a=1"));
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(second.header("X-App-ID"), QByteArray("pro.tarvelion.tv"));
    EXPECT_EQ(second.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(OriginManager::instance().current(), two.baseUrl());
    EXPECT_EQ(storedId(), 13);
}

TEST_F(OriginsTest, ServerErrorWithOneOriginOrClientErrorIsReturnedAsItIs)
{
    one.route("GET", QStringLiteral("/api"), FakeReply::text("down", "text/plain", 503));
    one.route("GET", QStringLiteral("/gone"), FakeReply::empty(404));
    auto client = std::make_shared<FailoverHttpClient>();

    // 4xx never fails over.
    EXPECT_EQ(runTask(client->send(requestTo(one.url(QStringLiteral("/gone"))))).status(), 404);
    // Origin 13 is configured at this point, so its zero count comes from the status and not from
    // a lack of choice.
    EXPECT_EQ(two.requestCount(), 0);

    // Leaves origin 1 with no alternative. Its 503 then has to come back with the body still
    // readable.
    configure({one.baseUrl()});
    const HttpResponse response = runTask(client->send(requestTo(one.url(QStringLiteral("/api")))));
    EXPECT_EQ(response.status(), 503);
    EXPECT_EQ(runTask(response.readBody()), QByteArray("down"));
    EXPECT_EQ(two.requestCount(), 0);
}

TEST_F(OriginsTest, EachOriginFailureKindFailsOver)
{
    struct Case {
        const char *name;
        FakeReply reply;
    } cases[] = {
        {"dropped connection", FakeReply::drop()},
        {"garbage reply", FakeReply::garbage()},
        {"stalled server", FakeReply::hang()},
    };
    for (const Case &c : cases) {
        // The case before moved the current origin to 13, and without this the request would be
        // rewritten to origin 2 straight away.
        OriginManager::instance().setCurrent(1, one.baseUrl());
        one.clearRoutes();
        one.clearRequests();
        two.clearRequests();
        one.route("GET", QStringLiteral("/api"), c.reply);
        two.route("GET", QStringLiteral("/api"), FakeReply::json("{\"from\":2}"));
        auto client = std::make_shared<FailoverHttpClient>(std::make_shared<LoggingHttpClient>(300));

        const HttpResponse response = runTask(client->send(requestTo(one.url(QStringLiteral("/api")))));
        EXPECT_EQ(runTask(response.readBody()), QByteArray("{\"from\":2}")) << c.name;
        // A lower bound, so a repeat by the network layer on a broken connection does no harm.
        // Origin 2 must see exactly one request.
        EXPECT_GE(one.requestCount(), 1) << c.name;
        EXPECT_EQ(two.requestCount(), 1) << c.name;
        EXPECT_EQ(storedId(), 13) << c.name;
    }

    // A refused connection on origin 1.
    const quint16 port = one.port();
    // The port is read beforehand, because afterwards nothing listens on it and connecting to it
    // is refused.
    one.close();
    configure({QStringLiteral("http://127.0.0.1:%1").arg(port), two.baseUrl()});
    OriginManager::instance().setCurrent(1, QStringLiteral("http://127.0.0.1:%1").arg(port));
    two.clearRequests();
    auto client = std::make_shared<FailoverHttpClient>(std::make_shared<LoggingHttpClient>());
    const HttpResponse response =
        runTask(client->send(requestTo(QStringLiteral("http://127.0.0.1:%1/api").arg(port))));
    EXPECT_EQ(response.status(), 200);
    EXPECT_EQ(two.requestCount(), 1);
}

TEST_F(OriginsTest, OurOwnCancellationsNeverFailOver)
{
    OriginManager::instance().setCurrent(1, one.baseUrl());
    one.route("GET", QStringLiteral("/api"), FakeReply::hang());
    // Origin 2 would answer at once, so a wrong failover would turn the expected failure into a
    // success and raise its request count.
    two.route("GET", QStringLiteral("/api"), FakeReply::json("{}"));

    // A deadline of the caller.
    auto client = std::make_shared<FailoverHttpClient>(std::make_shared<LoggingHttpClient>());
    HttpRequest late = requestTo(one.url(QStringLiteral("/api")));
    // Origin 1 never replies, so the deadline is what ends this request.
    late.cancel = HttpCancelToken::withDeadline(200);
    EXPECT_EQ(failureOf(client, late), HttpFailureKind::cancelled);

    // A client closed while its request was in flight (a superseded client).
    // On a busy machine the cancelled request may never have reached the
    // server, so wait for this one by the count it adds.
    const int before = one.requestCount();
    auto task = client->send(requestTo(one.url(QStringLiteral("/api"))));
    // Makes sure the request has reached the server, so that close() meets it in flight and not
    // before it was sent.
    ASSERT_TRUE(one.waitForRequests(before + 1));
    client->close();
    EXPECT_EQ(failureKind(std::move(task)), HttpFailureKind::cancelled);
    // A request on the closed client.
    EXPECT_EQ(failureOf(client, requestTo(one.url(QStringLiteral("/api")))), HttpFailureKind::cancelled);

    // Checked once after all three cancellations: none of them may have reached origin 2 or
    // changed the stored origin.
    EXPECT_EQ(two.requestCount(), 0);
    EXPECT_EQ(OriginManager::instance().current(), one.baseUrl());
    EXPECT_EQ(storedId(), 1);
}

TEST_F(OriginsTest, OtherFailuresAndSecondAttemptFailuresReachTheCaller)
{
    OriginManager::instance().setCurrent(1, one.baseUrl());
    auto client = std::make_shared<FailoverHttpClient>();

    // A malformed URL: rethrown at once, no failover.
    EXPECT_EQ(failureOf(client, requestTo(QStringLiteral("http://"))), HttpFailureKind::other);
    // The stored id shows that no failover took place, since moving to another origin would have
    // stored 13.
    EXPECT_EQ(storedId(), 1);

    // Both origins fail: one resend, then the second failure reaches the caller.
    one.route("GET", QStringLiteral("/api"), FakeReply::drop());
    // The two origins fail in different ways. The redirect loop ends as a client failure, so that
    // kind in the result shows that the second failure is reported and not the dropped connection.
    two.route("GET", QStringLiteral("/api"), FakeReply::redirect("/api/loop"));
    two.route("GET", QStringLiteral("/api/loop"), FakeReply::redirect("/api"));
    EXPECT_EQ(failureOf(client, requestTo(one.url(QStringLiteral("/api")))), HttpFailureKind::client);
    EXPECT_EQ(OriginManager::instance().current(), two.baseUrl());
    // Says that the resend happens once and does not wander to a host outside the settings.
    EXPECT_EQ(three.requestCount(), 0);

    // A host that is not an origin is never moved.
    three.route("GET", QStringLiteral("/elsewhere"), FakeReply::json("{}"));
    // The current origin is now 2, so a request that was rewritten would arrive there and not find
    // this route.
    EXPECT_EQ(runTask(client->send(requestTo(three.url(QStringLiteral("/elsewhere"))))).status(), 200);
    EXPECT_EQ(three.requestCount(), 1);
}
