// The views of the playback layer in an offscreen window: the no-signal
// placeholder in its two looks, and the video view's subtitle line and its
// guarded build.

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/crash_log.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads small QML scenes into a ScreenView window and checks them in two ways: by the properties
// and geometry of items found by objectName, and by the colours in a grabbed frame. The
// placeholder tests feed a plain host with compact and message. The player view tests use
// PlayerViewPage, where a real AppController sits on a fake player, so that a raised subtitle line
// passes through the controller to the text on screen. A frame has to be drawn after a change
// before its pixels can be read.
const QByteArray kPlaceholderHost = R"(
    import QtQuick
    import Tarvelion
    Rectangle {
        color: "#000000"
        property bool compact
        property string message
        NoSignalPlaceholder {
            objectName: "placeholder"
            anchors.centerIn: parent
            width: parent.compact ? 320 : 900
            height: parent.compact ? 180 : 500
            compact: parent.compact
            text: parent.message
        }
    })";

// 120 words of 11 letters and 119 spaces make 1439 characters, far more than the line limit of
// either look can hold.
QString longMessage()
{
    QStringList words;
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("unavailable");
    return words.join(QLatin1Char(' '));
}

} // namespace

TEST(NoSignalPlaceholder, LooksAndFallbackText)
{
    // The last four fields are the same for all messages of one look; they depend on compact
    // alone. The pixel sizes are in scene units.
    struct Case {
        bool compact;
        QString message;
        QString shown;
        int glyph;
        int fontPx;
        int maxLines;
        int sideSpace;
    };
    // Spaces, a tab and a line break must fall back just as the empty text does, so a test for
    // emptiness alone would not be enough in the placeholder.
    const Case cases[] = {
        {true, QString(), QStringLiteral("No Signal"), 22, 12, 3, 12},
        {true, QStringLiteral("   "), QStringLiteral("No Signal"), 22, 12, 3, 12},
        {true, QStringLiteral("Stream unavailable"), QStringLiteral("Stream unavailable"), 22, 12, 3, 12},
        {false, QString(), QStringLiteral("No Signal"), 28, 15, 4, 28},
        {false, QStringLiteral("\t\n"), QStringLiteral("No Signal"), 28, 15, 4, 28},
        {false, QStringLiteral("Stream unavailable"), QStringLiteral("Stream unavailable"), 28, 15, 4, 28},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("compact=%1 message='%2'").arg(c.compact).arg(c.message).toStdString());
        ScreenView v(QSize(1280, 720));
        ASSERT_TRUE(v.loadQml(kPlaceholderHost, {{"compact", c.compact}, {"message", c.message}})) << v.error().toStdString();
        QQuickItem *text = v.find(QStringLiteral("noSignalText"));
        QQuickItem *glyph = v.find(QStringLiteral("noSignalGlyph"));
        QQuickItem *column = v.find(QStringLiteral("noSignalColumn"));
        QQuickItem *placeholder = v.find(QStringLiteral("placeholder"));
        ASSERT_TRUE(text && glyph && column && placeholder);
        EXPECT_EQ(text->property("text").toString(), c.shown);
        EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), c.fontPx);
        EXPECT_EQ(text->property("maximumLineCount").toInt(), c.maxLines);
        EXPECT_EQ(int(glyph->width()), c.glyph);
        EXPECT_EQ(int(column->x()), c.sideSpace);
        // The gap on the right is worked out from the widths. In the compact place 320 - 2 * 12
        // leaves a column of 296 px, in the full one 900 - 2 * 28 leaves 844 px.
        EXPECT_EQ(int(placeholder->width() - column->x() - column->width()), c.sideSpace);
        // Centred both ways in the place.
        const QPointF glyphCentre = glyph->mapToItem(placeholder, QPointF(glyph->width() / 2, 0));
        // One pixel of slack, since half of an odd size does not land on a whole pixel.
        EXPECT_NEAR(glyphCentre.x(), placeholder->width() / 2, 1.0);
        EXPECT_NEAR(column->y() + column->height() / 2, placeholder->height() / 2, 1.0);
        // The amber glyph is drawn (at 88 % over black).
        ASSERT_TRUE(v.waitForFrame());
        const QImage frame = v.grab();
        // The frame is indexed in scene coordinates, so the glyph's box is mapped out of its own
        // item first. Using it directly as pixel indexes takes one pixel per scene unit.
        const QRectF glyphRect = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        // One matching pixel is enough; both loops stop as soon as it is found.
        bool amberSeen = false;
        for (int y = int(glyphRect.top()); y < int(glyphRect.bottom()) && !amberSeen; ++y)
            for (int x = int(glyphRect.left()); x < int(glyphRect.right()) && !amberSeen; ++x) {
                const QColor px = frame.pixelColor(x, y);
                // Strong red and green with little blue. The black ground fails on red and white
                // text fails on blue, so neither can pass for the glyph.
                amberSeen = px.red() > 200 && px.green() > 150 && px.blue() < 60;
            }
        EXPECT_TRUE(amberSeen);
        // Saves pictures only when the variable is set. Of the cases only one per look has a truly
        // empty message, so each file is written once.
        if (qEnvironmentVariableIsSet("TARVELION_VIEW_PNG_DIR") && c.message.isEmpty())
            frame.save(qEnvironmentVariable("TARVELION_VIEW_PNG_DIR") +
                       (c.compact ? QStringLiteral("/no-signal-compact.png") : QStringLiteral("/no-signal-full.png")));
    }
}

TEST(NoSignalPlaceholder, LongMessageStopsAtItsLineLimitWithAnEllipsis)
{
    for (const bool compact : {true, false}) {
        ScreenView v(QSize(1280, 720));
        ASSERT_TRUE(v.loadQml(kPlaceholderHost, {{"compact", compact}, {"message", longMessage()}}));
        QQuickItem *text = v.find(QStringLiteral("noSignalText"));
        ASSERT_TRUE(text);
        // A frame comes first, so that the text is laid out at its final width before its lines
        // are counted.
        ASSERT_TRUE(v.waitForFrame());
        EXPECT_EQ(text->property("lineCount").toInt(), compact ? 3 : 4) << compact;
        // A text that just fills the limit has the same lineCount; truncated shows that words were
        // really cut.
        EXPECT_TRUE(text->property("truncated").toBool()) << compact;
    }
}

namespace {

// A full-player view over a blue page, on a controller with a fake player;
// the view sits 40 px in from each edge so its black box shows against the
// page.
struct PlayerViewPage {
    ScopedPrefs prefs;
    // Holds the crash log of this page and is removed together with it.
    QTemporaryDir crashDir;
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> controller;
    // Declared after the controller, so the window and the items bound to the controller are
    // destroyed first.
    ScreenView view{QSize(800, 450)};
    // A constructor has no result to return, so the outcome of the load is kept here and the tests
    // assert it before they look for items.
    bool ok = false;

    // An empty content leaves the property out and the view builds its own content; any other URL
    // is built in its place.
    explicit PlayerViewPage(const QUrl &content = {})
    {
        // Set before the controller exists, so that reports made while it is being built already
        // go to the temporary directory.
        setCrashLogPathForTesting(crashDir.filePath(QStringLiteral("crash.log")));
        // Crash entries found later therefore come from this page and not from one built before
        // it.
        AppLog::instance().clear();
        AppControllerDeps deps;
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        controller = std::make_unique<AppController>(std::move(deps));
        // The view below is for this same place, so it has to be the active one for the subtitle
        // line to show.
        controller->setPlayerSurface(PlayerSurface::player);
        QByteArray qml = R"(
            import QtQuick
            import Tarvelion
            Rectangle {
                required property AppController appController
                color: "#0000ff"
                NativePlayerView {
                    objectName: "playerView"
                    anchors.fill: parent
                    anchors.margins: 40
                    controller: parent.appController
                    surface: Enums.PlayerSurface.player
                    radius: 0
                    CONTENT
                }
            })";
        // CONTENT is a marker in the text above. replace() changes each occurrence, so the word
        // must not appear in the QML in capitals anywhere else.
        qml.replace("CONTENT", content.isEmpty() ? QByteArray() : "content: \"" + content.toString().toUtf8() + "\"");
        // The root declares appController as required, so it has to be given as an initial value;
        // without it the load fails.
        ok = view.loadQml(qml, {{"appController", QVariant::fromValue(controller.get())}});
    }
    ~PlayerViewPage()
    {
        // The controller shuts down while the view and the temporary crash path are still in
        // place. The path is put back before the directory goes with the members.
        controller->dispose();
        setCrashLogPathForTesting({});
    }
    // White pixels (subtitle glyphs) in the band above the view's bottom margin.
    int whitePixelsNearTheBottom()
    {
        // The change under test was made just before the call, so a new frame has to be drawn
        // before the grab.
        view.waitForFrame();
        const QImage frame = view.grab();
        int count = 0;
        // Window height 450, less the 40 px page margin and the 24 px below the text, gives 386 as
        // the lower edge; the band is rows 326 to 385. These numbers repeat the window size and
        // the margins and must change along with them.
        for (int y = 450 - 40 - 24 - 60; y < 450 - 40 - 24; ++y)
            for (int x = 40; x < 800 - 40; ++x) {
                const QColor c = frame.pixelColor(x, y);
                // The comparison adds 0 or 1. Needing all three channels high leaves out the blue
                // page as well as the black box.
                count += c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        return count;
    }
};

} // namespace

TEST(NativePlayerView, DrawsTheSubtitleLineWhileItsPlaceShowsThePicture)
{
    PlayerViewPage page;
    ASSERT_TRUE(page.ok) << page.view.error().toStdString();
    ASSERT_TRUE(page.player);
    QQuickItem *text = page.view.find(QStringLiteral("subtitleText"));
    QQuickItem *backdrop = page.view.find(QStringLiteral("subtitleBackdrop"));
    QQuickItem *playerView = page.view.find(QStringLiteral("playerView"));
    ASSERT_TRUE(text && backdrop && playerView);
    // The band starts without white, so white found later can only come from a subtitle line.
    EXPECT_EQ(page.whitePixelsNearTheBottom(), 0);

    int lineSignals = 0;
    QObject::connect(page.controller.get(), &AppController::subtitleTextChanged, [&] { ++lineSignals; });
    page.player->raiseSubtitleText(QStringLiteral("Hello <b>there</b>"));
    // The event loop gets no turn in between, so the signal has to arrive within the raising call
    // itself.
    EXPECT_EQ(lineSignals, 1);
    EXPECT_EQ(page.controller->subtitleText(), QStringLiteral("Hello <b>there</b>"));
    // Plain text: the markup shows as typed.
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Hello <b>there</b>"));
    EXPECT_EQ(text->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(backdrop->isVisible());
    EXPECT_EQ(text->property("font").value<QFont>().pixelSize(), 32);
    EXPECT_EQ(text->property("font").value<QFont>().weight(), QFont::Normal);
    EXPECT_EQ(text->property("lineHeightMode").toInt(), 1); // fixed pitch
    // 32 px times 1.4 gives a pitch of 44.8 px for each line.
    EXPECT_NEAR(text->property("lineHeight").toDouble(), 32 * 1.4, 0.01);
    // The first byte is the alpha: 0xAA is 170 of 255, a black that covers two thirds.
    EXPECT_EQ(backdrop->property("color").value<QColor>(), QColor::fromRgba(0xAA000000));
    // 16 px from the sides, 24 px from the bottom, the backdrop centred
    // around the line itself.
    const QRectF textRect = text->mapRectToItem(playerView, QRectF(0, 0, text->width(), text->height()));
    // Both boxes are mapped into the view, so they can be compared whatever items they sit in.
    const QRectF backRect = backdrop->mapRectToItem(playerView, QRectF(0, 0, backdrop->width(), backdrop->height()));
    // The view is 800 - 80 = 720 px wide and 450 - 80 = 370 px high, so the text item spans 16 to
    // 704 across and ends at 346.
    EXPECT_DOUBLE_EQ(textRect.left(), 16);
    EXPECT_DOUBLE_EQ(playerView->width() - textRect.right(), 16);
    EXPECT_DOUBLE_EQ(playerView->height() - textRect.bottom(), 24);
    EXPECT_NEAR(backRect.center().x(), playerView->width() / 2, 0.5);
    // The text item takes the whole width between the side margins, while the backdrop covers only
    // as much as the line needs.
    EXPECT_LT(backRect.width(), textRect.width());
    EXPECT_DOUBLE_EQ(backRect.bottom(), textRect.bottom());
    // A loose floor that tells drawn text from none without tying the test to the shapes of one
    // font.
    EXPECT_GT(page.whitePixelsNearTheBottom(), 20);

    // Two lines stack upwards from the same bottom margin.
    const double oneLine = backRect.height();
    page.player->raiseSubtitleText(QStringLiteral("One\nTwo"));
    EXPECT_EQ(text->property("lineCount").toInt(), 2);
    // Padding in the backdrop is counted twice on the right side and once on the left, so 2 px of
    // slack also keeps such padding small.
    EXPECT_NEAR(backdrop->height(), 2 * oneLine, 2.0);

    // The export puts another line on screen, but the checks that follow only ask whether a line
    // is drawn, so they hold with and without it.
    if (qEnvironmentVariableIsSet("TARVELION_VIEW_PNG_DIR")) {
        page.player->raiseSubtitleText(QStringLiteral("A subtitle line\nand a second one"));
        page.view.waitForFrame();
        page.view.grab().save(qEnvironmentVariable("TARVELION_VIEW_PNG_DIR") + QStringLiteral("/subtitle.png"));
    }

    // Another place holds the picture: no line here.
    page.controller->setPlayerSurface(PlayerSurface::browse);
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(page.whitePixelsNearTheBottom(), 0);
    // No line is raised again here: the text was only hidden, and it returns with the place.
    page.controller->setPlayerSurface(PlayerSurface::player);
    EXPECT_GT(page.whitePixelsNearTheBottom(), 20);

    // End of file and stop both take the line away.
    page.player->raiseCompleted(true);
    EXPECT_EQ(page.controller->subtitleText(), QString());
    EXPECT_EQ(page.whitePixelsNearTheBottom(), 0);
    // A line after the end of the file shows as usual, and it gives the stop below something to
    // take away.
    page.player->raiseSubtitleText(QStringLiteral("Back again"));
    EXPECT_GT(page.whitePixelsNearTheBottom(), 20);
    runTask(page.controller->stopPlayback());
    EXPECT_EQ(page.controller->subtitleText(), QString());
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(page.whitePixelsNearTheBottom(), 0);
}

TEST(NativePlayerView, AFailedBuildIsLoggedAndLeavesTheBlackBox)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("Broken.qml"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("import QtQuick\nItem { noSuchProperty: 1 }\n");
    // Closed here so that the buffered text is on disk before the QML engine reads the file.
    f.close();

    // Two ways to fail: a file that is there but sets an unknown property, and a file that does
    // not exist.
    const QUrl contents[] = {QUrl::fromLocalFile(broken), QUrl::fromLocalFile(dir.filePath(QStringLiteral("Missing.qml")))};
    for (const QUrl &content : contents) {
        SCOPED_TRACE(content.toString().toStdString());
        PlayerViewPage page(content);
        // The page itself must load even though the content inside the view cannot.
        ASSERT_TRUE(page.ok) << page.view.error().toStdString();
        QStringList crashes;
        for (const LogEntry &e : AppLog::instance().entries())
            if (e.tag == QLatin1String("crash"))
                crashes << e.message;
        // Exactly one entry: a failure must be neither lost nor reported twice.
        ASSERT_EQ(crashes.size(), 1) << crashes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(crashes[0].startsWith(QStringLiteral("[NativePlayerView.build] "))) << crashes[0].toStdString();
        // The report names the file that failed, so the two contents can be told apart in the log.
        EXPECT_TRUE(crashes[0].contains(content.fileName())) << crashes[0].toStdString();
        QQuickItem *build = page.view.find(QStringLiteral("playerViewBuild"));
        ASSERT_TRUE(build);
        EXPECT_TRUE(build->property("failed").toBool());
        // The place shows its black box; the page around it stays as it was.
        ASSERT_TRUE(page.view.waitForFrame());
        // The view covers 40 to 760 across and 40 to 410 down. The first point is the middle of
        // the window, the second lies just inside the view's corner, and the third is in the
        // margin, on the page.
        EXPECT_EQ(page.view.pixel(400, 225), QColor(Qt::black));
        EXPECT_EQ(page.view.pixel(45, 45), QColor(Qt::black));
        EXPECT_EQ(page.view.pixel(20, 20), QColor(Qt::blue));
    }

    // The view's own content builds without a report.
    PlayerViewPage page;
    ASSERT_TRUE(page.ok) << page.view.error().toStdString();
    // The new page cleared the log when it was built, so the report of the last broken page cannot
    // turn up here.
    for (const LogEntry &e : AppLog::instance().entries())
        EXPECT_NE(e.tag, QLatin1String("crash")) << e.message.toStdString();
    EXPECT_FALSE(page.view.find(QStringLiteral("playerViewBuild"))->property("failed").toBool());
    // The subtitle item belongs to the view's own content, so finding it shows that this content
    // was built.
    EXPECT_TRUE(page.view.find(QStringLiteral("subtitleText")));
}
