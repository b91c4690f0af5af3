// The artwork cache against the fake backend serving images made here.

#include "components/art_cache_manager.h"
#include "components/art_cache_trim.h"
#include "core/image_cache_limits.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace {

// The most a test waits for an answer it expects: only an upper bound, far
// beyond what a correct cache needs even on a busy machine.
constexpr int kAnswerBoundMs = 60000;

QByteArray imageBytes(QSize size, const char *format = "JPG", QColor colour = QColor(200, 80, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A picture with detail in it (a plain colour compresses to almost nothing,
// so a cut would fall past its data).
QImage gradientImage(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(220, 40, 40));
    g.setColorAt(0.5, QColor(40, 200, 90));
    g.setColorAt(1, QColor(30, 60, 220));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < size.height(); i += 7)
        p.fillRect(0, i, size.width(), 2, QColor((i * 13) % 255, (i * 7) % 255, 128));
    p.end();
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

// A run-length coded 8-bit BMP of one colour: a few hundred kilobytes for
// millions of pixels, and a reader that cannot scale while it decodes.
QByteArray rleBmp(int width, int height, bool withEnd = true)
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 255) {
            data.append(char(std::min(left, 255)));
            data.append(char(1));
        }
        data.append(char(0)).append(char(0)); // end of line
    }
    if (withEnd)
        data.append(char(0)).append(char(1)); // end of bitmap
    auto le32 = [](quint32 v) {
        return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff) + char((v >> 16) & 0xff) + char(v >> 24);
    };
    auto le16 = [](quint16 v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); };
    const quint32 offBits = 14 + 40 + 256 * 4;
    QByteArray bmp = "BM" + le32(offBits + quint32(data.size())) + le32(0) + le32(offBits);
    bmp += le32(40) + le32(quint32(width)) + le32(quint32(height)) + le16(1) + le16(8) + le32(1)
        + le32(quint32(data.size())) + le32(2835) + le32(2835) + le32(256) + le32(0);
    for (int i = 0; i < 256; ++i)
        bmp += le32(quint32(i) * 0x010101u);
    return bmp + data;
}

// The JPEG the image server sends for a size, made once. The server runs
// on the test's own thread: making a large picture there while a request
// waits holds the cache's timers too, and on a busy machine that took past
// the download's inactivity time-out. Tests make their large pictures
// before they ask for them.
QByteArray servedImage(QSize size)
{
    static QHash<QPair<int, int>, QByteArray> made;
    const QPair<int, int> key(size.width(), size.height());
    auto it = made.find(key);
    if (it == made.end())
        it = made.insert(key, imageBytes(size));
    return *it;
}

// Serves "/img/<w>x<h>/<anything>.jpg" as a JPEG of that size.
void serveImages(FakeBackend &server, int delayMs = 0)
{
    server.routePrefix("GET", QStringLiteral("/img/"), [delayMs](const FakeRequest &r) {
        static const QRegularExpression sizeRx(QStringLiteral("^/img/(\\d+)x(\\d+)/"));
        const auto m = sizeRx.match(r.path);
        const QSize size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize(10, 10);
        FakeReply reply = FakeReply::text(servedImage(size), "image/jpeg");
        reply.delayMs = delayMs;
        return reply;
    });
}

class ArtCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.listen());
        serveImages(server);
    }

    std::unique_ptr<ArtCacheManager> makeCache(const QString &name = QStringLiteral("c"), int maxEntries = 2000,
                                               const std::function<void(ArtCacheConfig &)> &adjust = {})
    {
        ArtCacheConfig config;
        config.fileFolder = dir.path() + QLatin1Char('/') + name + QStringLiteral("/files");
        config.indexPath = dir.path() + QLatin1Char('/') + name + QStringLiteral("/support/tarvelionArt.json");
        config.maxEntries = maxEntries;
        config.now = [this] { return now; };
        if (adjust)
            adjust(config);
        return std::make_unique<ArtCacheManager>(config);
    }

    // Fetches and waits for the answer; a null image is the fallback.
    QImage fetch(ArtCacheManager &cache, const QString &url, ArtRole role = ArtRole::poster, int boundMs = kAnswerBoundMs)
    {
        bool done = false;
        QImage out;
        cache.fetch(url, role, [&](const QImage &image) {
            out = image;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, boundMs)) << qPrintable(url);
        return out;
    }

    QString img(QSize size, const QString &name = QStringLiteral("a"))
    {
        return server.url(QStringLiteral("/img/%1x%2/%3.jpg").arg(size.width()).arg(size.height()).arg(name));
    }

    QTemporaryDir dir;
    FakeBackend server;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
};

} // namespace

TEST(ArtCacheNames, OnlyHttpAddressesAsWritten)
{
    const struct {
        const char *text;
        bool http;
    } rows[] = {
        {"http://host/p.jpg", true},
        {"https://host/p.jpg", true},
        {"HTTP://HOST/P.JPG", false},
        {"Https://host/p.jpg", false},
        {" http://host/p.jpg", false},
        {"", false},
        {"/home/user/p.jpg", false},
        {"file:///home/user/p.jpg", false},
        {"posters/p.jpg", false},
        {"ftp://host/p.jpg", false},
        {"http:/host/p.jpg", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(isHttpUrl(QString::fromUtf8(row.text)), row.http) << row.text;
}

TEST(ArtCacheNames, FileNamesComeFromAHashOfAddressAndRole)
{
    const QString hostile = QStringLiteral("http://h/../../../etc/passwd?x=/a\\b:c");
    const QString name = artCacheFileName(hostile, ArtRole::poster);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(name).hasMatch()) << qPrintable(name);
    EXPECT_EQ(name, artCacheFileName(hostile, ArtRole::poster));
    EXPECT_NE(name, artCacheFileName(hostile, ArtRole::hero));
    EXPECT_NE(name, artCacheFileName(hostile + QLatin1Char('x'), ArtRole::poster));
}

TEST_F(ArtCacheTest, ImagesAreKeptAtTheirRoleSizeOnDiskAndDecoded)
{
    const struct {
        QSize source;
        ArtRole role;
    } rows[] = {
        {{2000, 3000}, ArtRole::poster}, {{4000, 6000}, ArtRole::hero}, {{1920, 1080}, ArtRole::backdrop},
        {{3000, 3000}, ArtRole::radio},  {{600, 200}, ArtRole::logo},   {{100, 80}, ArtRole::poster},
    };
    for (const auto &row : rows)
        servedImage(row.source);
    auto cache = makeCache();
    for (const auto &row : rows) {
        const QString url = img(row.source);
        const QImage image = fetch(*cache, url, row.role);
        ASSERT_FALSE(image.isNull()) << artRoleText(row.role).toStdString();
        const QSize box = artRoleSize(row.role);
        const QSize got = image.size();
        EXPECT_LE(got.width(), box.width());
        EXPECT_LE(got.height(), box.height());
        if (row.source.width() <= box.width() && row.source.height() <= box.height()) {
            EXPECT_EQ(got, row.source); // never scaled up
        } else {
            EXPECT_TRUE(got.width() == box.width() || got.height() == box.height()) << got.width() << "x" << got.height();
            // The aspect ratio holds to the pixel.
            EXPECT_LE(std::abs(got.height() - double(got.width()) * row.source.height() / row.source.width()), 1.0);
        }
        // The disk copy is the small one, not the downloaded bytes.
        EXPECT_EQ(QImageReader(cache->filePath(url, row.role)).size(), got);
    }
    // The figure the grid relies on.
    EXPECT_EQ(fetch(*cache, img({2000, 3000}, QStringLiteral("b"))).size(), QSize(240, 360));
}

TEST_F(ArtCacheTest, AddressesThatAreNotHttpNeverReachTheNetwork)
{
    auto cache = makeCache();
    const QString port = QString::number(server.port());
    for (const QString &url : {QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/img/10x10/a.jpg"),
                               QString(), QStringLiteral("/tmp/poster.jpg"), QStringLiteral("poster.jpg"),
                               QStringLiteral("file:///tmp/poster.jpg")}) {
        bool called = false;
        QImage out(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(cache->fetch(url, ArtRole::poster, [&](const QImage &i) { out = i; called = true; }), 0u);
        EXPECT_FALSE(called) << "answered from inside fetch";
        ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, kAnswerBoundMs));
        EXPECT_TRUE(out.isNull()) << qPrintable(url);
    }
    spinFor(50);
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(ArtCacheTest, FailuresGiveTheFallbackAndStoreNothing)
{
    server.route("GET", QStringLiteral("/missing.jpg"), FakeReply::empty(404));
    server.route("GET", QStringLiteral("/error.jpg"), FakeReply::empty(500));
    server.route("GET", QStringLiteral("/bytes.jpg"), FakeReply::text("\x89not an image at all", "image/jpeg"));
    server.route("GET", QStringLiteral("/cut.jpg"), FakeReply::text(imageBytes({400, 600}).left(20), "image/jpeg"));
    server.route("GET", QStringLiteral("/nothttp.jpg"), FakeReply::garbage());
    server.route("GET", QStringLiteral("/dropped.jpg"), FakeReply::drop());
    auto cache = makeCache();
    for (const char *path : {"/missing.jpg", "/error.jpg", "/bytes.jpg", "/cut.jpg", "/nothttp.jpg", "/dropped.jpg"}) {
        const QString url = server.url(QString::fromLatin1(path));
        EXPECT_TRUE(fetch(*cache, url).isNull()) << path;
        EXPECT_FALSE(cache->contains(url, ArtRole::poster)) << path;
        EXPECT_FALSE(QFile::exists(cache->filePath(url, ArtRole::poster))) << path;
    }
    EXPECT_EQ(cache->entryCount(), 0);
    // A later good image still comes through.
    EXPECT_FALSE(fetch(*cache, img({30, 45})).isNull());
}

TEST_F(ArtCacheTest, AtMostTenDownloadsAtOnce)
{
    // Three hosts, because the network stack itself opens at most six
    // connections to one host: the limit seen here must be the cache's.
    FakeBackend hosts[3];
    for (int h = 0; h < 3; ++h) {
        ASSERT_TRUE(hosts[h].listen(QStringLiteral("127.0.0.%1").arg(h + 1)));
        serveImages(hosts[h], 600);
    }
    auto requests = [&] { return hosts[0].requestCount() + hosts[1].requestCount() + hosts[2].requestCount(); };
    auto cache = makeCache();
    int answered = 0;
    int images = 0;
    for (int i = 0; i < 15; ++i) {
        const QString url = hosts[i % 3].url(QStringLiteral("/img/60x90/%1.jpg").arg(i));
        cache->fetch(url, ArtRole::poster, [&](const QImage &image) {
            ++answered;
            images += image.isNull() ? 0 : 1;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() >= 10; }, kAnswerBoundMs));
    spinFor(200);
    // The other five wait until a slot frees.
    EXPECT_EQ(requests(), 10);
    EXPECT_EQ(cache->downloadsInFlight(), 10);
    EXPECT_EQ(cache->downloadsQueued(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 15; }, kAnswerBoundMs));
    EXPECT_EQ(images, 15);
    EXPECT_EQ(requests(), 15);
    EXPECT_EQ(cache->downloadsInFlight(), 0);
}

TEST_F(ArtCacheTest, SameImageSharesOneDownloadAndCancelledWaitsAreDropped)
{
    server.clearRoutes();
    serveImages(server, 300);
    auto cache = makeCache();
    int answered = 0;
    int cancelledCalls = 0;
    // Two callers of one image, ten other images filling every slot, then
    // two more that are cancelled while they still wait for a slot.
    cache->fetch(img({60, 90}, QStringLiteral("shared")), ArtRole::poster, [&](const QImage &) { ++answered; });
    cache->fetch(img({60, 90}, QStringLiteral("shared")), ArtRole::poster, [&](const QImage &) { ++answered; });
    for (int i = 0; i < 9; ++i)
        cache->fetch(img({60, 90}, QString::number(i)), ArtRole::poster, [&](const QImage &) { ++answered; });
    const quint64 late1 = cache->fetch(img({60, 90}, QStringLiteral("late1")), ArtRole::poster,
                                       [&](const QImage &) { ++cancelledCalls; });
    const quint64 late2 = cache->fetch(img({60, 90}, QStringLiteral("late2")), ArtRole::poster,
                                       [&](const QImage &) { ++cancelledCalls; });
    EXPECT_EQ(cache->downloadsQueued(), 2);
    cache->cancel(late1);
    cache->cancel(late2);
    EXPECT_EQ(cache->downloadsQueued(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 11; }, kAnswerBoundMs));
    spinFor(400);
    EXPECT_EQ(server.requestCount(), 10);
    EXPECT_EQ(server.requestsTo(QStringLiteral("/img/60x90/shared.jpg")).size(), 1);
    EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(ArtCacheTest, EntriesNotUsedForFourteenDaysAreFetchedAgain)
{
    const qint64 day = 24ll * 60 * 60 * 1000;
    const struct {
        const char *name;
        QList<qint64> usesAfterMs; // further uses, each after the previous
        bool fetchedAgain;         // at the last use
    } rows[] = {
        {"just inside", {14 * day - 60000}, false},
        {"just past", {14 * day + 60000}, true},
        {"kept fresh by use", {10 * day, 10 * day}, false},
        {"unused since the last use", {10 * day, 15 * day}, true},
    };
    int n = 0;
    for (const auto &row : rows) {
        auto cache = makeCache(QString::number(n));
        const QString url = img({40, 60}, QString::number(n++));
        ASSERT_FALSE(fetch(*cache, url).isNull());
        const int before = int(server.requestsTo(QUrl(url).path()).size());
        int requests = before;
        for (qint64 wait : row.usesAfterMs) {
            now = now.addMSecs(wait);
            requests = int(server.requestsTo(QUrl(url).path()).size());
            ASSERT_FALSE(fetch(*cache, url).isNull()) << row.name;
        }
        const bool again = server.requestsTo(QUrl(url).path()).size() > requests;
        EXPECT_EQ(again, row.fetchedAgain) << row.name;
        EXPECT_TRUE(cache->contains(url, ArtRole::poster)) << row.name;
    }
}

TEST_F(ArtCacheTest, TheEntryLimitDropsTheLeastRecentlyUsed)
{
    auto cache = makeCache(QStringLiteral("limit"), 3);
    const QString a = img({20, 30}, QStringLiteral("a")), b = img({20, 30}, QStringLiteral("b")),
                  c = img({20, 30}, QStringLiteral("c")), d = img({20, 30}, QStringLiteral("d"));
    for (const QString &url : {a, b, c}) {
        ASSERT_FALSE(fetch(*cache, url).isNull());
        now = now.addSecs(60);
    }
    ASSERT_FALSE(fetch(*cache, a).isNull()); // a is used again: b is now the oldest
    now = now.addSecs(60);
    ASSERT_FALSE(fetch(*cache, d).isNull());
    EXPECT_EQ(cache->entryCount(), 3);
    EXPECT_FALSE(cache->contains(b, ArtRole::poster));
    EXPECT_FALSE(QFile::exists(cache->filePath(b, ArtRole::poster)));
    for (const QString &url : {a, c, d}) {
        EXPECT_TRUE(cache->contains(url, ArtRole::poster));
        EXPECT_TRUE(QFile::exists(cache->filePath(url, ArtRole::poster)));
    }
}

TEST_F(ArtCacheTest, AListedFileThatHasGoneIsAMissAndDownloadsAgain)
{
    const struct {
        const char *name;
        std::function<void(ArtCacheManager &, const QString &)> remove;
    } rows[] = {
        {"deleted by hand", [](ArtCacheManager &cache, const QString &url) {
             ASSERT_TRUE(QFile::remove(cache.filePath(url, ArtRole::poster)));
         }},
        {"trimmed at start-up", [](ArtCacheManager &cache, const QString &) {
             EXPECT_GE(trimArtCache(cache.config().fileFolder, 0).deleted, 1);
         }},
        {"whole folder gone", [](ArtCacheManager &cache, const QString &) {
             ASSERT_TRUE(QDir(cache.config().fileFolder).removeRecursively());
         }},
    };
    int n = 0;
    for (const auto &row : rows) {
        auto cache = makeCache(QStringLiteral("gone%1").arg(n));
        const QString url = img({2000, 3000}, QStringLiteral("gone%1").arg(n++));
        ASSERT_FALSE(fetch(*cache, url).isNull());
        row.remove(*cache, url);
        ASSERT_TRUE(cache->contains(url, ArtRole::poster)) << "still listed";
        const QImage again = fetch(*cache, url);
        EXPECT_EQ(again.size(), QSize(240, 360)) << row.name;
        EXPECT_EQ(server.requestsTo(QUrl(url).path()).size(), 2) << row.name;
        EXPECT_TRUE(QFile::exists(cache->filePath(url, ArtRole::poster))) << row.name;
    }
}

TEST_F(ArtCacheTest, TheIndexSurvivesARestart)
{
    const QString url = img({2000, 3000});
    {
        auto cache = makeCache(QStringLiteral("restart"));
        ASSERT_FALSE(fetch(*cache, url).isNull());
        // Written when the cache goes away.
    }
    ASSERT_TRUE(QFile::exists(dir.path() + QStringLiteral("/restart/support/tarvelionArt.json")));
    auto cache = makeCache(QStringLiteral("restart"));
    EXPECT_EQ(cache->entryCount(), 1);
    EXPECT_EQ(fetch(*cache, url).size(), QSize(240, 360));
    EXPECT_EQ(server.requestCount(), 1);

    // An index that is no JSON starts the cache empty rather than failing.
    cache.reset();
    QFile index(dir.path() + QStringLiteral("/restart/support/tarvelionArt.json"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("{\"entries\": [{\"key\": \"../../x\", \"role\": \"poster\"}, ");
    index.close();
    cache = makeCache(QStringLiteral("restart"));
    EXPECT_EQ(cache->entryCount(), 0);
}

#ifdef Q_OS_UNIX
// The artwork folder is the user's own: in the per-user cache folder, not the
// machine's shared temporary folder, readable by its owner alone, and never
// reached through a link another user planted.
TEST(ArtCacheFolder, IsTheUsersOwnAndNeverALink)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    const QString expected = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tarvelionArt");
    ASSERT_TRUE(expected.startsWith(home.path())) << qPrintable(expected);
    const QString victim = home.path() + QStringLiteral("/documents");
    ASSERT_TRUE(QDir().mkpath(victim));
    const struct {
        const char *name;
        std::function<void()> plant; // what is at the folder's place first
        bool usable;
    } rows[] = {
        {"nothing yet: created owner-only", [] {}, true},
        {"a folder open to all: closed to the owner", [&] {
             ASSERT_TRUE(QDir().mkpath(expected));
             ASSERT_TRUE(QFile::setPermissions(expected, QFileDevice::Permissions(0x7777)));
         }, true},
        {"a link to another folder", [&] {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(expected).absolutePath()));
             ASSERT_TRUE(QFile::link(victim, expected));
         }, false},
        {"a file", [&] {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(expected).absolutePath()));
             QFile f(expected);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }, false},
        {"a folder of another user (run as root only)", [&] {
             ASSERT_TRUE(QDir().mkpath(expected));
             ASSERT_EQ(::chown(QFile::encodeName(expected).constData(), 65534, 65534), 0);
         }, false},
    };
    for (const auto &row : rows) {
        // Only root can hand a folder to another user.
        if (QByteArray(row.name).contains("root") && ::geteuid() != 0)
            continue;
        QFile::remove(expected);
        QDir(expected).removeRecursively();
        row.plant();
        const QString folder = artCacheDirectory();
        EXPECT_NE(folder, QDir::tempPath() + QStringLiteral("/tarvelionArt")) << row.name;
        if (!row.usable) {
            EXPECT_TRUE(folder.isEmpty()) << row.name;
            EXPECT_TRUE(QDir(victim).isEmpty()) << row.name;
            continue;
        }
        EXPECT_EQ(folder, expected) << row.name;
        const QFileInfo info(folder);
        EXPECT_TRUE(info.isDir() && !info.isSymLink()) << row.name;
        EXPECT_EQ((info.permissions() & QFileDevice::Permissions(0x0077)).toInt(), 0) << row.name;
        EXPECT_TRUE(info.permissions() & QFileDevice::WriteOwner) << row.name;
    }
    // The production settings use it.
    QFile::remove(expected);
    QDir(expected).removeRecursively();
    EXPECT_EQ(ArtCacheConfig::production().fileFolder, expected);
    if (savedCacheHome.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", savedCacheHome);
}
#endif

// Ten addresses that send their headers and then nothing fill every download
// slot; a good poster asked for after them still shows, within the time-out
// (or at once when the views that asked for the silent ones are gone).
TEST_F(ArtCacheTest, SilentHostsGiveUpTheirSlots)
{
    server.routePrefix("GET", QStringLiteral("/silent/"), FakeReply::headThenHang(200, 50000));
    const struct {
        const char *name;
        int inactivityMs;
        int overallMs;
        bool cancelSilent;
    } rows[] = {
        // The good poster's own download runs under the same time-outs: they
        // are long enough that a busy machine does not stall it past them.
        {"no byte within the inactivity time-out", 3000, 600000, false},
        {"not done within the overall time-out", 600000, 5000, false},
        {"nobody waits for them any more", 600000, 600000, true},
    };
    int n = 0;
    for (const auto &row : rows) {
        auto cache = makeCache(QStringLiteral("silent%1").arg(n), 2000, [&](ArtCacheConfig &c) {
            c.inactivityTimeoutMs = row.inactivityMs;
            c.overallTimeoutMs = row.overallMs;
        });
        int silentAnswers = 0, silentImages = 0;
        QList<quint64> tickets;
        for (int i = 0; i < 10; ++i) {
            tickets << cache->fetch(server.url(QStringLiteral("/silent/%1-%2.jpg").arg(n).arg(i)), ArtRole::poster,
                                    [&](const QImage &image) {
                                        ++silentAnswers;
                                        silentImages += image.isNull() ? 0 : 1;
                                    });
        }
        ASSERT_EQ(cache->downloadsInFlight(), 10) << row.name;
        if (row.cancelSilent) {
            for (quint64 t : tickets)
                cache->cancel(t);
        }
        // The bound is far beyond every time-out a row uses.
        EXPECT_EQ(fetch(*cache, img({60, 90}, QStringLiteral("good%1").arg(n)), ArtRole::poster, 30000).size(),
                  QSize(60, 90))
            << row.name;
        if (row.cancelSilent) {
            EXPECT_EQ(silentAnswers, 0) << row.name;
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return silentAnswers == 10; }, 30000)) << row.name;
            EXPECT_EQ(silentImages, 0) << row.name;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return cache->downloadsInFlight() == 0; }, 30000)) << row.name;
        for (int i = 0; i < 10; ++i) {
            const QString url = server.url(QStringLiteral("/silent/%1-%2.jpg").arg(n).arg(i));
            EXPECT_FALSE(cache->contains(url, ArtRole::poster)) << row.name;
        }
        ++n;
    }
}

// The network stack opens only six connections to one host: good posters
// that wait for one behind six silent downloads of the same host are not
// silent themselves, and show once the silent ones have been given up.
TEST_F(ArtCacheTest, GoodPostersQueuedBehindSilentOnesOfTheirHostStillShow)
{
    server.routePrefix("GET", QStringLiteral("/silent/"), FakeReply::headThenHang(200, 50000));
    auto cache = makeCache(QStringLiteral("queued"), 2000, [](ArtCacheConfig &c) {
        c.inactivityTimeoutMs = 500;
        c.overallTimeoutMs = 600000;
    });
    int silentAnswers = 0;
    for (int i = 0; i < 6; ++i)
        cache->fetch(server.url(QStringLiteral("/silent/q%1.jpg").arg(i)), ArtRole::poster,
                     [&](const QImage &) { ++silentAnswers; });
    ASSERT_TRUE(server.waitForRequests(6));
    int good = 0, answered = 0;
    for (int i = 0; i < 4; ++i) {
        cache->fetch(img({60, 90}, QStringLiteral("q%1").arg(i)), ArtRole::poster, [&](const QImage &image) {
            ++answered;
            good += image.size() == QSize(60, 90) ? 1 : 0;
        });
    }
    ASSERT_EQ(cache->downloadsInFlight(), 10);
    // The bound is far beyond the time-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 4; }, 30000));
    EXPECT_EQ(good, 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return silentAnswers == 6; }, 30000));
}

// A body beyond the limit is cut off as it arrives (the fallback shows, and
// the host stops being read), whether it announces its length or never ends.
TEST_F(ArtCacheTest, BodiesBeyondTheLimitAreCutOff)
{
    const qint64 limit = 1024 * 1024;
    QByteArray exact = encode(gradientImage({120, 180}), "JPG");
    exact.append(QByteArray(int(limit - exact.size()), '\0')); // bytes after the image's end are ignored
    server.route("GET", QStringLiteral("/endless.jpg"), FakeReply::endless(1ll << 30, "image/jpeg"));
    server.route("GET", QStringLiteral("/announced.jpg"), FakeReply::text(QByteArray(int(limit + 1), '\x7f'), "image/jpeg"));
    server.route("GET", QStringLiteral("/exact.jpg"), FakeReply::text(exact, "image/jpeg"));
    auto cache = makeCache(QStringLiteral("limit"), 2000, [&](ArtCacheConfig &c) {
        c.maxDownloadBytes = limit;
        // Only the limit may end these downloads.
        c.inactivityTimeoutMs = 600000;
        c.overallTimeoutMs = 600000;
    });
    const struct {
        const char *path;
        bool shown;
    } rows[] = {{"/endless.jpg", false}, {"/announced.jpg", false}, {"/exact.jpg", true}};
    for (const auto &row : rows) {
        const QString url = server.url(QString::fromLatin1(row.path));
        EXPECT_EQ(!fetch(*cache, url, ArtRole::poster, 30000).isNull(), row.shown) << row.path;
        EXPECT_EQ(cache->contains(url, ArtRole::poster), row.shown) << row.path;
    }
    // The endless host was read only a little past the limit (what the
    // sockets buffer), not for as long as it would send.
    EXPECT_LT(server.endlessBytesSent(), 64ll * 1024 * 1024);
    EXPECT_EQ(cache->downloadsInFlight(), 0);
}

// Bytes cut short are never shown as a half-grey poster, nor kept.
TEST_F(ArtCacheTest, ImagesCutShortAreNeitherShownNorKept)
{
    const QByteArray jpeg = encode(gradientImage({400, 600}), "JPG");
    const QByteArray bmp = encode(gradientImage({200, 300}), "BMP");
    const QByteArray rle = rleBmp(400, 600);
    ASSERT_FALSE(decodeArtImage(jpeg, ArtRole::poster).image.isNull());
    ASSERT_FALSE(decodeArtImage(bmp, ArtRole::poster).image.isNull());
    ASSERT_FALSE(decodeArtImage(rle, ArtRole::poster).image.isNull());
    const struct {
        const char *name;
        FakeReply reply;
    } rows[] = {
        // The connection closes before the announced length has come.
        {"body shorter than its Content-Length",
         FakeReply::garbage("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: "
                            + QByteArray::number(jpeg.size()) + "\r\n\r\n" + jpeg.left(jpeg.size() * 2 / 3))},
        // Whole replies whose image is cut.
        {"a JPEG without its last part", FakeReply::text(jpeg.left(jpeg.size() * 9 / 10), "image/jpeg")},
        {"a JPEG without its end marker", FakeReply::text(jpeg.left(jpeg.size() - 2), "image/jpeg")},
        {"a BMP without its last rows", FakeReply::text(bmp.left(bmp.size() * 9 / 10), "image/bmp")},
        {"a run-length BMP without its end", FakeReply::text(rle.left(rle.size() * 3 / 5), "image/bmp")},
    };
    auto cache = makeCache(QStringLiteral("cut"));
    int n = 0;
    for (const auto &row : rows) {
        const QString path = QStringLiteral("/cut%1.jpg").arg(n++);
        server.route("GET", path, row.reply);
        const QString url = server.url(path);
        EXPECT_TRUE(fetch(*cache, url).isNull()) << row.name;
        EXPECT_FALSE(cache->contains(url, ArtRole::poster)) << row.name;
        EXPECT_FALSE(QFile::exists(cache->filePath(url, ArtRole::poster))) << row.name;
    }
}

// A cached file that no longer decodes whole (cut by a full disk or a crash)
// is deleted and downloaded again, not served half grey.
TEST_F(ArtCacheTest, ACachedFileCutShortIsDownloadedAgain)
{
    const QByteArray jpeg = encode(gradientImage({400, 600}), "JPG");
    server.route("GET", QStringLiteral("/poster.jpg"), FakeReply::text(jpeg, "image/jpeg"));
    const QString url = server.url(QStringLiteral("/poster.jpg"));
    QString file;
    {
        auto cache = makeCache(QStringLiteral("cutfile"));
        ASSERT_EQ(fetch(*cache, url).size(), QSize(240, 360));
        file = cache->filePath(url, ArtRole::poster);
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(f.size() / 2));
    f.close();
    auto cache = makeCache(QStringLiteral("cutfile"));
    ASSERT_TRUE(cache->contains(url, ArtRole::poster));
    EXPECT_EQ(fetch(*cache, url).size(), QSize(240, 360));
    EXPECT_EQ(server.requestsTo(QStringLiteral("/poster.jpg")).size(), 2);
    // The file on disk is whole again.
    QFile again(file);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(artBytesComplete(again.readAll(), "jpeg"));
}

// An image that would be decoded whole at many megapixels before being
// brought down to its role's size shows the fallback; a JPEG, which the
// reader decodes at an eighth of each side, may be larger.
TEST_F(ArtCacheTest, ImagesTooLargeToDecodeShowTheFallback)
{
    QImage mono(5000, 5000, QImage::Format_Mono);
    mono.fill(1);
    QImage monoSmaller(3000, 4000, QImage::Format_Mono);
    monoSmaller.fill(0);
    QImage grey(4800, 6400, QImage::Format_Grayscale8);
    grey.fill(90);
    const struct {
        const char *name;
        QByteArray bytes;
        QSize decoded; // empty: the fallback
    } rows[] = {
        {"a run-length BMP of 5600x5600", rleBmp(5600, 5600), {}},
        {"a PNG of 5000x5000", encode(mono, "PNG"), {}},
        {"a PNG of 3000x4000", encode(monoSmaller, "PNG"), {240, 320}},
        {"a JPEG of 4800x6400", encode(grey, "JPG"), {240, 320}},
    };
    for (const auto &row : rows) {
        ASSERT_LT(row.bytes.size(), 2 * 1024 * 1024) << row.name;
        const ArtDecodeResult result = decodeArtImage(row.bytes, ArtRole::poster, 16ll * 1000 * 1000);
        EXPECT_EQ(result.image.isNull(), row.decoded.isEmpty()) << row.name;
        if (!row.decoded.isEmpty()) {
            EXPECT_EQ(result.image.size(), row.decoded) << row.name;
        }
        EXPECT_EQ(result.failure.isEmpty(), !row.decoded.isEmpty()) << row.name;
    }
    // Through the cache: the fallback, and nothing kept.
    server.route("GET", QStringLiteral("/huge.bmp"), FakeReply::text(rows[0].bytes, "image/bmp"));
    auto cache = makeCache(QStringLiteral("huge"));
    const QString url = server.url(QStringLiteral("/huge.bmp"));
    EXPECT_TRUE(fetch(*cache, url).isNull());
    EXPECT_FALSE(cache->contains(url, ArtRole::poster));
}

// Decoded images stay in memory within the limits of the decoded-image cache:
// one used again is neither read from disk nor downloaded; the least recently
// used goes first.
TEST_F(ArtCacheTest, DecodedImagesStayInMemoryWithinTheLimits)
{
    const qint64 imageBytes = 40 * 60 * 4; // a 40x60 poster decoded
    const struct {
        const char *name;
        int images;
        qint64 bytes;
        int kept; // of a, b, c, d fetched in that order: the last `kept`
    } rows[] = {
        {"three images at most", 3, 1024 * 1024, 3},
        {"bytes for two at most", 120, 2 * imageBytes + 10, 2},
        {"no memory cache", 0, 0, 0},
    };
    int n = 0;
    for (const auto &row : rows) {
        auto cache = makeCache(QStringLiteral("memory%1").arg(n), 2000, [&](ArtCacheConfig &c) {
            c.memoryImages = row.images;
            c.memoryBytes = row.bytes;
        });
        QStringList urls;
        for (const char *name : {"a", "b", "c", "d"})
            urls << img({40, 60}, QStringLiteral("m%1%2").arg(n).arg(QLatin1String(name)));
        for (const QString &url : urls)
            ASSERT_EQ(fetch(*cache, url).size(), QSize(40, 60)) << row.name;
        EXPECT_EQ(cache->memoryCount(), row.kept) << row.name;
        EXPECT_LE(cache->memoryBytesHeld(), row.bytes) << row.name;
        // With the files gone, only memory can answer without a download.
        for (const QString &url : urls)
            ASSERT_TRUE(QFile::remove(cache->filePath(url, ArtRole::poster)));
        for (int i = 3; i >= 0; --i) {
            const QString path = QUrl(urls[i]).path();
            ASSERT_EQ(fetch(*cache, urls[i]).size(), QSize(40, 60)) << row.name;
            const bool inMemory = i >= 4 - row.kept;
            EXPECT_EQ(server.requestsTo(path).size(), inMemory ? 1 : 2) << row.name << " " << i;
        }
        ++n;
    }
}

// The app's decoded-image limits are the ones the artwork cache keeps to.
TEST(ArtCacheMemory, TheAppsLimitsAreTheCachesLimits)
{
    EXPECT_EQ(ImageCacheLimits::current().maxImages, 120);
    EXPECT_EQ(ImageCacheLimits::current().maxBytes, 64ll * 1024 * 1024);
    const ImageCacheLimits saved = ImageCacheLimits::current();
    ImageCacheLimits::current().maxImages = 7;
    ImageCacheLimits::current().maxBytes = 12345;
    const ArtCacheConfig config = ArtCacheConfig::production();
    ImageCacheLimits::current() = saved;
    EXPECT_EQ(config.memoryImages, 7);
    EXPECT_EQ(config.memoryBytes, 12345);
}
