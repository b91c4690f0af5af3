// The HTTP layer against the scripted fake backend: the platform client's
// replies and failure kinds, redirects, URL encoding and charset decoding,
// and the logging client's lines.

#include "core/app_log.h"
#include "core/build_settings.h"
#include "core/json.h"
#include "services/http_client.h"
#include "services/logging_http_client.h"
#include "services/remote_theme_client.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace backend_test;

namespace {

// Method, headers and body keep their defaults. Parsing never fails here: bad text gives an
// invalid QUrl, and the failure shows only when the request is sent.
HttpRequest getRequest(const QString &url)
{
    HttpRequest r;
    r.url = QUrl(url);
    return r;
}

// A port on 127.0.0.1 on which nothing listens.
quint16 closedPort()
{
    FakeBackend probe;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(probe.listen(QStringLiteral("127.0.0.1")));
    // The port is read while the probe is still listening; closing it afterwards frees the port,
    // so a connection to it is refused.
    const quint16 port = probe.port();
    probe.close();
    return port;
}

// The log is shared by the whole process, so callers note its count before a request and pass it
// as "from" to see only the lines added since.
QStringList logLines(int from)
{
    QStringList out;
    const QList<LogEntry> entries = AppLog::instance().entries();
    // The arg() call with three texts fills its places in one pass, so a "%2" inside a logged URL
    // is not taken for a place to fill.
    for (int i = from; i < entries.size(); ++i)
        out << QStringLiteral("%1|%2|%3").arg(diagLevelName(entries[i].level), entries[i].tag, entries[i].message);
    return out;
}

} // namespace

TEST(BackendHttp, SendsHeadersInOrderAndCaseAndReadsTheReply)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.3")));
    // The handler puts the received body into its reply, so a single exchange checks both
    // directions. Status 201 shows that the real status is handed on, not a fixed 200.
    server.route("POST", QStringLiteral("/echo"), [](const FakeRequest &req) {
        return FakeReply::json("{\"got\":\"" + req.body + "\"}", 201).withHeader("X-Extra", "yes");
    });

    auto client = std::make_shared<PlatformHttpClient>();
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(server.url(QStringLiteral("/echo")));
    request.headers = {{"X-Package-Name", "pro.tarvelion"}, {"x-server-id", "vopa"}, {"Content-Type", "application/json"}};
    request.body = "abc";
    const HttpResponse response = runTask(client->send(request));

    EXPECT_EQ(response.status(), 201);
    // Header lookup ignores case: "x-extra" finds "X-Extra", and "CONTENT-TYPE" finds
    // "Content-Type".
    EXPECT_EQ(response.header("x-extra"), QByteArray("yes"));
    EXPECT_EQ(response.header("CONTENT-TYPE"), QByteArray("application/json"));
    // send() ends with the reply's head; the body is a second step with a task of its own.
    EXPECT_EQ(runTask(response.readBody()), QByteArray("{\"got\":\"abc\"}"));

    ASSERT_EQ(server.requestCount(), 1);
    const FakeRequest seen = server.requests().first();
    EXPECT_EQ(seen.method, QByteArray("POST"));
    EXPECT_EQ(seen.body, QByteArray("abc"));
    QList<QByteArray> ours;
    // The platform adds headers of its own, so only ours are kept, in the order of arrival. The
    // exact comparison of names lets one with changed letters drop out and fail the check.
    for (const auto &h : seen.headers) {
        if (h.first == "X-Package-Name" || h.first == "x-server-id" || h.first == "Content-Type")
            ours << h.first + ": " + h.second;
    }
    EXPECT_EQ(ours, (QList<QByteArray>{"X-Package-Name: pro.tarvelion", "x-server-id: vopa", "Content-Type: application/json"}));
}

// A body is handed over with the spare bytes the JSON reader reads past the
// end of a text, so a large reply is read where it lies, not copied first:
// with its length announced and sent chunked alike.
TEST(BackendHttp, BodiesCarrySpareBytesForTheJsonReader)
{
    // Larger than the client's read-ahead, so the chunked body comes in
    // several pieces.
    QByteArray list = "[";
    // This makes about 5.1 million bytes: 250000 entries of 14 fixed bytes each, plus the commas
    // and up to six digits.
    for (int i = 0; i < 250000; ++i)
        list += (i ? ",{\"stream_id\":" : "{\"stream_id\":") + QByteArray::number(i) + "}";
    list += "]";
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    // Both handlers hold the list by value; QByteArray shares its data, so the captures do not
    // copy the text.
    server.route("GET", QStringLiteral("/whole"), [list](const FakeRequest &) { return FakeReply::json(list); });
    server.route("GET", QStringLiteral("/chunked"), [list](const FakeRequest &) { return FakeReply::chunkedJson(list); });
    auto client = std::make_shared<PlatformHttpClient>();
    for (const char *path : {"/whole", "/chunked"}) {
        const HttpResponse response =
            runTask(client->get(QUrl(server.url(QString::fromLatin1(path))), {}, ReplyLimit::large));
        const QByteArray body = runTask(response.readBody());
        // Equality also shows that the spare bytes are not counted in the size; they lie beyond
        // the end of the text.
        EXPECT_EQ(body, list) << path;
        // The room between size and capacity is what the reader may touch past the text. The cast
        // gives both sides the same signed type.
        EXPECT_GE(body.capacity() - body.size(), qsizetype(kJsonReadPadding)) << path;
    }
}

// A long reply is read into a buffer of the length it announces; one that
// ends before that length fails instead of handing over what did arrive.
TEST(BackendHttp, ALongReplyCutShortFails)
{
    const QByteArray body(5 << 20, 'x');
    // The announced length is 1000 more than what is sent: 5 << 20 is 5242880 bytes, and the head
    // promises 5243880.
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size() + 1000) + "\r\n\r\n";
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    // The bytes go out exactly as given, so the head can announce a length that the body does not
    // keep.
    server.route("GET", QStringLiteral("/cut"), FakeReply::garbage(head + body));
    auto client = std::make_shared<PlatformHttpClient>();
    const HttpResponse response =
        runTask(client->get(QUrl(server.url(QStringLiteral("/cut"))), {}, ReplyLimit::large));
    // The head is in order, so the request itself succeeds with 200; the missing bytes are noticed
    // only when the body is read.
    EXPECT_EQ(response.status(), 200);
    const std::optional<HttpFailureKind> kind = failureKind(response.readBody());
    // Checked with ASSERT because *kind is read next, and reading an empty optional is undefined.
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, HttpFailureKind::socket);
}

// Header names keep their letters only over HTTP/1.1 (HTTP/2 lower-cases
// them), so HTTPS calls never negotiate HTTP/2.
TEST(BackendHttp, RequestsStayOnHttp11)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://backend.example/api"));
    request.headers = {{"X-Package-Name", "pro.tarvelion"}};
    // Only the platform request is built and examined; nothing is sent, so no HTTPS server is
    // needed.
    const QNetworkRequest platform = platformRequest(request);
    // The fallback value is true, so an attribute that was never set fails as well: it has to be
    // switched off explicitly.
    EXPECT_FALSE(platform.attribute(QNetworkRequest::Http2AllowedAttribute, true).toBool());
    EXPECT_EQ(platform.rawHeaderList(), (QList<QByteArray>{"X-Package-Name"}));
}

TEST(BackendHttp, FailureKindsAreToldApart)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    server.route("GET", QStringLiteral("/drop"), FakeReply::drop());
    server.route("GET", QStringLiteral("/garbage"), FakeReply::garbage());
    server.route("GET", QStringLiteral("/hang"), FakeReply::hang());
    server.route("GET", QStringLiteral("/stall-body"), FakeReply::headThenHang(200, 100));
    server.route("GET", QStringLiteral("/ok"), FakeReply::text("fine"));

    // A low limit of 400 makes the silent routes run into the client's timeout soon.
    auto client = std::make_shared<PlatformHttpClient>(400);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());

    // An empty kind means that the request is expected to succeed. A connection that is refused or
    // dropped is a socket failure, silence is a timeout, and a URL the client cannot use at all is
    // "other".
    struct Case {
        const char *name;
        QString url;
        std::optional<HttpFailureKind> kind;
    } cases[] = {
        {"answered", server.url(QStringLiteral("/ok")), std::nullopt},
        {"refused", refused, HttpFailureKind::socket},
        {"dropped", server.url(QStringLiteral("/drop")), HttpFailureKind::socket},
        {"silent server", server.url(QStringLiteral("/hang")), HttpFailureKind::timeout},
        {"not a URL", QStringLiteral("::not a url"), HttpFailureKind::other},
        {"unknown scheme", QStringLiteral("ftp://127.0.0.1/x"), HttpFailureKind::other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(failureOf(client, getRequest(c.url)), c.kind) << c.name;

    // Bytes that are not HTTP: the platform reports a broken connection or a
    // protocol failure; either way the origin is at fault.
    const auto garbage = failureOf(client, getRequest(server.url(QStringLiteral("/garbage"))));
    ASSERT_TRUE(garbage.has_value());
    EXPECT_TRUE(HttpError(*garbage, {}).isOriginFailure());

    // A head followed by silence: the head arrives, the body read times out.
    const HttpResponse stalled = runTask(client->send(getRequest(server.url(QStringLiteral("/stall-body")))));
    EXPECT_EQ(stalled.status(), 200);
    EXPECT_EQ(failureKind(stalled.readBody()), HttpFailureKind::timeout);
}

TEST(BackendHttp, OurOwnCancellationsFailAsCancelled)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    server.route("GET", QStringLiteral("/hang"), FakeReply::hang());

    // A caller's deadline.
    auto client = std::make_shared<PlatformHttpClient>();
    HttpRequest late = getRequest(server.url(QStringLiteral("/hang")));
    // The deadline belongs to the caller, so the request ends as cancelled and not as a timeout,
    // although the server is just as silent as for a timeout.
    late.cancel = HttpCancelToken::withDeadline(150);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(failureOf(client, late), HttpFailureKind::cancelled);
    // The upper bound shows that the 150 ms deadline ended the wait, with room for a slow machine.
    EXPECT_LT(t.elapsed(), 2000);

    // Closing the client cuts a request in flight and refuses new ones.
    auto task = client->send(getRequest(server.url(QStringLiteral("/hang"))));
    // The first request is the one cut by the deadline, the second is this one. Closing before it
    // has reached the server would not show that a request in flight is cut.
    ASSERT_TRUE(server.waitForRequests(2));
    client->close();
    EXPECT_EQ(failureKind(std::move(task)), HttpFailureKind::cancelled);
    // A closed client stays closed: a new request fails with the same kind as the one that was
    // cut.
    EXPECT_EQ(failureOf(client, getRequest(server.url(QStringLiteral("/hang")))), HttpFailureKind::cancelled);
}

namespace {
// A Qt message handler is a plain function pointer and cannot capture anything, so the messages
// are collected in a global list.
QStringList g_qtMessages;
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_qtMessages << message;
}
} // namespace

TEST(BackendHttp, EachReplyEndsOnce)
{
    // The theme client closes its client as soon as a head other than 200 is
    // in, while the platform's report of that error status is still on its
    // way: the reply must end without a second error, or the platform warns
    // about it on every start. Deadlines and closed clients cut replies the
    // same way.
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    // The head comes at once and the body 300 ms later, which leaves time to cut the reply between
    // the two.
    server.route("GET", QStringLiteral("/late-404"), FakeReply::json("{}", 404).bodyAfter(300));
    ScopedBuildSettings settings;
    settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) { s.remoteThemePath = QStringLiteral("/theme"); });

    // The list is emptied before the handler goes in, so it holds only messages from this test.
    g_qtMessages.clear();
    // The handler applies to the whole process and has to be put back below. Use only EXPECT
    // checks in between: a failed ASSERT would return early and leave it installed.
    const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
    for (int status : {404, 500, 503}) {
        server.route("GET", QStringLiteral("/theme"), FakeReply::json("{\"error\":\"no theme\"}", status));
        // Three rounds for each of three statuses give nine chances for a second error to appear.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(runTask(RemoteThemeClient().fetch()).has_value());
            spinFor(60); // the platform's own report arrives meanwhile
        }
    }
    auto closing = std::make_shared<PlatformHttpClient>();
    const HttpResponse head = runTask(closing->send(getRequest(server.url(QStringLiteral("/late-404")))));
    // An error status is still a response with a head, not a failure, so there is a body left to
    // cut by closing the client.
    EXPECT_EQ(head.status(), 404);
    closing->close();
    EXPECT_EQ(failureKind(head.readBody()), HttpFailureKind::cancelled);
    auto client = std::make_shared<PlatformHttpClient>();
    HttpRequest late = getRequest(server.url(QStringLiteral("/late-404")));
    // The same cut made from the caller's side: the token is cancelled after the head has arrived,
    // while the client itself stays open.
    auto token = HttpCancelToken::create();
    late.cancel = token;
    const HttpResponse cut = runTask(client->send(late));
    token->cancel(QStringLiteral("deadline"));
    EXPECT_EQ(failureKind(cut.readBody()), HttpFailureKind::cancelled);
    // Longer than the 300 ms delay of the body, so anything the platform reports late arrives
    // while the handler is still collecting.
    spinFor(400);
    qInstallMessageHandler(previous);
    // Only Qt's warning about a second error counts; other messages are tolerated, but they are
    // printed when the check fails.
    EXPECT_EQ(g_qtMessages.filter(QStringLiteral("must only be called once")).size(), 0)
        << g_qtMessages.join(QLatin1Char('\n')).toStdString();
}

TEST(BackendHttp, FollowsFiveRedirectsButNotSix)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.2")));
    // /hop/N redirects to /hop/N-1; /hop/0 answers.
    server.routePrefix("GET", QStringLiteral("/hop/"), [](const FakeRequest &req) {
        // "/hop/" has five characters, so mid(5) turns "/hop/5" into "5".
        const int n = req.path.mid(5).toInt();
        if (n == 0)
            return FakeReply::text("landed");
        return FakeReply::redirect("/hop/" + QByteArray::number(n - 1));
    });
    auto client = std::make_shared<PlatformHttpClient>();

    // The path goes 5, 4, 3, 2, 1, 0, which is five redirects and six requests.
    const HttpResponse five = runTask(client->send(getRequest(server.url(QStringLiteral("/hop/5")))));
    EXPECT_EQ(five.status(), 200);
    EXPECT_EQ(runTask(five.readBody()), QByteArray("landed"));
    // The response reports the address it ended at, not the one that was asked for.
    EXPECT_EQ(five.url().path(), QStringLiteral("/hop/0"));

    // One hop more exceeds the limit, and the call fails as a whole instead of handing back the
    // last redirect reply.
    EXPECT_EQ(failureOf(client, getRequest(server.url(QStringLiteral("/hop/6")))), HttpFailureKind::client);
}

TEST(BackendHttp, EncodesQueryValuesAndPathComponents)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    // The fallback answers whatever is asked for, since only the requests as they arrive matter
    // here.
    server.setFallback([](const FakeRequest &) { return FakeReply::json("{}"); });
    auto client = std::make_shared<PlatformHttpClient>();

    // The values contain the characters that have a meaning in a query: "&" and "=" would split
    // it, "+" is often read as a space, and "%" starts an escape.
    const QUrl url = urlWithQuery(server.url(QStringLiteral("/player_api.php")),
                                  {{QStringLiteral("username"), QStringLiteral("a b&c")},
                                   {QStringLiteral("password"), QStringLiteral("p+w=d/%")},
                                   {QStringLiteral("action"), QStringLiteral("get_live_streams")}});
    // The URL is turned into fully encoded text and parsed again, so the check also covers that
    // the escapes survive the round trip.
    runTask(client->send(getRequest(url.toString(QUrl::FullyEncoded))));
    // A colon is legal in a URL path and would normally stay as it is; encodeUrlComponent() is
    // what makes it %3A.
    runTask(client->send(getRequest(server.url(QStringLiteral("/device/") + encodeUrlComponent(QStringLiteral("AA:BB"))))));

    ASSERT_EQ(server.requestCount(), 2);
    const FakeRequest provider = server.requests().at(0);
    // A space becomes %20, not "+", and "p+w=d/%" becomes "p%2Bw%3Dd%2F%25". Decoding on the
    // server's side gives the original text back.
    EXPECT_EQ(provider.rawQuery, QByteArray("username=a%20b%26c&password=p%2Bw%3Dd%2F%25&action=get_live_streams"));
    EXPECT_EQ(provider.queryValue(QStringLiteral("password")), QStringLiteral("p+w=d/%"));
    // The escape arrives as it was written, neither decoded to a colon nor encoded again to %253A.
    EXPECT_EQ(server.requests().at(1).rawPath, QByteArray("/device/AA%3ABB"));
}

TEST(BackendHttp, RepliesAreDecodedByTheirCharset)
{
    const QByteArray utf8 = QStringLiteral("Caf\u00e9").toUtf8();      // 43 61 66 c3 a9
    const QByteArray latin1 = QStringLiteral("Caf\u00e9").toLatin1();  // 43 61 66 e9
    // A charset that is named and known decides, quoted or not. Without one, JSON is read as UTF-8
    // and the rest as Latin-1, and an unknown charset also falls back to Latin-1. Read as Latin-1,
    // the two bytes c3 a9 become two characters instead of one "é".
    struct Case {
        const char *contentType;
        QByteArray body;
        QString text;
    } cases[] = {
        {"application/json", utf8, QStringLiteral("Caf\u00e9")},
        {"Application/JSON", utf8, QStringLiteral("Caf\u00e9")},
        {"application/json; charset=iso-8859-1", latin1, QStringLiteral("Caf\u00e9")},
        {"text/plain", utf8, QStringLiteral("Caf\u00c3\u00a9")},       // no charset: Latin-1
        {"", utf8, QStringLiteral("Caf\u00c3\u00a9")},                 // no content type: Latin-1
        {"text/html; charset=\"UTF-8\"", utf8, QStringLiteral("Caf\u00e9")},
        {"text/plain; charset=no-such-charset", utf8, QStringLiteral("Caf\u00c3\u00a9")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(decodeReplyText(c.contentType, c.body), c.text) << c.contentType;
        // Both functions must agree, one giving text and the other UTF-8 bytes. For the Latin-1
        // row the four bytes 43 61 66 e9 become the five bytes 43 61 66 c3 a9.
        EXPECT_EQ(replyBodyUtf8(c.contentType, c.body), c.text.toUtf8()) << c.contentType;
    }
}

TEST(BackendHttp, LoggingClientWritesRequestReplyAndFailureLines)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    server.route("GET", QStringLiteral("/ok"), FakeReply::json("{}"));
    server.route("GET", QStringLiteral("/bare"), FakeReply::empty(200));
    server.route("GET", QStringLiteral("/same"), FakeReply::empty(304));
    server.route("GET", QStringLiteral("/missing"), FakeReply::text("nope", "text/html", 404));
    server.route("GET", QStringLiteral("/broken"), FakeReply::text("down", "text/plain", 500));
    auto client = std::make_shared<LoggingHttpClient>();
    const QString base = server.baseUrl();

    // The level follows the status: 200 is info, 304 a warning, 404 and 500 are errors. A reply
    // without a content type is logged with a dash in its place.
    struct Case {
        const char *path;
        const char *level;
        const char *status;
        const char *contentType;
    } cases[] = {
        {"/ok", "info", "200", "application/json"},
        {"/bare", "info", "200", "\u2014"},
        {"/same", "warn", "304", "\u2014"},
        {"/missing", "error", "404", "text/html"},
        {"/broken", "error", "500", "text/plain"},
    };
    for (const Case &c : cases) {
        const int from = AppLog::instance().count();
        const QString url = base + QString::fromUtf8(c.path);
        // The body is never read here; the reply line is written as soon as the head is in.
        runTask(client->send(getRequest(url)));
        const QStringList lines = logLines(from);
        // One line for the request and one for the reply; the assertion guards the two index reads
        // below.
        ASSERT_EQ(lines.size(), 2) << c.path;
        EXPECT_EQ(lines[0], QStringLiteral("info|http|\u2192 GET ") + url) << c.path;
        // The duration differs from run to run, so the line is matched by a pattern anchored at
        // both ends. The URL is escaped because its dots would otherwise match any character, and
        // "|" because it would mean an alternative.
        const QRegularExpression reply(QRegularExpression::anchoredPattern(
            QStringLiteral("%1\\|http\\|\u2190 %2 %3  content-type=%4  \\d+ms")
                .arg(QString::fromUtf8(c.level), QString::fromUtf8(c.status), QRegularExpression::escape(url),
                     QRegularExpression::escape(QString::fromUtf8(c.contentType)))));
        EXPECT_TRUE(reply.match(lines[1]).hasMatch()) << lines[1].toStdString();
    }

    // A provider request: the password never shows.
    {
        const int from = AppLog::instance().count();
        const QUrl url = urlWithQuery(base + QStringLiteral("/ok"), {{QStringLiteral("username"), QStringLiteral("u")},
                                                                      {QStringLiteral("password"), QStringLiteral("s3cr+t")}});
        runTask(client->send(getRequest(url.toString(QUrl::FullyEncoded))));
        const QStringList lines = logLines(from);
        ASSERT_EQ(lines.size(), 2);
        for (const QString &line : lines) {
            // Only the start of the password is searched for: in the URL its "+" is written as
            // %2B, so a search for "s3cr+t" would miss a password that was logged in encoded form.
            EXPECT_FALSE(line.contains(QStringLiteral("s3cr"))) << line.toStdString();
            // The value is masked in both lines, and the key stays visible.
            EXPECT_TRUE(line.contains(QStringLiteral("password=***"))) << line.toStdString();
        }
    }

    // A refused connection: the request line, then the socket line; no reply line.
    {
        const int from = AppLog::instance().count();
        const QString url = QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort());
        // The logging client passes the failure on with its kind unchanged after writing it to the
        // log.
        EXPECT_EQ(failureOf(client, getRequest(url)), HttpFailureKind::socket);
        const QStringList lines = logLines(from);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0], QStringLiteral("info|http|\u2192 GET ") + url);
        // The end of the line is the platform's own error text, so the pattern only asks that
        // there is some.
        const QRegularExpression failed(QRegularExpression::anchoredPattern(
            QStringLiteral("error\\|socket\\|HTTP GET %1 failed after \\d+ms: socket failure: .+")
                .arg(QRegularExpression::escape(url))));
        EXPECT_TRUE(failed.match(lines[1]).hasMatch()) << lines[1].toStdString();
    }
}

TEST(BackendHttp, LoggedDurationEndsAtTheReplyHead)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
    // The body comes 600 ms after the head, which makes a duration measured to the end of the body
    // easy to tell from one that stops at the head.
    server.route("GET", QStringLiteral("/slow-body"), FakeReply::json("{\"a\":1}").bodyAfter(600));
    auto client = std::make_shared<LoggingHttpClient>();

    const int from = AppLog::instance().count();
    QElapsedTimer t;
    t.start();
    const HttpResponse response = runTask(client->send(getRequest(server.url(QStringLiteral("/slow-body")))));
    EXPECT_EQ(runTask(response.readBody()), QByteArray("{\"a\":1}"));
    // This proves that the body really was late; without it, the short logged duration below would
    // show nothing.
    EXPECT_GE(t.elapsed(), 550);

    const QStringList lines = logLines(from);
    // Reading the body adds no line of its own.
    ASSERT_EQ(lines.size(), 2);
    const QRegularExpression ms(QStringLiteral("  (\\d+)ms$"));
    const auto m = ms.match(lines[1]);
    ASSERT_TRUE(m.hasMatch()) << lines[1].toStdString();
    // Any duration that took in the wait for the body would be near 600 or above.
    EXPECT_LT(m.captured(1).toInt(), 500);
}

// The fake server itself: media streams need ranges and heads.
TEST(BackendHttp, FakeServerServesRangesAndHeads)
{
    FakeBackend server;
    ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.4")));
    // Each byte is the digit of its own offset, so a returned body shows directly which range was
    // served.
    FakeReply media = FakeReply::text("0123456789", "video/mp2t");
    media.acceptRanges = true;
    // The "*" stands for the method, so this one route serves both the GETs and the HEAD below.
    server.route("*", QStringLiteral("/media.ts"), media);
    auto client = std::make_shared<PlatformHttpClient>();

    // Ranges include both ends: "2-5" gives the four bytes 2345. An open end runs to the last
    // byte, and "-3" means the last three, so both "7-" and "-3" give bytes 7 to 9. A start at 20
    // lies beyond the ten bytes and gives 416 with only the total length.
    struct Case {
        const char *range;
        int status;
        QByteArray body;
        QByteArray contentRange;
    } cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=2-5", 206, "2345", "bytes 2-5/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=20-", 416, "", "bytes */10"},
    };
    for (const Case &c : cases) {
        HttpRequest r = getRequest(server.url(QStringLiteral("/media.ts")));
        // The row without a range sends no Range header at all, instead of an empty one, and gets
        // the whole file with 200.
        if (*c.range)
            r.headers.append(qMakePair(QByteArray("Range"), QByteArray(c.range)));
        const HttpResponse response = runTask(client->send(r));
        // A 416 is a reply like the others, so it does not make runTask() fail.
        EXPECT_EQ(response.status(), c.status) << c.range;
        EXPECT_EQ(runTask(response.readBody()), c.body) << c.range;
        // A header that is absent reads as empty, which is what the row without a range expects.
        EXPECT_EQ(response.header("Content-Range"), c.contentRange) << c.range;
    }

    HttpRequest head = getRequest(server.url(QStringLiteral("/media.ts")));
    head.method = "HEAD";
    const HttpResponse response = runTask(client->send(head));
    EXPECT_EQ(response.status(), 200);
    // The length is that of the full file, though no body follows; the client must not wait for
    // the ten bytes it announces.
    EXPECT_EQ(response.header("Content-Length"), QByteArray("10"));
    EXPECT_TRUE(runTask(response.readBody()).isEmpty());
    // The recorded request names the local address it came in on, here that of the HEAD, which was
    // sent last.
    EXPECT_EQ(server.requests().last().localHost, QStringLiteral("127.0.0.4"));
}
