// ArtImage in a real window: the image through the cache and the provider,
// the placeholder while it loads, the fallback for anything else.

#include "components/art_cache_manager.h"
#include "components/art_image_provider.h"
#include "tests/components/quick_view.h"
#include "tests/support/fake_backend.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QQuickItemGrabResult>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray jpeg(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

class ArtImageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        server.route("GET", QStringLiteral("/big.jpg"), FakeReply::text(jpeg({2000, 3000}, QColor(30, 160, 60)), "image/jpeg"));
        server.route("GET", QStringLiteral("/slow.jpg"),
                     FakeReply::text(jpeg({200, 300}, QColor(30, 160, 60)), "image/jpeg").after(400));
        server.route("GET", QStringLiteral("/stalled.jpg"),
                     FakeReply::text(jpeg({200, 300}, QColor(30, 160, 60)), "image/jpeg").after(3000));
        server.route("GET", QStringLiteral("/missing.jpg"), FakeReply::empty(404));
        server.route("GET", QStringLiteral("/noise.jpg"), FakeReply::text("not an image", "image/jpeg"));
        ArtCacheConfig config;
        config.fileFolder = dir.path() + QStringLiteral("/files");
        config.indexPath = dir.path() + QStringLiteral("/tarvelionArt.json");
        cache = std::make_unique<ArtCacheManager>(config);
        ArtCacheManager::setInstance(cache.get());
    }
    void TearDown() override { ArtCacheManager::setInstance(nullptr); }

    QByteArray qml(const QString &url)
    {
        return QStringLiteral(R"(
            import QtQuick
            import Tarvelion
            Item {
                ArtImage {
                    objectName: "art"; width: 240; height: 360
                    url: "%1"
                    role: ArtRole.Poster
                    fallback: Component { Rectangle { objectName: "fallbackBox"; color: "#FF0000FF" } }
                }
            })").arg(url).toUtf8();
    }

    QTemporaryDir dir;
    FakeBackend server;
    std::unique_ptr<ArtCacheManager> cache;
};

// Lets go of the view's artwork before the window goes. Qt's software scene
// graph frees the texture of a cached image only in a frame drawn after the
// image left the pixmap cache, and a closing window purges that cache only
// once its render context is gone: the texture would never be freed (a leak
// the sanitiser reports). So: no image, the cache purged, one more frame.
void releaseArtwork(QuickView &v)
{
    v.item("art")->setProperty("url", QString());
    v.view.releaseResources();
    QSignalSpy drawn(&v.view, &QQuickWindow::afterFrameEnd);
    v.view.update();
    drawn.wait(1000);
}

} // namespace

TEST_F(ArtImageView, ShowsTheImageDecodedAtItsRoleSize)
{
    QuickView v(qml(server.url(QStringLiteral("/big.jpg"))));
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *art = v.item("art");
    QQuickItem *image = v.item("artImage");
    ASSERT_TRUE(art && image);
    ASSERT_TRUE(QTest::qWaitFor([&] { return art->property("loaded").toBool(); }, 5000));
    // The image the view holds is the small one.
    EXPECT_EQ(image->property("implicitWidth").toInt(), 240);
    EXPECT_EQ(image->property("implicitHeight").toInt(), 360);
    QTest::qWait(250); // past the fade
    const QColor centre = v.grab().pixelColor(120, 180);
    EXPECT_NEAR(centre.green(), 160, 12);
    EXPECT_NEAR(centre.red(), 30, 12);
    EXPECT_FALSE(v.item("fallbackBox"));
    releaseArtwork(v);
}

TEST_F(ArtImageView, PlaceholderWhileLoading)
{
    QuickView v(qml(server.url(QStringLiteral("/slow.jpg"))));
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *placeholder = v.item("artPlaceholder");
    ASSERT_TRUE(placeholder);
    QTest::qWait(100);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_EQ(v.grab().pixelColor(120, 180), QColor(0x12, 0x18, 0x26));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.item("art")->property("loaded").toBool(); }, 5000));
    QTest::qWait(250);
    EXPECT_FALSE(placeholder->isVisible());
    releaseArtwork(v);
}

TEST_F(ArtImageView, FallbackForAnythingButAnImage)
{
    const QString port = QString::number(server.port());
    const struct {
        const char *name;
        QString url;
        bool reachesServer;
    } rows[] = {
        {"capital scheme", QStringLiteral("HTTP://127.0.0.1:") + port + QStringLiteral("/big.jpg"), false},
        {"file path", QStringLiteral("/tmp/poster.jpg"), false},
        {"empty", QString(), false},
        {"404", server.url(QStringLiteral("/missing.jpg")), true},
        {"bytes that are no image", server.url(QStringLiteral("/noise.jpg")), true},
    };
    for (const auto &row : rows) {
        server.clearRequests();
        QuickView v(qml(row.url));
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        ASSERT_TRUE(QTest::qWaitFor([&] { return v.item("fallbackBox") != nullptr; }, 5000)) << row.name;
        QTest::qWait(150);
        EXPECT_EQ(v.grab().pixelColor(120, 180), QColor(0, 0, 255)) << row.name;
        EXPECT_EQ(server.requestCount() > 0, row.reachesServer) << row.name;
    }
}

// Qt frees an image response only once it has finished, and cancels the
// responses of a view (or an engine) that goes: each case must finish the
// response at once, while its download is still under way.
TEST_F(ArtImageView, AWaitingResponseFinishesWhenCancelledOrWhenTheCacheGoes)
{
    const struct {
        const char *name;
        bool cacheGoes;
    } rows[] = {{"cache gone", true}, {"cancelled", false}};
    for (const auto &row : rows) {
        server.clearRequests();
        ArtImageProvider provider;
        const QString id = artImageSource(server.url(QStringLiteral("/stalled.jpg")), ArtRole::poster)
                               .toString()
                               .mid(QStringLiteral("image://art/").size());
        std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, {}));
        QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() > 0; }, 2000)) << row.name;
        EXPECT_EQ(finished.count(), 0) << row.name;
        if (row.cacheGoes) {
            ArtCacheManager::setInstance(nullptr);
            cache.reset();
        } else {
            response->cancel();
        }
        EXPECT_EQ(finished.count(), 1) << row.name;
        EXPECT_EQ(response->errorString(), artUnavailableText()) << row.name;
        // Nothing more comes once the answer is given.
        QTest::qWait(50);
        EXPECT_EQ(finished.count(), 1) << row.name;
        response.reset();
        if (!cache) {
            ArtCacheConfig config;
            config.fileFolder = dir.path() + QStringLiteral("/files");
            config.indexPath = dir.path() + QStringLiteral("/tarvelionArt.json");
            cache = std::make_unique<ArtCacheManager>(config);
            ArtCacheManager::setInstance(cache.get());
        }
    }
}
