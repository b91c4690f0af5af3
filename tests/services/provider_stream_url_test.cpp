// Stream URLs: credentials and the provider's own ids are encoded so that
// no value can change the path or query the player is handed.

#include "core/build_settings.h"
#include "services/origin_manager.h"
#include "services/provider_credentials.h"
#include "services/stream_url.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(StreamUrl, BuildsAndEncodes)
{
    struct Case {
        const char *kind, *user, *pass, *id, *ext, *expected;
    };
    const Case cases[] = {
        {"live", "alice", "secret", "1001", "ts", "http://h:8/live/alice/secret/1001.ts"},
        {"movie", "john doe", "pa/ss", "55", "mkv", "http://h:8/movie/john%20doe/pa%2Fss/55.mkv"},
        {"series", "u", "p+q&r=s?#", "9", "mp4", "http://h:8/series/u/p%2Bq%26r%3Ds%3F%23/9.mp4"},
        // Untrusted ids and extensions stay inside their one segment.
        {"movie", "u", "p", "../../admin", "mp4", "http://h:8/movie/u/p/..%2F..%2Fadmin.mp4"},
        {"movie", "u", "p", "1?x=1#f", "mp4", "http://h:8/movie/u/p/1%3Fx%3D1%23f.mp4"},
        {"movie", "u", "p", "1", "mp4?token=x", "http://h:8/movie/u/p/1.mp4%3Ftoken%3Dx"},
        {"movie", "u", "p", "1", "/../x", "http://h:8/movie/u/p/1.%2F..%2Fx"},
        {"live", "u", "p", "a b%20", "ts", "http://h:8/live/u/p/a%20b%2520.ts"},
        {"live", "u", "p", ".", "", "http://h:8/live/u/p/%2E%2E"},
        {"live", "", "", "7", "ts", "http://h:8/live///7.ts"},
    };
    for (const Case &c : cases) {
        const QString url = buildStreamUrl(QStringLiteral("http://h:8"), QString::fromUtf8(c.kind),
                                           QString::fromUtf8(c.user), QString::fromUtf8(c.pass),
                                           QString::fromUtf8(c.id), QString::fromUtf8(c.ext));
        EXPECT_EQ(url, QString::fromUtf8(c.expected)) << c.id;
        // Whatever the values, the URL parses with no query and no fragment.
        const QUrl parsed(url);
        EXPECT_TRUE(parsed.isValid()) << url.toStdString();
        EXPECT_FALSE(parsed.hasQuery()) << url.toStdString();
        EXPECT_FALSE(parsed.hasFragment()) << url.toStdString();
    }
}

TEST(StreamUrl, OnTheBackendOrigin)
{
    const BuildSettings saved = BuildSettings::current();
    BuildSettings s = saved;
    s.defaultBackendUrl = QStringLiteral("http://127.0.0.2:9000");
    BuildSettings::set(s);
    OriginManager::instance().resetForTesting();
    EXPECT_EQ(buildStreamUrl(QStringLiteral("movie"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("5"),
                             QStringLiteral("mkv")),
              QStringLiteral("http://127.0.0.2:9000/movie/u/p/5.mkv"));
    BuildSettings::set(saved);
}

TEST(StreamUrl, KindAndExtensionOfAnItem)
{
    struct Case {
        const char *type, *container, *kind, *ext;
    };
    const Case cases[] = {
        {"live", "mkv", "live", "ts"},
        {"movie", ".MKV", "movie", "mkv"},
        {"movie", "", "movie", "mp4"},
        {"movie", "...", "movie", "mp4"},
        {"series", "M.P.4", "series", "mp4"},
        {"series", "Avi", "series", "avi"},
        {"radio", "", "live", "mp4"},
        {"other", "", "live", "mp4"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(streamKindFor(QString::fromUtf8(c.type)), QString::fromUtf8(c.kind)) << c.type;
        EXPECT_EQ(streamExtensionFor(QString::fromUtf8(c.type), QString::fromUtf8(c.container)),
                  QString::fromUtf8(c.ext))
            << c.type << " " << c.container;
    }
}

TEST(ProviderCredentials, FallBackToDeviceIdAndDefaultPassword)
{
    const BuildSettings saved = BuildSettings::current();
    BuildSettings s = saved;
    s.defaultApiPassword = QStringLiteral("dflt");
    BuildSettings::set(s);

    DeviceStatus status;
    status.deviceId = QStringLiteral("AA:BB:CC:00:11:22");
    ProviderCredentials c = providerCredentials(status);
    EXPECT_EQ(c.userName, QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_EQ(c.password, QStringLiteral("dflt"));

    status.username = QStringLiteral("user1");
    status.password = QStringLiteral("pw1");
    c = providerCredentials(status);
    EXPECT_EQ(c.userName, QStringLiteral("user1"));
    EXPECT_EQ(c.password, QStringLiteral("pw1"));
    BuildSettings::set(saved);
}

} // namespace
