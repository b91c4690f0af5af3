// Stream URLs: credentials and the provider's own ids are encoded so that
// no value can change the path or query the player is handed.

#include "core/build_settings.h"
#include "playback/engine_adapter.h"
#include "services/provider_credentials.h"
#include "services/stream_url.h"
#include "tests/support/scoped_build_settings.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Checks two things per row: the exact text pins the encoding, and the QUrl parse shows that no
// value opened a query or a fragment.
TEST(StreamUrl, BuildsAndEncodes)
{
    struct Case {
        const char *kind, *user, *pass, *id, *ext, *expected;
    };
    // Values count as raw text, so an escape already present is escaped again: the id "a b%20"
    // becomes a%20b%2520. The dot before the extension stays even when the extension is empty,
    // which turns the id "." into ".."; that segment is written as %2E%2E because a bare ".."
    // means the parent folder. Empty credentials keep their slashes, giving live///7.ts.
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

// The overload without an origin takes it from the build settings, so the settings must be changed
// before the call.
TEST(StreamUrl, OnTheBackendOrigin)
{
    ScopedBuildSettings settings;
    settings.onlyOrigin(QStringLiteral("http://127.0.0.2:9000"));
    EXPECT_EQ(buildStreamUrl(QStringLiteral("movie"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("5"),
                             QStringLiteral("mkv")),
              QStringLiteral("http://127.0.0.2:9000/movie/u/p/5.mkv"));
}

TEST(StreamUrl, KindAndExtensionOfAnItem)
{
    struct Case {
        const char *type, *container, *kind, *ext;
    };
    // The live row gets "ts" although its container says mkv. For the others, dots are dropped and
    // case is lowered, so "M.P.4" gives mp4, and when nothing is left, as with "...", the
    // extension is mp4. An unknown type falls back to the kind live but to the extension mp4, not
    // ts.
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
    ScopedBuildSettings settings;
    settings.change([](BuildSettings &s) { s.defaultApiPassword = QStringLiteral("dflt"); });

    // With no user name or password set, the device id and the default password step in.
    DeviceStatus status;
    status.deviceId = QStringLiteral("AA:BB:CC:00:11:22");
    ProviderCredentials c = providerCredentials(status);
    EXPECT_EQ(c.userName, QStringLiteral("AA:BB:CC:00:11:22"));
    EXPECT_EQ(c.password, QStringLiteral("dflt"));

    // The device id is still set here, which shows that the account's own values win over the
    // fallbacks.
    status.username = QStringLiteral("user1");
    status.password = QStringLiteral("pw1");
    c = providerCredentials(status);
    EXPECT_EQ(c.userName, QStringLiteral("user1"));
    EXPECT_EQ(c.password, QStringLiteral("pw1"));
}

} // namespace

// What the player is given: any absolute URI of a playable scheme (an http
// one with a host), as providers write them, but never one with a control
// character or a blank inside, which could split a log line or a header.
TEST(StreamUrlValidation, AcceptsLooseProviderUrlsAndRefusesControlsAndBlanks)
{
    struct Case {
        const char *input;
        bool accepted;
    };
    // The bytes c2 a0 and c2 85 are UTF-8 for U+00A0 and U+0085, a blank and a control character
    // outside ASCII. Those literals are split before the "b" because a hex escape swallows all hex
    // digits that follow it, and "b" is one.
    const Case cases[] = {
        {"http://h/live/u/p/%zz.ts", true},
        {"http://h/live/u/p/1.ts|User-Agent=VLC/3.0", true},
        {"http://h/movie/u/p/{id}.mkv", true},
        {"http://h/a^b.ts", true},
        {"http://h/100%.ts", true},
        {"http://h/live/u/p/1.ts\"", true},
        {"rtsp://cam/stream?x=[1]", true},
        {"http://[::1]:8080/live/a.ts", true},
        {"  https://h/x  ", true},
        {"http://h/a b.ts", false},
        {"http://h/a\tb.ts", false},
        {"http://h/a\nb.ts", false},
        {"http://h/a\rb.ts", false},
        {"http://h/a\x01.ts", false},
        {"http://h/a\x7f.ts", false},
        {"http://h/a\xc2\xa0" "b.ts", false},
        {"http://h/a\xc2\x85" "b.ts", false},
        {"http:///nohost", false},
        {"file:///etc/passwd", false},
        {"/live/a.ts", false},
    };
    for (const Case &c : cases) {
        const QString input = QString::fromUtf8(c.input);
        const std::optional<QString> validated = validateStreamUrl(input);
        EXPECT_EQ(validated.has_value(), c.accepted) << c.input;
        // An accepted URL loses its outer blanks and is otherwise unchanged, so "%zz" and "{id}"
        // survive as written. The condition keeps a refused row from reading an empty optional.
        if (validated)
            EXPECT_EQ(*validated, input.trimmed()) << c.input;
    }
}
