// The HTTP client on a machine whose every core is busy: replies served by
// another process arrive whole, POSTs as surely as GETs, none of them waits
// out the inactivity time-out while the server is sending, and a reply cut
// at its bound stops being read at once instead of being read on to its end
// while the requests after it wait.

#include "core/json.h"
#include "services/logging_http_client.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/busy_cores.h"
#include "tests/support/reply_server_process.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace backend_test;

namespace {

// A catalogue-sized small call: exactly the bound of a device call.
constexpr qint64 kReplyBytes = ReplyLimit::small;

QCoro::Task<QByteArray> fetchBody(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    const HttpResponse response = co_await client->send(std::move(request));
    if (response.status() != 200)
        throw std::runtime_error("status " + std::to_string(response.status()));
    co_return co_await response.readBody();
}

QCoro::Task<std::pair<QByteArray, std::string>> fetchOrError(std::shared_ptr<HttpClient> client, HttpRequest request)
{
    try {
        co_return std::make_pair(co_await fetchBody(std::move(client), std::move(request)), std::string());
    } catch (const std::exception &e) {
        co_return std::make_pair(QByteArray(), std::string(e.what()));
    }
}

} // namespace

TEST(HttpUnderLoad, PostsAndGetsOfLargeRepliesArriveWholeWhileEveryCoreIsBusy)
{
    ReplyServerProcess server;
    ASSERT_TRUE(server.start(kReplyBytes)) << server.errorText().toStdString();
    BusyCores busy; // every core, the test's own GUI thread competing with them

    // The app's own client and inactivity time-out.
    const auto client = std::make_shared<LoggingHttpClient>();
    const QByteArray form = "mac=00%3A11%3A22%3A33%3A44%3A55&name=Living%20room";
    int failures = 0, cuts = 0;
    for (int i = 0; i < 200 && failures < 3; ++i) {
        // A reply cut at its bound first, as a hostile server's, then the
        // legitimate ones on the same client.
        {
            HttpRequest cut;
            cut.method = "POST";
            cut.url = QUrl(server.url(QStringLiteral("/endless")));
            cut.body = form;
            cut.maxBodyBytes = ReplyLimit::small;
            const auto [body, error] = runTask(fetchOrError(client, cut));
            ++cuts;
            EXPECT_NE(error.find("larger than"), std::string::npos) << error;
        }
        for (const QByteArray &method : {QByteArray("POST"), QByteArray("GET")}) {
            HttpRequest request;
            request.method = method;
            request.url = QUrl(server.url(QStringLiteral("/reply")));
            if (method == "POST") {
                request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
                request.body = form;
            }
            request.maxBodyBytes = ReplyLimit::small;
            const auto [body, error] = runTask(fetchOrError(client, request));
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QString::fromLatin1(method)).arg(i).toStdString());
            EXPECT_EQ(error, "");
            EXPECT_EQ(body.size(), kReplyBytes);
            EXPECT_TRUE(body.endsWith("\"}"));
            if (!error.empty() || body.size() != kReplyBytes)
                ++failures;
        }
    }
    EXPECT_EQ(failures, 0);

    // Each cut reply stopped being read at once: what the server got out
    // is the bound plus what the socket buffers and the read-ahead hold
    // (about 12 MiB here), not the rest of the endless body read on into
    // memory while the next requests waited (about 60 MiB a cut, seen here).
    HttpRequest stats;
    stats.url = QUrl(server.url(QStringLiteral("/stats")));
    const auto [statsBody, statsError] = runTask(fetchOrError(client, stats));
    ASSERT_EQ(statsError, "");
    const qint64 endlessSent = JsonDoc::parse(statsBody).root()["endless"].toLooseInt().value_or(-1);
    EXPECT_GT(endlessSent, 0);
    EXPECT_LT(endlessSent, qint64(cuts) * (qint64(32) << 20)) << "over " << cuts << " cut replies";
    client->close();
}
