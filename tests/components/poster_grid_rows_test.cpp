// The row of an item id in the catalogue's list and filter models: what the
// poster grid asks on every focus move, answered from tables built with the
// models, never by reading every row.

#include "components/poster_grid_state.h"
#include "core/catalogue_models.h"
#include "core/stream_item_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

StreamItem movie(const QString &id, const QString &name = {})
{
    StreamItem item;
    item.id = id;
    item.name = name.isEmpty() ? QStringLiteral("Movie ") + id : name;
    item.type = QStringLiteral("movie");
    return item;
}

// "m0" .. "m<n-1>", with the ids of `repeats` given once more at the end.
StreamItemList movies(int n, const QStringList &repeats = {})
{
    StreamItemListBuilder builder;
    for (int i = 0; i < n; ++i)
        builder.append(movie(QStringLiteral("m%1").arg(i)));
    for (const QString &id : repeats)
        builder.append(movie(id, QStringLiteral("again ") + id));
    return builder.finish();
}

// A filter model that counts what is read through data(): a look-up must not
// read the rows.
class CountingFilterModel : public StreamItemFilterModel {
public:
    using StreamItemFilterModel::StreamItemFilterModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++reads;
        return StreamItemFilterModel::data(index, role);
    }
    mutable int reads = 0;
};

} // namespace

TEST(StreamItemRows, TheListFindsEveryRowOfAnId)
{
    const StreamItemList list = movies(1000, {QStringLiteral("m3"), QStringLiteral("m999")});
    const struct {
        const char *id;
        QList<qsizetype> rows;
    } rows[] = {
        {"m0", {0}},          {"m500", {500}},       {"m3", {3, 1000}}, {"m999", {999, 1001}},
        {"m1000", {}},        {"", {}},              {"M5", {}},        {"m5 ", {}},
    };
    for (const auto &row : rows) {
        const QString id = QString::fromLatin1(row.id);
        EXPECT_EQ(list.rowsOfId(id), row.rows) << row.id;
        EXPECT_EQ(list.indexOfId(id), row.rows.isEmpty() ? -1 : row.rows.first()) << row.id;
    }
    // Texts beyond ASCII, an empty list, and a list joined from parts built
    // on several threads.
    const StreamItemList unicode{movie(QStringLiteral("ف١")), movie(QStringLiteral("é")), movie(QString())};
    EXPECT_EQ(unicode.indexOfId(QStringLiteral("é")), 1);
    EXPECT_EQ(unicode.indexOfId(QStringLiteral("ف١")), 0);
    EXPECT_EQ(unicode.indexOfId(QString()), 2);
    EXPECT_EQ(StreamItemList().indexOfId(QStringLiteral("m0")), -1);
    std::vector<StreamItemListBuilder> parts(3);
    for (int i = 0; i < 30; ++i)
        parts[size_t(i / 10)].append(movie(QStringLiteral("j%1").arg(i % 25)));
    const StreamItemList joined = StreamItemListBuilder::join(parts);
    EXPECT_EQ(joined.rowsOfId(QStringLiteral("j3")), (QList<qsizetype>{3, 28}));
    EXPECT_EQ(joined.indexOfId(QStringLiteral("j24")), 24);
    EXPECT_EQ(joined.indexOfId(QStringLiteral("j25")), -1);
}

TEST(StreamItemRows, TheModelsAnswerTheRowOfAnId)
{
    StreamItemListModel list(CatalogueKind::movie);
    list.setItems(movies(200, {QStringLiteral("m10")})); // m10 at 10 and 200
    StreamItemFilterModel filter;
    filter.setSource(&list);
    EXPECT_EQ(list.rowOfId(QStringLiteral("m150")), 150);
    EXPECT_EQ(list.rowOfId(QStringLiteral("m10")), 10);
    EXPECT_EQ(list.rowOfId(QString()), -1);
    EXPECT_EQ(filter.rowOfId(QStringLiteral("m1")), -1); // no rows yet

    const struct {
        const char *name;
        std::vector<int> rows;
        const char *id;
        int expected;
    } rows[] = {
        {"a category's rows", {2, 5, 7, 150}, "m150", 3},
        {"not among the rows", {2, 5, 7}, "m150", -1},
        {"search order", {150, 7, 2}, "m2", 2},
        {"a repeated id, only its second row shown", {1, 200}, "m10", 1},
        {"a repeated id, its second row first", {200, 3, 10}, "m10", 0},
        {"a row given twice", {4, 9, 4}, "m4", 0},
        {"rows outside the source dropped", {-1, 5000, 6}, "m6", 0},
        {"no id", {2, 5}, "", -1},
    };
    for (const auto &row : rows) {
        filter.setRows(row.rows);
        EXPECT_EQ(filter.rowOfId(QString::fromLatin1(row.id)), row.expected) << row.name;
        if (row.expected >= 0)
            EXPECT_EQ(filter.data(filter.index(row.expected), StreamItemListModel::IdRole).toString(),
                      QString::fromLatin1(row.id))
                << row.name;
    }
    // A new list empties the filter: no old row answers.
    filter.setRows({1, 2, 3});
    list.setItems(movies(5));
    EXPECT_EQ(filter.rowOfId(QStringLiteral("m1")), -1);
    filter.setRows({4, 0});
    EXPECT_EQ(filter.rowOfId(QStringLiteral("m0")), 1);
}

TEST(StreamItemRows, TheGridFindsTheSelectedItemWithoutReadingTheRows)
{
    const int n = 20000;
    StreamItemListModel list(CatalogueKind::movie);
    list.setItems(movies(n));
    CountingFilterModel filter;
    filter.setSource(&list);
    std::vector<int> rows;
    for (int i = n - 1; i >= 0; --i) // a search's order: the last item first
        rows.push_back(i);
    filter.setRows(rows);
    PosterGridState state;
    for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(&list), static_cast<QAbstractItemModel *>(&filter)}) {
        state.setModel(model);
        filter.reads = 0;
        for (const char *id : {"m0", "m19999", "m12345", "nope"}) {
            const int row = state.rowOfId(QString::fromLatin1(id));
            const int expected = QByteArray(id) == "nope" ? -1
                : model == &list ? QByteArray(id).mid(1).toInt() : n - 1 - QByteArray(id).mid(1).toInt();
            EXPECT_EQ(row, expected) << id;
        }
        EXPECT_EQ(filter.reads, 0);
    }
}
