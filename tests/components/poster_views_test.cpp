// Poster cards, the poster grid and artwork views, in real windows.

#include "components/art_cache_manager.h"
#include "components/poster_grid_state.h"
#include "tests/components/quick_view.h"
#include "tests/support/fake_backend.h"
#include "tests/support/generated_poster_model.h"
#include "tests/support/test_support.h"

#include <QBuffer>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Zero means scrolled right to the top, where contentY equals originY minus topMargin. With an
// origin of 0 and a top margin of 10, contentY is -10 at rest and the result is -10 + 10 - 0 = 0.
// The origin is subtracted because a Flickable-based view may move it while laying out, so
// contentY alone is no fixed measure.
double offsetOf(QQuickItem *view)
{
    // The scroll offset from the top, margins aside.
    return view->property("contentY").toDouble() + view->property("topMargin").toDouble()
        - view->property("originY").toDouble();
}

// Whether the grid settles at `expected`. A short wait comes first, so a
// scroll that must not happen has its chance to show; then one that must
// happen gets a generous bound, as a busy machine lays out late.
bool settlesAt(QQuickItem *view, double expected)
{
    // Without this wait, a test that expects the view to stay put would pass at once, before an
    // unwanted scroll had run.
    QTest::qWait(100);
    // The wait ends as soon as the offset matches, so the 30 seconds are spent only when a case
    // fails. The small tolerance absorbs floating-point rounding.
    return QTest::qWaitFor([&] { return std::abs(offsetOf(view) - expected) < 0.01; }, 30000);
}

// The extra text lands inside the PosterGrid braces, so it can set the grid's properties, declare
// new ones or attach signal handlers; several on one line need semicolons. The snippet reads
// testModel from the context, so each caller passes an object under that name to QuickView.
QByteArray gridQml(const char *extra = "")
{
    return QByteArray(R"(
        import QtQuick
        import Tarvelion
        Item {
            PosterGrid {
                objectName: "grid"
                anchors.fill: parent
                model: testModel
                emptyMessage: "nothing here"
                )") + extra + R"(
            }
        })";
}

} // namespace

TEST(PosterCard, TitleText)
{
    // The year is added only when there is one and the name does not hold it already. "Dune 2021
    // [4K]" with 2021 stays as it is, while "Blade Runner 2049" with 2017 still gains its year: a
    // four-digit number in the name is not enough, it has to be the same year.
    const struct {
        const char *name, *year, *title;
    } rows[] = {
        {"Heat", "1995", "Heat - 1995"},
        {"Heat (1995)", "1995", "Heat (1995)"},
        {"Heat", "", "Heat"},
        {"Blade Runner 2049", "2017", "Blade Runner 2049 - 2017"},
        {"Dune 2021 [4K]", "2021", "Dune 2021 [4K]"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(posterTitleText(QString::fromUtf8(row.name), QString::fromUtf8(row.year)), QString::fromUtf8(row.title));
}

TEST(PosterCard, ProgressBarClampsItsValue)
{
    QuickView v(R"(
        import QtQuick
        import Tarvelion
        Item { TileProgressBar { objectName: "bar"; width: 200; height: 4 } })");
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *bar = v.item("bar");
    ASSERT_TRUE(bar);
    QQuickItem *fill = bar->findChild<QQuickItem *>(QStringLiteral("fill"));
    ASSERT_TRUE(fill);
    // Fill is in pixels of the 200 px bar: 0.25 gives 50, and 1.7 is held to 1.0 and gives 200.
    // Zero, negative and NaN values hide the whole bar, so the 0 in those rows is never compared.
    const struct {
        double value;
        bool shown;
        double fill;
    } rows[] = {
        {0.25, true, 50}, {0, false, 0}, {-0.3, false, 0}, {std::numeric_limits<double>::quiet_NaN(), false, 0},
        {1.0, true, 200}, {1.7, true, 200},
    };
    for (const auto &row : rows) {
        // One bar serves all the rows, so the table also checks that it comes back: 1.0 must show
        // it again after NaN has hidden it.
        bar->setProperty("value", row.value);
        EXPECT_EQ(bar->isVisible(), row.shown) << row.value;
        if (row.shown)
            EXPECT_DOUBLE_EQ(fill->width(), row.fill) << row.value;
    }
}

TEST(PosterCard, LockedAndTaggedLayout)
{
    // Gaps are measured from the card's right edge. An unlocked card has its tag 8 px in; with a
    // lock in that corner the tag moves to 30 px, which leaves room for the lock and its own 8 px
    // margin. Tag and rating each hide when their text is empty, and the lock does not affect the
    // rating.
    const struct {
        bool locked;
        const char *tag;
        const char *rating;
        bool tagShown;
        double tagRightGap;
        bool ratingShown;
    } rows[] = {
        {false, "", "", false, 0, false},
        {false, "NEW", "7.5", true, 8, true},
        {true, "", "7.5", false, 0, true},
        {true, "NEW", "", true, 30, false},
    };
    for (const auto &row : rows) {
        // The values are written into the snippet, so each row tests a card created in that state,
        // not one switched into it later.
        const QByteArray qml = QByteArray(R"(
            import QtQuick
            import Tarvelion
            Item {
                PosterCard {
                    objectName: "card"; width: 240; height: 360
                    itemName: "Heat"; itemYear: "1995"
                    locked: )") + (row.locked ? "true" : "false") + "\n tag: \"" + row.tag + "\"\n itemRating: \"" + row.rating
            + "\" } }";
        QuickView v(qml);
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *card = v.item("card");
        QQuickItem *tag = v.item("tag");
        QQuickItem *lock = v.item("lock");
        QQuickItem *rating = v.item("ratingBadge");
        ASSERT_TRUE(card && tag && lock && rating);
        EXPECT_EQ(card->property("titleText").toString(), QStringLiteral("Heat - 1995"));
        EXPECT_EQ(lock->isVisible(), row.locked);
        EXPECT_EQ(tag->isVisible(), row.tagShown);
        EXPECT_EQ(rating->isVisible(), row.ratingShown);
        if (row.locked) {
            // Mapping into the card's coordinates makes the gaps independent of how deeply the
            // lock is nested in the card's layout.
            const QRectF l = lock->mapRectToItem(card, QRectF(0, 0, lock->width(), lock->height()));
            EXPECT_DOUBLE_EQ(card->width() - l.right(), 8);
            EXPECT_DOUBLE_EQ(l.top(), 8);
        }
        if (row.tagShown) {
            const QRectF t = tag->mapRectToItem(card, QRectF(0, 0, tag->width(), tag->height()));
            EXPECT_DOUBLE_EQ(card->width() - t.right(), row.tagRightGap);
            EXPECT_DOUBLE_EQ(t.top(), 8);
            // The fixed gap of 30 does not prove by itself that the two are apart: a lock wider
            // than 22 px would reach under the tag, so the edges are compared as well.
            if (row.locked) {
                const QRectF l = lock->mapRectToItem(card, QRectF(0, 0, lock->width(), lock->height()));
                EXPECT_LE(t.right(), l.left()) << "the tag sits left of the lock";
            }
        }
    }
}

TEST(PosterGrid, RowStrideFollowsThePaddingInUse)
{
    // sidePadding is the sum of both sides. With 20, a tile is (1010 - 20 - 30) / 4 = 240 px wide
    // and 360 px high, and a 10 px gap makes the row stride 370. Index 9 in four columns is row 2,
    // so the target is 740. With no padding the stride is 245 * 1.5 + 10 = 377.5, hence 755.
    const struct {
        int index;
        double width, sidePadding, maxExtent, expected;
    } rows[] = {
        {9, 1010, 20, 1e9, 740},  // row 2 of a 1010 px grid
        {9, 1010, 20, 500, 500},  // held to the scroll extent
        {3, 1010, 20, 1e9, 0},    // the first row
        {8, 1010, 80, 1e9, 695},  // 40 px each side: ((1010 - 80 - 30) / 4) * 1.5 + 10 = 347.5
        {9, 1010, 0, 1e9, 755},   // no padding: 245 px tiles
    };
    for (const auto &row : rows) {
        EXPECT_DOUBLE_EQ(posterScrollTarget(row.index, row.width, row.sidePadding, row.maxExtent), row.expected)
            << row.index << " " << row.width << " " << row.sidePadding;
    }
}

TEST(PosterGrid, JumpsToTheSelectedRow)
{
    // These targets agree with the RowStrideFollowsThePaddingInUse table, but here the real view
    // has to arrive at them. Twelve items make three rows: 3 * 370 plus 20 px of margins less the
    // 700 px window leaves 430 to scroll, which is short of the 740 that row 2 asks for. A
    // negative item count selects the proxy.
    const struct {
        const char *name;
        int items;
        const char *extra;
        double expected;
    } rows[] = {
        {"row 2 of a 1010 px grid", 100, "selectedId: \"m9\"", 740},
        {"held to the scroll extent", 12, "selectedId: \"m9\"", 3 * 370 + 20 - 700},
        {"an id not in the list", 100, "selectedId: \"zzz\"", 0},
        {"no id", 100, "selectedId: \"\"", 0},
        {"wider side padding", 100, "selectedId: \"m8\"; padding: 40", 695},
        {"a model without its own id look-up", -100, "selectedId: \"m9\"", 740},
    };
    for (const auto &row : rows) {
        // Model and proxy are declared before the QuickView because locals are destroyed in
        // reverse order: the view that reads them has to go first.
        GeneratedPosterModel model(GeneratedPosterModel::generate(std::abs(row.items)));
        // A proxy forwards the roles but not the model's own look-up.
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // The cast gives both branches of the conditional a common type, QObject pointer.
        QObject *given = row.items < 0 ? static_cast<QObject *>(&proxy) : &model;
        QuickView v(gridQml(row.extra), {1010, 700}, {{"testModel", given}});
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *view = v.item("posterGridView");
        ASSERT_TRUE(view);
        auto *state = view->parentItem()->findChild<PosterGridState *>();
        ASSERT_TRUE(state);
        EXPECT_TRUE(settlesAt(view, row.expected)) << row.name << ": " << offsetOf(view);
    }
}

TEST(PosterGrid, ScrollsAgainOnlyWhenTheIdOrTheCountChanges)
{
    GeneratedPosterModel model(GeneratedPosterModel::generate(100));
    QuickView v(gridQml("selectedId: \"m9\""), {1010, 700}, {{"testModel", &model}});
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *grid = v.item("grid");
    QQuickItem *view = v.item("posterGridView");
    ASSERT_TRUE(view);
    // The first jump has to be over before the offset is changed by hand, or a late jump would
    // look like an unwanted second one.
    ASSERT_TRUE(settlesAt(view, 740)) << offsetOf(view);

    // The user scrolls back up; a new list of the same length and the same id leaves it there.
    view->setProperty("contentY", view->property("originY").toDouble() - view->property("topMargin").toDouble());
    // Reversing moves m9 to index 90, row 22, so a wrongly repeated jump would go to 22 * 370 =
    // 8140 and could not be mistaken for staying at 0.
    QList<StreamItem> same = GeneratedPosterModel::generate(100);
    std::reverse(same.begin(), same.end());
    model.setItems(same);
    EXPECT_TRUE(settlesAt(view, 0)) << offsetOf(view);

    // Another id jumps (m80 now sits at index 19: row 4).
    grid->setProperty("selectedId", QStringLiteral("m80"));
    EXPECT_TRUE(settlesAt(view, 4 * 370)) << offsetOf(view);

    // So does another count with the same id (m80 at index 80 of 120: row 20).
    view->setProperty("contentY", view->property("originY").toDouble() - view->property("topMargin").toDouble());
    // Back at the top first, so that the jump caused by the new count shows as a movement of its
    // own.
    model.setItems(GeneratedPosterModel::generate(120));
    // The extent is read once the new rows are laid out.
    auto target = [&] {
        // Computed anew on each poll, since contentHeight changes while the rows are laid out.
        // Once 30 rows are in place the extent is 30 * 370 + 20 - 700 = 10420, so the row target
        // of 7400 decides.
        return std::min(20 * 370.0, view->property("contentHeight").toDouble() + 20 - view->height());
    };
    QTest::qWait(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(offsetOf(view) - target()) < 0.01; }, 30000))
        << offsetOf(view) << " against " << target();
}

TEST(PosterGrid, EmptyMessageAndOnDemandCards)
{
    // The largest count would be far too slow, and would break the card limit below, if the grid
    // built a card for every item.
    const struct {
        int items;
        bool messageShown;
    } rows[] = {{0, true}, {1, false}, {150000, false}};
    for (const auto &row : rows) {
        GeneratedPosterModel model(GeneratedPosterModel::generate(row.items));
        QuickView v(gridQml(), {1010, 700}, {{"testModel", &model}});
        ASSERT_TRUE(v.root) << qPrintable(v.error);
        QQuickItem *message = v.item("emptyMessage");
        QQuickItem *view = v.item("posterGridView");
        ASSERT_TRUE(message && view);
        QTest::qWait(50);
        EXPECT_EQ(message->isVisible(), row.messageShown) << row.items;
        EXPECT_EQ(view->isVisible(), !row.messageShown) << row.items;
        // Only the rows in view and the cache extent have cards.
        int cards = 0;
        QStringList titles;
        // The content item may hold children other than cards. Reading an undeclared property
        // gives an invalid QVariant, so titleText tells the cards apart.
        for (QQuickItem *child : view->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (!child->property("titleText").isValid())
                continue;
            ++cards;
            titles << child->findChild<QQuickItem *>(QStringLiteral("title"))->property("text").toString();
        }
        // The cards show the model's roles.
        if (row.items > 0)
            EXPECT_TRUE(titles.contains(QStringLiteral("Movie 0 - 1970"))) << qPrintable(titles.join(u','));
        // Four columns by at most five rows. A 700 px window shows about two rows of 370 px, and
        // the rest is allowance for rows kept ready outside it.
        EXPECT_LE(cards, 4 * 5) << row.items;
        EXPECT_EQ(cards == 0, row.items == 0) << row.items;
    }
}

TEST(PosterGrid, CardActionsReachTheScreenWithRowAndId)
{
    GeneratedPosterModel model(GeneratedPosterModel::generate(40));
    QuickView v(gridQml(R"(selectedId: "m5"; focusSelected: true
                           property var opened: []
                           property var selected: []
                           onOpen: (row, id) => opened.push(row + ":" + id)
                           onSelect: (row, id) => selected.push(row + ":" + id))"),
                {1010, 700}, {{"testModel", &model}});
    ASSERT_TRUE(v.root) << qPrintable(v.error);
    QQuickItem *grid = v.item("grid");
    ASSERT_TRUE(grid);
    // Key events reach the focused item only in an active window, so activation comes before the
    // key press.
    v.view.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.view));
    QTest::qWait(100);
    // The selected card took the focus; activating it opens its item.
    QTest::keyClick(&v.view, Qt::Key_Return);
    QTest::qWait(20);
    // Both lists are compared whole, so a signal sent twice, or with the wrong row or id, fails as
    // well.
    EXPECT_EQ(grid->property("selected").toStringList(), QStringList{QStringLiteral("5:m5")});
    EXPECT_EQ(grid->property("opened").toStringList(), QStringList{QStringLiteral("5:m5")});
}
