// Reply bodies are bounded by what each call can legitimately carry: an
// endless reply or one announced above the bound fails the call cleanly,
// with a log line, instead of growing memory until the process is killed.

#include "core/app_log.h"
#include "core/build_settings.h"
#include "services/api_client.h"
#include "services/logging_http_client.h"
#include "tests/services/backend_test_util.h"
#include "tests/support/fake_backend.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using namespace backend_test;

namespace {

const QString kApiPath = QStringLiteral("/player_api.php");
const QString kRegisterPath = QStringLiteral("/device/");
// Only an upper bound: a client without a bound would end by time-out, and
// its failure would then name the time-out, not the bound. The tests wait on
// the failure itself, never on the clock.
constexpr int kInactivityMs = 30000;
// What a cut connection may still have carried past the bound: the kernel's
// socket buffers on both sides of the loopback (autotuned up to 32 MiB for
// receiving and 4 MiB for sending here), and the read-ahead. Still well
// below what the endless replies offer.
// The endless body offered to the small call: far beyond its bound.
constexpr qint64 kSmallEndlessCap = qint64(512) << 20;

class ReplyLimits : public ::testing::Test {
protected:
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend server;
    std::shared_ptr<ApiClient> api;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) {
            s.providerApiPath = kApiPath;
            s.deviceRegisterPath = kRegisterPath;
        });
        api = std::make_shared<ApiClient>(std::make_shared<LoggingHttpClient>(kInactivityMs));
        AppLog::instance().clear();
    }
    void TearDown() override
    {
        api->close();
    }

    bool loggedTheBound() const
    {
        for (const LogEntry &e : AppLog::instance().entries()) {
            if (e.level == DiagLevel::error && e.message.contains(QLatin1String("larger than")))
                return true;
        }
        return false;
    }
};

// A JSON object of exactly `size` bytes.
QByteArray objectOfSize(qint64 size)
{
    const QByteArray head = "{\"pad\":\"", tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

} // namespace

TEST_F(ReplyLimits, SmallCallDeviceRegistration)
{
    struct Case {
        const char *name;
        FakeReply reply;
        bool fails;
    } cases[] = {
        {"endless", FakeReply::endless(kSmallEndlessCap), true},
        {"one byte over", FakeReply::json(objectOfSize(ReplyLimit::small + 1)), true},
        {"at the bound", FakeReply::json(objectOfSize(ReplyLimit::small)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.routePrefix("*", kRegisterPath, c.reply);
        AppLog::instance().clear();
        const qint64 sentBefore = server.endlessBytesSent();
        const auto error = errorOf(api->registerDevice(QStringLiteral("00:11:22:33:44:55"), QString()));
        EXPECT_EQ(error.has_value(), c.fails) << error.value_or("");
        if (!c.fails)
            continue;
        // Both the POST and its GET fallback are cut at the bound (a wait for
        // the time-out would name the time-out instead).
        EXPECT_NE(error->find("larger than"), std::string::npos) << *error;
        EXPECT_TRUE(loggedTheBound());
        // What the server wrote counts its socket buffers too, which grow
        // with the machine's load; a client without the bound would take
        // both whole bodies, a client with it far less than one.
        EXPECT_LT(server.endlessBytesSent() - sentBefore, kSmallEndlessCap);
    }
}

TEST_F(ReplyLimits, LargeCallCatalogueList)
{
    struct Case {
        const char *name;
        FakeReply reply;
    } cases[] = {
        {"endless", FakeReply::endless(2 * ReplyLimit::large)},
        {"announced over the bound", FakeReply::headThenHang(200, ReplyLimit::large + 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kApiPath, c.reply);
        AppLog::instance().clear();
        const qint64 sentBefore = server.endlessBytesSent();
        const auto error = errorOf(api->fetchList(QStringLiteral("get_vod_streams"), QStringLiteral("p"), QStringLiteral("u")));
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("larger than"), std::string::npos) << *error;
        EXPECT_TRUE(loggedTheBound());
        // Less than the whole endless body: the call stopped reading (what was
        // written counts socket buffers that grow with the machine's load).
        EXPECT_LT(server.endlessBytesSent() - sentBefore, 2 * ReplyLimit::large);
    }
}
