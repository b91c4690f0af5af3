// The artwork cache against the fake backend serving images made here.

#include "components/art_cache_manager.h"
#include "components/art_cache_trim.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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

// Serves "/img/<w>x<h>/<anything>.jpg" as a JPEG of that size.
void serveImages(FakeBackend &server, int delayMs = 0)
{
    server.routePrefix("GET", QStringLiteral("/img/"), [delayMs](const FakeRequest &r) {
        static const QRegularExpression sizeRx(QStringLiteral("^/img/(\\d+)x(\\d+)/"));
        const auto m = sizeRx.match(r.path);
        const QSize size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize(10, 10);
        FakeReply reply = FakeReply::text(imageBytes(size), "image/jpeg");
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

    std::unique_ptr<ArtCacheManager> makeCache(const QString &name = QStringLiteral("c"), int maxEntries = 2000)
    {
        ArtCacheConfig config;
        config.fileFolder = dir.path() + QLatin1Char('/') + name + QStringLiteral("/files");
        config.indexPath = dir.path() + QLatin1Char('/') + name + QStringLiteral("/support/tarvelionArt.json");
        config.maxEntries = maxEntries;
        config.now = [this] { return now; };
        return std::make_unique<ArtCacheManager>(config);
    }

    // Fetches and waits for the answer; a null image is the fallback.
    QImage fetch(ArtCacheManager &cache, const QString &url, ArtRole role = ArtRole::poster)
    {
        bool done = false;
        QImage out;
        cache.fetch(url, role, [&](const QImage &image) {
            out = image;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)) << qPrintable(url);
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 2000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests() >= 10; }, 3000));
    spinFor(200);
    // The other five wait until a slot frees.
    EXPECT_EQ(requests(), 10);
    EXPECT_EQ(cache->downloadsInFlight(), 10);
    EXPECT_EQ(cache->downloadsQueued(), 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 15; }, 8000));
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 11; }, 5000));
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
