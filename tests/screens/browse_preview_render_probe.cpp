// The browse page's live preview drawn for real: the page on a window with
// OpenGL, one channel whose stream (a local solid-colour clip on a loopback
// server) plays through the real player when its row is activated. Read back
// from the window, the clip's colour must lie inside the measured slot and
// nowhere else; activated again, the preview fills the page to its corners.
//
// Run by browse_preview_render_test under an X server the test starts, with
// Mesa's software OpenGL: the offscreen platform of the other screen tests
// has no OpenGL, and the video surface draws nothing without it.
//
// Set TARVELION_RENDER_SHOTS to a folder to keep the grabbed windows as PNGs.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/watch_history_store.h"
#include "playback/mpv_library.h"
#include "playback/mpv_media_player.h"
#include "screens/browse/browse_screen_model.h"
#include "tests/support/media_fixtures.h"
#include "tests/support/media_server.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Magenta: no colour of the page's palette, and one a solid frame keeps
// within a few steps through the encoder's 4:2:0 colour.
constexpr QRgb kClip = 0xff00ff;
constexpr int kTolerance = 48;

bool isClip(const QColor &c)
{
    return c.isValid() && std::abs(c.red() - qRed(kClip)) <= kTolerance
           && std::abs(c.green() - qGreen(kClip)) <= kTolerance && std::abs(c.blue() - qBlue(kClip)) <= kTolerance;
}

std::string text(const QColor &c)
{
    return c.isValid() ? QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString()
                       : std::string("no pixel");
}

// Clip-coloured pixels of the image outside `allowed` (in window pixels).
int clipPixelsOutside(const QImage &shot, const QRect &allowed)
{
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            count += !allowed.contains(x, y) && isClip(shot.pixelColor(x, y));
    return count;
}

QColor at(const QImage &shot, const QPoint &p)
{
    return shot.valid(p) ? shot.pixelColor(p) : QColor();
}

// Grabs the window until `done` holds of the grab or the time is up; a grab
// draws a whole frame in software, so they are spaced.
QImage grabUntil(ScreenView &v, const std::function<bool(const QImage &)> &done, int timeoutMs)
{
    QImage last;
    QElapsedTimer sinceGrab;
    v.waitUntil(
        [&] {
            if (sinceGrab.isValid() && sinceGrab.elapsed() < 200)
                return false;
            sinceGrab.start();
            last = v.grab();
            return done(last);
        },
        timeoutMs);
    return last;
}

void keep(const QImage &shot, const char *name)
{
    const QString dir = qEnvironmentVariable("TARVELION_RENDER_SHOTS");
    if (!dir.isEmpty())
        shot.save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace

TEST(BrowsePreviewRender, LivePreviewDrawsInItsSlotThenFillsThePage)
{
    QString error;
    if (!MpvLibrary::load(&error))
        GTEST_SKIP() << "libmpv not loadable: " << error.toStdString();
    if (!MediaFixtures::available())
        GTEST_SKIP() << "ffmpeg is not available to make the clip";
    const QString clip = MediaFixtures::solidTs(QColor(kClip).name().mid(1), 120);
    ASSERT_FALSE(clip.isEmpty()) << MediaFixtures::lastError().toStdString();

    ScopedPrefs prefs;
    MediaServer server;
    ASSERT_TRUE(server.listen());
    server.setRoute(QStringLiteral("/live/u/p/1.ts"), MediaRoute::serveFile(clip));

    AppControllerDeps deps;
    deps.mediaPlayer = [] { return std::make_unique<MpvMediaPlayer>(MpvMediaPlayer::Config{QStringLiteral("null")}); };
    auto controller = std::make_unique<AppController>(std::move(deps));
    runTask(controller->settings()->load());
    runTask(controller->history()->load());
    StreamItem channel;
    channel.id = QStringLiteral("1");
    channel.categoryId = QStringLiteral("10");
    channel.type = QStringLiteral("live");
    channel.name = QStringLiteral("Solid");
    channel.url = server.url(QStringLiteral("/live/u/p/1.ts"));
    controller->setLiveCategories({Category{QStringLiteral("10"), QStringLiteral("Colour")}});
    controller->setLiveItems(StreamItemList({channel}));
    // The home screen hands the picture to the browse place as it opens the page.
    controller->setPlayerSurface(PlayerSurface::browse);

    // OpenGL before the first window: the video surface draws through it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    auto view = std::make_unique<ScreenView>(QSize(1280, 720), ScreenView::Rendering::programChoice);
    ScreenView &v = *view;
    ASSERT_TRUE(v.loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml")),
                           {{"controller", QVariant::fromValue(controller.get())}, {"sectionKind", "live"}}))
        << v.error().toStdString();
    auto *model = qvariant_cast<BrowseScreenModel *>(v.topPage()->property("browse"));
    ASSERT_TRUE(model);
    QQuickItem *stack = nullptr;
    QQuickItem *row = nullptr;
    ASSERT_TRUE(v.waitUntil(
        [&] {
            stack = v.find(QStringLiteral("browseStack"));
            row = v.find(QStringLiteral("row_0"));
            return stack && row && !model->slotRect().isEmpty();
        },
        20000));

    // The slot in window pixels, and points around it: just left of it, just
    // below it, and the page's top right corner.
    const QRect slot = stack->mapRectToScene(model->slotRect()).toAlignedRect();
    const QImage window = v.grab();
    const QPoint inside(slot.center().x(), slot.top() + slot.height() * 3 / 5);
    const QPoint left(slot.left() - 12, slot.center().y());
    const QPoint below(slot.center().x(), slot.bottom() + 12);
    const QPoint corner(window.width() - 10, 10);
    ASSERT_TRUE(window.valid(left) && window.valid(below)) << "slot " << slot.x() << ',' << slot.y() << ' '
                                                          << slot.width() << 'x' << slot.height();
    ASSERT_FALSE(slot.contains(corner));
    // Nothing of the page itself has the clip's colour.
    keep(window, "before");
    ASSERT_EQ(clipPixelsOutside(window, QRect()), 0);

    // The row activated: the channel plays in the slot.
    row->forceActiveFocus();
    v.key(Qt::Key_Return);
    ASSERT_TRUE(v.waitUntil([&] { return controller->currentItem() && controller->currentItem()->id == "1"; }, 20000));
    const QImage playing = grabUntil(v, [&](const QImage &shot) { return isClip(at(shot, inside)); }, 45000);
    keep(playing, "slot");
    EXPECT_TRUE(isClip(at(playing, inside))) << "inside the slot: " << text(at(playing, inside)) << ", player "
                                             << playerStatusText(controller->status()).toStdString();
    EXPECT_FALSE(isClip(at(playing, left))) << "left of the slot: " << text(at(playing, left));
    EXPECT_FALSE(isClip(at(playing, below))) << "below the slot: " << text(at(playing, below));
    EXPECT_FALSE(isClip(at(playing, corner))) << "corner: " << text(at(playing, corner));
    // The picture lies over the slot, not beyond it (a pixel of slack for
    // the scaled edge).
    EXPECT_EQ(clipPixelsOutside(playing, slot.adjusted(-1, -1, 1, 1)), 0);
    // The playing row's bars step with the picture's frames rather than
    // asking the window for frames of their own.
    QQuickItem *bars = row->findChild<QQuickItem *>(QStringLiteral("rowEqualizer"));
    ASSERT_TRUE(bars);
    EXPECT_TRUE(v.waitUntil([&] { return bars->property("stepping").toBool(); }, 20000));

    // Activated again: the preview fills the page, the same picture.
    row->forceActiveFocus();
    v.key(Qt::Key_Return);
    ASSERT_TRUE(v.waitUntil([&] { return model->previewExpanded(); }, 20000));
    const QImage expanded = grabUntil(v, [&](const QImage &shot) { return isClip(at(shot, corner)); }, 30000);
    keep(expanded, "expanded");
    EXPECT_TRUE(isClip(at(expanded, corner))) << "corner: " << text(at(expanded, corner));
    EXPECT_TRUE(isClip(at(expanded, left))) << "left of the slot: " << text(at(expanded, left));

    // The window and its render context go before the player.
    view.reset();
    controller->dispose();
    controller.reset();
    server.close();
}
