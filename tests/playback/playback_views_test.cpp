// The views of the playback layer in an offscreen window: the no-signal
// placeholder in its two looks.

#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QQuickItem>
#include <gtest/gtest.h>

namespace {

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
    struct Case {
        bool compact;
        QString message;
        QString shown;
        int glyph;
        int fontPx;
        int maxLines;
        int sideSpace;
    };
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
        EXPECT_EQ(int(placeholder->width() - column->x() - column->width()), c.sideSpace);
        // Centred both ways in the place.
        const QPointF glyphCentre = glyph->mapToItem(placeholder, QPointF(glyph->width() / 2, 0));
        EXPECT_NEAR(glyphCentre.x(), placeholder->width() / 2, 1.0);
        EXPECT_NEAR(column->y() + column->height() / 2, placeholder->height() / 2, 1.0);
        // The amber glyph is drawn (at 88 % over black).
        ASSERT_TRUE(v.waitForFrame());
        const QImage frame = v.grab();
        const QRectF glyphRect = glyph->mapRectToScene(QRectF(0, 0, glyph->width(), glyph->height()));
        bool amberSeen = false;
        for (int y = int(glyphRect.top()); y < int(glyphRect.bottom()) && !amberSeen; ++y)
            for (int x = int(glyphRect.left()); x < int(glyphRect.right()) && !amberSeen; ++x) {
                const QColor px = frame.pixelColor(x, y);
                amberSeen = px.red() > 200 && px.green() > 150 && px.blue() < 60;
            }
        EXPECT_TRUE(amberSeen);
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
        ASSERT_TRUE(v.waitForFrame());
        EXPECT_EQ(text->property("lineCount").toInt(), compact ? 3 : 4) << compact;
        EXPECT_TRUE(text->property("truncated").toBool()) << compact;
    }
}
