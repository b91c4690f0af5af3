// The compact catalogue list, its category index and the list models over it:
// what goes in comes out field for field, the index files every row under its
// category in order, and the models reset only for a new list while
// favourite, lock and progress changes reach exactly the rows concerned.

#include "core/app_settings.h"
#include "core/catalogue_models.h"
#include "core/catalogue_store.h"
#include "core/watch_history_store.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

StreamItem item(const QString &id, const QString &category, const QString &name = {})
{
    StreamItem s;
    s.id = id;
    s.name = name.isEmpty() ? QStringLiteral("Item ") + id : name;
    s.categoryId = category;
    s.type = QStringLiteral("movie");
    return s;
}

TEST(StreamItemList, EveryFieldComesBackAsItWent)
{
    StreamItem radio;
    radio.id = QStringLiteral("r1");
    radio.name = QStringLiteral("Radio \u0645\u0631\u062d\u0628\u0627 \U0001F3B5"); // Arabic and a non-BMP character
    radio.type = QStringLiteral("radio");
    radio.url = QStringLiteral("http://radio.test/stream.mp3");
    radio.country = QStringLiteral("France");
    radio.countryCode = QStringLiteral("FR");
    radio.region = QStringLiteral("europe");
    radio.bitrate = QStringLiteral("128");
    radio.codec = QStringLiteral("MP3");
    radio.genre = QStringLiteral("jazz");

    StreamItem provider = item(QStringLiteral("7"), QStringLiteral("3"));
    provider.num = provider.id;                                        // shared with the id
    provider.icon = QStringLiteral("http://img.test/") + QString(300, QLatin1Char('x')); // two-byte length
    provider.poster = provider.icon;                                   // shared with the icon
    provider.epgChannelId = QStringLiteral("ch.7");
    provider.rating = QStringLiteral("7.5");
    provider.year = QStringLiteral("1999");

    StreamItem empty; // every field empty

    const QList<StreamItem> cases[] = {
        {provider, empty, provider},
        {radio, provider, empty},
        {},
    };
    for (const QList<StreamItem> &in : cases) {
        const StreamItemList list(in);
        ASSERT_EQ(list.size(), in.size());
        EXPECT_EQ(list.toList(), in);
        for (qsizetype row = 0; row < in.size(); ++row) {
            EXPECT_EQ(list.at(row), in[row]);
            EXPECT_EQ(list.text(row, StreamField::name), in[row].name);
            EXPECT_EQ(list.text(row, StreamField::countryCode), in[row].countryCode);
        }
    }
    // Copies share, and a lookup by id finds the first row.
    const StreamItemList list{provider, radio, provider};
    const StreamItemList copy = list;
    EXPECT_TRUE(copy.sharesDataWith(list));
    EXPECT_EQ(list.indexOfId(QStringLiteral("7")), 0);
    EXPECT_EQ(list.indexOfId(QStringLiteral("r1")), 1);
    EXPECT_EQ(list.indexOfId(QStringLiteral("nope")), -1);
}

TEST(StreamItemList, ItemsReadFromQmlByFieldName)
{
    // What a delegate does with the "item" role: read fields by name.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property var item\n property string text: item ? item.name + '|'"
                      " + item.categoryId + '|' + item.artworkUrl : '' }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    StreamItem s = item(QStringLiteral("5"), QStringLiteral("c9"), QStringLiteral("Name"));
    s.icon = QStringLiteral("http://icon");
    object->setProperty("item", QVariant::fromValue(s));
    EXPECT_EQ(object->property("text").toString(), QStringLiteral("Name|c9|http://icon"));
}

TEST(StreamItemList, ProviderListsPayNothingForRadioFields)
{
    QList<StreamItem> items;
    for (int i = 0; i < 1000; ++i)
        items << item(QString::number(i), QStringLiteral("c"));
    const StreamItemList plain(items);
    items[500].country = QStringLiteral("X");
    const StreamItemList withRadio(items);
    // The radio table costs a row of offsets per item once one item has a
    // radio field, and nothing before.
    EXPECT_GE(withRadio.bytesHeld() - plain.bytesHeld(), size_t(1000 * kRadioFieldCount * sizeof(quint32)));
    EXPECT_EQ(withRadio.at(500).country, QStringLiteral("X"));
    EXPECT_TRUE(withRadio.at(499).country.isEmpty());
}

TEST(StreamItemList, JoinedPartsKeepOrderAndOffsets)
{
    // The first part's rows become the list's rows and the others are added
    // after them, so the cases vary which parts are empty and which carry a
    // radio field (the table of those exists only once some item has one).
    struct Case {
        const char *name;
        std::vector<int> rowsPerPart;
        int radioPart; // -1: none
    };
    const Case cases[] = {
        {"no radio field", {4, 4, 4}, -1},
        {"radio field in the first part", {4, 4, 4}, 0},
        {"radio field in a later part", {4, 4, 4}, 1},
        {"radio field in the last part", {3, 5, 2}, 2},
        {"empty first part", {0, 4, 3}, 1},
        {"empty middle part", {3, 0, 3}, 0},
        {"empty last part", {5, 2, 0}, -1},
        {"every part empty", {0, 0}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StreamItemListBuilder> parts(c.rowsPerPart.size());
        QList<StreamItem> expected;
        for (size_t p = 0; p < parts.size(); ++p) {
            for (int i = 0; i < c.rowsPerPart[p]; ++i) {
                StreamItem s = item(QStringLiteral("%1-%2").arg(p).arg(i), QStringLiteral("cat%1").arg(i % 2));
                if (int(p) == c.radioPart && i == 1)
                    s.region = QStringLiteral("arab");
                parts[p].append(s);
                expected << s;
            }
        }
        const StreamItemList joined = StreamItemListBuilder::join(parts);
        EXPECT_EQ(joined.toList(), expected);
        for (const StreamItem &s : expected)
            EXPECT_EQ(joined.at(joined.indexOfId(s.id)).id, s.id);
    }
}

TEST(ReallocArray, KeepsItsValuesAsItGrowsAndShrinks)
{
    ReallocArray<int> a;
    for (int i = 0; i < 16; ++i)
        a.push_back(i);
    ASSERT_EQ(a.capacity(), size_t(16));
    // A value of the array itself, given when the array must move to grow.
    a.push_back(a[3]);
    a.append(a.data(), a.size());
    ASSERT_EQ(a.size(), size_t(34));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], i == 16 || i == 33 ? 3 : int(i % 17)) << i;
    a.shrinkToFit();
    EXPECT_EQ(a.capacity(), a.size());
    EXPECT_EQ(a[33], 3);

    ReallocArray<int> moved = std::move(a);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(moved.size(), size_t(34));
    moved.clear();
    moved.shrinkToFit();
    EXPECT_EQ(moved.capacity(), size_t(0));
    moved.resize(3, 7);
    EXPECT_EQ(std::vector<int>(moved.begin(), moved.end()), (std::vector<int>{7, 7, 7}));
}

TEST(CategoryIndex, RowsInOrderAndCountsInOnePass)
{
    // Two parts each intern "a" at their own offset: the index must still
    // give one category with its rows in list order.
    std::vector<StreamItemListBuilder> parts(2);
    const char *categories[] = {"a", "b", "a", "", "a", "c"};
    for (int i = 0; i < 6; ++i)
        parts[size_t(i / 3)].append(item(QString::number(i), QString::fromLatin1(categories[i])));
    const StreamItemList list = StreamItemListBuilder::join(parts);
    const CategoryIndex index = CategoryIndex::build(list, CatalogueKind::movie);

    EXPECT_EQ(index.rows(QStringLiteral("a")), (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(index.rows(QStringLiteral("b")), (std::vector<int>{1}));
    EXPECT_TRUE(index.rows(QStringLiteral("zz")).empty());
    EXPECT_TRUE(index.rows(QString()).empty()); // items without a category are in none
    EXPECT_EQ(index.ids(), (QStringList{"a", "b", "c"}));
    const QList<Category> column = {{"c", "C"}, {"missing", "M"}, {"a", "A"}};
    EXPECT_EQ(index.counts(column), (QList<qsizetype>{1, 0, 3}));
}

TEST(CategoryIndex, RadioStationsAlsoUnderTheirCountryCode)
{
    StreamItem fr = item(QStringLiteral("1"), QStringLiteral("europe"));
    fr.countryCode = QStringLiteral("FR");
    StreamItem same = item(QStringLiteral("2"), QStringLiteral("FR"));
    same.countryCode = QStringLiteral("FR"); // filed once, not twice
    const StreamItemList list{fr, same};
    const CategoryIndex radio = CategoryIndex::build(list, CatalogueKind::radio);
    EXPECT_EQ(radio.rows(QStringLiteral("FR")), (std::vector<int>{0, 1}));
    EXPECT_EQ(radio.rows(QStringLiteral("europe")), (std::vector<int>{0}));
    // Provider kinds file by category id alone.
    const CategoryIndex movies = CategoryIndex::build(list, CatalogueKind::movie);
    EXPECT_EQ(movies.rows(QStringLiteral("FR")), (std::vector<int>{1}));
}

class CatalogueModels : public ::testing::Test {
protected:
    ScopedPrefs prefs;
    AppSettings settings;
    WatchHistoryStore history;
    CatalogueStore store;

    void SetUp() override
    {
        runTask(settings.load());
        runTask(history.load());
        store.setUserState(&settings, &history);
        QList<StreamItem> movies;
        for (int i = 0; i < 10; ++i)
            movies << item(QString::number(i), i % 3 == 0 ? QStringLiteral("x") : QStringLiteral("y"));
        store.setItems(CatalogueKind::movie, StreamItemList(movies));
    }

    // The rows each dataChanged covered, and its roles.
    struct Change {
        int top, bottom;
        QList<int> roles;
    };
    static QList<Change> changes(const QSignalSpy &spy)
    {
        QList<Change> out;
        for (const QList<QVariant> &args : spy)
            out.append({args[0].toModelIndex().row(), args[1].toModelIndex().row(), args[2].value<QList<int>>()});
        return out;
    }
};

TEST_F(CatalogueModels, RolesReadTheStoredItems)
{
    StreamItemListModel *model = store.movieModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model->rowCount(), 10);
    const QHash<int, QByteArray> names = model->roleNames();
    const QModelIndex third = model->index(2);
    // Every field role reads what the gadget's property of the same name
    // reads on the stored item.
    const StreamItem expected = store.items(CatalogueKind::movie).at(2);
    const QMetaObject &gadget = StreamItem::staticMetaObject;
    int fieldRoles = 0;
    for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
        const int p = gadget.indexOfProperty(it.value().constData());
        if (p < 0)
            continue;
        ++fieldRoles;
        EXPECT_EQ(model->data(third, it.key()).toString(), gadget.property(p).readOnGadget(&expected).toString())
            << it.value().constData();
    }
    EXPECT_EQ(fieldRoles, kStreamFieldCount + 1); // every field and the artwork URL
    EXPECT_EQ(model->data(third, Qt::DisplayRole).toString(), QStringLiteral("Item 2"));
    EXPECT_EQ(model->data(third, names.key("item")).value<StreamItem>(), store.items(CatalogueKind::movie).at(2));
    EXPECT_FALSE(model->data(third, names.key("favourite")).toBool());
    EXPECT_FALSE(model->data(third, names.key("locked")).toBool());
    EXPECT_EQ(model->data(third, names.key("progress")).toDouble(), 0.0);
}

TEST_F(CatalogueModels, ResetOnlyForANewList)
{
    StreamItemListModel *model = store.movieModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    store.setItems(CatalogueKind::movie, store.items(CatalogueKind::movie)); // the same list again
    EXPECT_EQ(resets.count(), 0);
    store.setItems(CatalogueKind::live, StreamItemList{item("l", "x")}); // another kind
    EXPECT_EQ(resets.count(), 0);
    store.setItems(CatalogueKind::movie, StreamItemList{item("n", "x")});
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(store.index(CatalogueKind::movie).count(QStringLiteral("x")), 1);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(CatalogueModels, FavouriteLockAndProgressChangeOnlyTheirRows)
{
    StreamItemListModel *model = store.movieModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);

    runTask(settings.toggleVodFavourite(QStringLiteral("4")));
    ASSERT_EQ(changed.count(), 1);
    QList<Change> c = changes(changed);
    EXPECT_EQ(c[0].top, 4);
    EXPECT_EQ(c[0].bottom, 4);
    EXPECT_EQ(c[0].roles, QList<int>{StreamItemListModel::FavouriteRole});
    EXPECT_TRUE(model->isFavourite(4));
    changed.clear();

    // Locking category "x" (rows 0, 3, 6, 9) switches control on.
    runTask(settings.setCategoryLocked(QStringLiteral("movie"), QStringLiteral("x"), true));
    c = changes(changed);
    QList<int> rows;
    for (const Change &ch : c) {
        EXPECT_EQ(ch.roles, QList<int>{StreamItemListModel::LockedRole});
        for (int r = ch.top; r <= ch.bottom; ++r)
            rows << r;
    }
    EXPECT_EQ(rows, (QList<int>{0, 3, 6, 9}));
    EXPECT_TRUE(model->isLocked(3));
    EXPECT_FALSE(model->isLocked(4));
    changed.clear();

    // A lock of the same category id in another section changes nothing here.
    runTask(settings.setCategoryLocked(QStringLiteral("live"), QStringLiteral("y"), true));
    EXPECT_EQ(changed.count(), 0);

    // Watch progress of one movie.
    WatchEntry e;
    e.id = QStringLiteral("7");
    e.kind = WatchStreamType::movie;
    e.positionMs = 30000;
    e.durationMs = 100000;
    e.updatedAtMs = 1;
    runTask(history.upsert(e));
    c = changes(changed);
    ASSERT_EQ(c.size(), 1);
    EXPECT_EQ(c[0].top, 7);
    EXPECT_EQ(c[0].roles, QList<int>{StreamItemListModel::ProgressRole});
    EXPECT_NEAR(model->progress(7), 0.3, 1e-9);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(CatalogueModels, FilterOverRowsFollowsItsSource)
{
    StreamItemListModel *source = store.movieModel();
    StreamItemFilterModel filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    filter.setSource(source);
    filter.setRows(store.index(CatalogueKind::movie).rows(QStringLiteral("x")));
    ASSERT_EQ(filter.rowCount(), 4);
    EXPECT_EQ(filter.data(filter.index(1), StreamItemListModel::IdRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(filter.roleNames(), source->roleNames());

    // A change of a shown source row reaches its filtered row; others do not.
    QSignalSpy changed(&filter, &QAbstractItemModel::dataChanged);
    runTask(settings.toggleVodFavourite(QStringLiteral("6")));
    runTask(settings.toggleVodFavourite(QStringLiteral("5")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changes(changed)[0].top, 2);

    // Unsorted rows (a search result) and rows beyond the source.
    filter.setRows({9, 0, 42, -1});
    ASSERT_EQ(filter.rowCount(), 2);
    changed.clear();
    runTask(settings.toggleVodFavourite(QStringLiteral("0")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changes(changed)[0].top, 1);

    // A new list empties the filter: its rows belonged to the old one.
    store.setItems(CatalogueKind::movie, StreamItemList{item("n", "x")});
    EXPECT_EQ(filter.rowCount(), 0);
}

// Another category's rows replace the shown ones in place: a view keeps its
// delegates, so the rows both lists have change their data and only the
// difference in length is removed or inserted, never a reset. Each case
// starts from the rows the one before it left.
TEST_F(CatalogueModels, AReplacedListRebindsTheRowsBothHave)
{
    StreamItemListModel *source = store.movieModel();
    StreamItemFilterModel filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    filter.setSource(source);
    filter.setRows({0, 3, 6, 9});
    QSignalSpy resets(&filter, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&filter, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&filter, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&filter, &QAbstractItemModel::dataChanged);
    QSignalSpy counted(&filter, &StreamItemFilterModel::countChanged);
    // The rows the first signal of a spy covered, as "first..last".
    const auto range = [](const QSignalSpy &spy) {
        return spy.isEmpty() ? QString()
                             : QStringLiteral("%1..%2").arg(spy[0][1].toInt()).arg(spy[0][2].toInt());
    };
    const auto changedRange = [](const QSignalSpy &spy) {
        const QList<Change> c = changes(spy);
        return c.isEmpty() ? QString() : QStringLiteral("%1..%2").arg(c[0].top).arg(c[0].bottom);
    };
    const struct {
        const char *name;
        std::vector<int> rows;
        QStringList ids;
        const char *removed, *inserted, *changed;
    } cases[] = {
        {"shorter", {1, 2}, {"1", "2"}, "2..3", "", "0..1"},
        {"longer, rows beyond the source dropped", {8, 7, 42, 5, -1, 4}, {"8", "7", "5", "4"}, "", "2..3", "0..1"},
        {"as long", {0, 1, 2, 3}, {"0", "1", "2", "3"}, "", "", "0..3"},
        {"the same rows", {0, 1, 2, 3}, {"0", "1", "2", "3"}, "", "", "0..3"},
        {"empty", {}, {}, "0..3", "", ""},
        {"from empty", {6}, {"6"}, "", "0..0", ""},
    };
    for (const auto &c : cases) {
        const int before = filter.rowCount();
        removed.clear();
        inserted.clear();
        changed.clear();
        counted.clear();
        filter.replaceRows(c.rows);
        QStringList shown;
        for (int row = 0; row < filter.rowCount(); ++row)
            shown << filter.data(filter.index(row), StreamItemListModel::IdRole).toString();
        EXPECT_EQ(shown, c.ids) << c.name;
        EXPECT_EQ(range(removed), QLatin1String(c.removed)) << c.name;
        EXPECT_EQ(range(inserted), QLatin1String(c.inserted)) << c.name;
        EXPECT_EQ(changedRange(changed), QLatin1String(c.changed)) << c.name;
        EXPECT_LE(changed.count(), 1) << c.name;
        EXPECT_EQ(counted.count(), before == filter.rowCount() ? 0 : 1) << c.name;
        // The id look-up answers for the new rows only.
        for (int row = 0; row < filter.rowCount(); ++row)
            EXPECT_EQ(filter.rowOfId(c.ids[row]), row) << c.name;
        EXPECT_EQ(filter.rowOfId(QStringLiteral("9")), -1) << c.name;
    }
    EXPECT_EQ(resets.count(), 0);

    // Source changes reach the replaced rows, unsorted ones too.
    filter.replaceRows({9, 2, 5});
    changed.clear();
    runTask(settings.toggleVodFavourite(QStringLiteral("5")));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changes(changed)[0].top, 2);
    EXPECT_EQ(changes(changed)[0].bottom, 2);
}

} // namespace
