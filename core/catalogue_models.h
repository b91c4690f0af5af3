#pragma once

#include "core/models.h"
#include "core/stream_item_list.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <vector>

class AppSettings;
class WatchHistoryStore;

// The four kinds of catalogue list a screen shows.
enum class CatalogueKind { live, movie, series, radio };
// "live", "movie", "series", "radio": the section names of lock keys and items.
QString catalogueKindName(CatalogueKind kind);

// The rows of each category id of one list, built in one pass when the list
// arrives. Rows keep the list's order. Radio stations are filed under their
// category id and, when it differs, under their country code, as the radio
// country entries match either.
class CategoryIndex {
public:
    CategoryIndex() = default;
    static CategoryIndex build(const StreamItemList &items, CatalogueKind kind);

    // The rows of a category (empty for an unknown id).
    const std::vector<int> &rows(const QString &categoryId) const;
    qsizetype count(const QString &categoryId) const { return qsizetype(rows(categoryId).size()); }
    // The item count of each category, in the order given (one lookup each).
    QList<qsizetype> counts(const QList<Category> &categories) const;
    // The category ids that have items, in the order first met.
    const QStringList &ids() const { return m_ids; }

private:
    QHash<QString, std::vector<int>> m_rows;
    QStringList m_ids;
};

// One catalogue kind as a list model over the store's list (shared, never
// copied). Roles are named after the StreamItem fields, plus "artworkUrl",
// "item" (the whole StreamItem as a gadget) and the per-user "favourite",
// "locked" and "progress". The model resets only when a new list arrives;
// a change of favourites, locks or watch progress is dataChanged on the
// rows it concerns.
class StreamItemListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole, NumRole, IconRole, CategoryIdRole, TypeRole, PosterRole, EpgChannelIdRole, RatingRole, YearRole,
        GenreRole, UrlRole, CountryRole, CountryCodeRole, RegionRole, BitrateRole, CodecRole,
        ArtworkUrlRole, ItemRole, FavouriteRole, LockedRole, ProgressRole,
    };
    Q_ENUM(Role)

    explicit StreamItemListModel(CatalogueKind kind, QObject *parent = nullptr);

    // Where the per-user roles come from; either may be null (then false / 0).
    void setUserState(AppSettings *settings, WatchHistoryStore *history);

    CatalogueKind kind() const { return m_kind; }
    const StreamItemList &items() const { return m_items; }
    void setItems(StreamItemList items);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountValue() const { return rowCount(); }

    bool isFavourite(int row) const;
    bool isLocked(int row) const;
    double progress(int row) const;

    // The first row whose id is `id`; -1 when none. A table look-up (the
    // list's id table), so a grid can find its selected item on every focus
    // move.
    Q_INVOKABLE int rowOfId(const QString &id) const;

signals:
    void countChanged();

private:
    void settingsChanged();
    void historyChanged();
    QSet<QString> favouriteIds() const;
    QSet<QString> effectiveLocks() const;
    QHash<QString, double> progressById() const;
    // dataChanged for every row whose id is in `ids` or whose category is in
    // `categories`, limited to `roles`.
    void announce(const QSet<QString> &ids, const QSet<QString> &categories, const QList<int> &roles);

    CatalogueKind m_kind;
    StreamItemList m_items;
    QPointer<AppSettings> m_settings;
    QPointer<WatchHistoryStore> m_history;
    QMetaObject::Connection m_settingsConnection;
    QMetaObject::Connection m_historyConnection;
    QSet<QString> m_favourites;
    QSet<QString> m_locks;
    QHash<QString, double> m_progress;
};

// A filtered view of a list model: the source rows given (a category's rows
// from the CategoryIndex, a search result), in the order given. Nothing is
// copied but the row numbers. A reset of the source empties it (its rows
// belonged to the old list); changes of source rows it shows pass through.
class StreamItemFilterModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)
public:
    explicit StreamItemFilterModel(QObject *parent = nullptr);

    void setSource(StreamItemListModel *source);
    StreamItemListModel *source() const { return m_source; }
    // Rows outside the source are ignored.
    void setRows(std::vector<int> rows);
    // The same, for a list that replaces the shown one as a whole (another
    // category): the rows both lists have change their data in place and
    // only the difference in length is removed or inserted, so a view keeps
    // its delegates and rebinds them instead of destroying and building
    // every one, as a reset makes it do. Where the view stands is the view's
    // business: nothing here moves it.
    void replaceRows(std::vector<int> rows);
    const std::vector<int> &rows() const { return m_rows; }
    // The source row of a row of this model.
    int sourceRow(int row) const { return m_rows[size_t(row)]; }
    // The first row of this model whose item's id is `id`; -1 when none. A
    // look-up in the source's id table and in this model's row of each
    // source row (built with the rows), not a pass over the rows.
    Q_INVOKABLE int rowOfId(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountValue() const { return rowCount(); }

signals:
    void countChanged();

private:
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    void clearRows();
    // Drops the rows outside the source, then builds the source-row table.
    void takeRows(std::vector<int> rows);

    QPointer<StreamItemListModel> m_source;
    std::vector<int> m_rows;
    // For each source row, its first row here; -1 when it is not shown.
    std::vector<int> m_rowOfSource;
    bool m_sorted = true;
};
