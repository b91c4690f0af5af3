/*
 * Merges three filtered hit lists into one list of headers, live rows and poster rows, and offers
 * a slice of a hit list as a model of its own. The merged model stores only row descriptors and
 * reads item values from the hit lists on demand. It follows their dataChanged signals but not
 * their row changes, so rebuild() must be called when hits come or go. The slice follows its
 * source by itself.
 */
#include "screens/search/search_all_model.h"

#include "core/catalogue_models.h"
#include "core/enums.h"

#include <algorithm>

SearchAllModel::SearchAllModel(StreamItemFilterModel *live, StreamItemFilterModel *movies,
                               StreamItemFilterModel *series, QObject *parent)
    : QAbstractListModel(parent), m_live(live), m_movies(movies), m_series(series)
{
    // Lock marks and progress: at most a few hundred rows, so every change
    // simply refreshes them all.
    for (StreamItemFilterModel *model : {live, movies, series})
        connect(model, &QAbstractItemModel::dataChanged, this, [this] {
            // An empty table has no valid last index to report. Only ItemRole is named because the
            // other roles come from the row table, which a value change in a hit list leaves
            // alone.
            if (!m_rows.empty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ItemRole});
        });
}

// Returns null for the `all` scope, which has no single list behind it, so callers check the
// result.
StreamItemFilterModel *SearchAllModel::hitsOf(int scope) const
{
    switch (SearchScope(scope)) {
    case SearchScope::live: return m_live;
    case SearchScope::movie: return m_movies;
    case SearchScope::series: return m_series;
    case SearchScope::all: break;
    }
    return nullptr;
}

// matchCounts must be in the order live, movie, series. Were kColumns 6, 14 movies would give a
// header and poster rows starting at 0, 6 and 12 with 6, 6 and 2 hits; live hits get a row each. A
// kind without hits gets no header either.
void SearchAllModel::rebuild(const std::array<int, 3> &matchCounts)
{
    beginResetModel();
    m_rows.clear();
    const SearchScope kinds[] = {SearchScope::live, SearchScope::movie, SearchScope::series};
    for (size_t k = 0; k < 3; ++k) {
        const SearchScope scope = kinds[k];
        StreamItemFilterModel *hits = hitsOf(int(scope));
        const int n = hits ? hits->rowCount() : 0;
        if (n == 0)
            continue;
        // The header shows the larger number: 50 rows with 230 matches read 230, and a smaller
        // match count never goes below the rows present.
        m_rows.push_back({Kind::header, int(scope), 0, std::max(n, matchCounts[k])});
        const int step = scope == SearchScope::live ? 1 : kColumns;
        for (int first = 0; first < n; first += step)
            m_rows.push_back({scope == SearchScope::live ? Kind::live : Kind::posters, int(scope), first,
                              std::min(step, n - first)});
    }
    endResetModel();
}

int SearchAllModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

// Builds a copy of the values, which is why changes in the hit lists have to be announced again
// for ItemRole. `hitRow` counts in the hit list, not in this model.
QVariantMap SearchAllModel::itemAt(StreamItemFilterModel *model, int row) const
{
    const QModelIndex i = model->index(row);
    return {{QStringLiteral("hitRow"), row},
            {QStringLiteral("name"), model->data(i, StreamItemListModel::NameRole)},
            {QStringLiteral("num"), model->data(i, StreamItemListModel::NumRole)},
            {QStringLiteral("icon"), model->data(i, StreamItemListModel::IconRole)},
            {QStringLiteral("poster"), model->data(i, StreamItemListModel::PosterRole)},
            {QStringLiteral("year"), model->data(i, StreamItemListModel::YearRole)},
            {QStringLiteral("rating"), model->data(i, StreamItemListModel::RatingRole)},
            {QStringLiteral("locked"), model->data(i, StreamItemListModel::LockedRole)},
            {QStringLiteral("progress"), model->data(i, StreamItemListModel::ProgressRole)}};
}

QVariant SearchAllModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    StreamItemFilterModel *hits = hitsOf(row.scope);
    switch (role) {
    case KindRole: return int(row.kind);
    case ScopeRole: return row.scope;
    case LabelKeyRole:
        return row.scope == int(SearchScope::live) ? QStringLiteral("search_live_tv")
               : row.scope == int(SearchScope::movie) ? QStringLiteral("movies")
                                                      : QStringLiteral("series");
    // On a header this is the number of matches, on other rows the number of hits the row covers.
    case CountRole: return row.count;
    case HitRowRole: return row.first;
    case ItemRole:
        // Headers and poster rows get an empty map; a poster row is described by its first hit and
        // count instead.
        return row.kind == Kind::live && hits ? itemAt(hits, row.first) : QVariantMap();
    default: return {};
    }
}

QHash<int, QByteArray> SearchAllModel::roleNames() const
{
    return {{KindRole, "kind"},         {ScopeRole, "scope"}, {LabelKeyRole, "labelKey"}, {CountRole, "count"},
            {HitRowRole, "hitRow"},     {ItemRole, "item"}};
}

// `change` has to alter the range between the begin and end calls, as views must not see a new row
// count outside a reset.
void SearchHitRange::reset(const std::function<void()> &change)
{
    beginResetModel();
    change();
    endResetModel();
    emit rangeChanged();
}

void SearchHitRange::setHits(QAbstractListModel *hits)
{
    if (m_hits == hits)
        return;
    reset([&] {
        for (const QMetaObject::Connection &c : std::as_const(m_watch))
            disconnect(c);
        m_watch.clear();
        m_hits = hits;
        if (!hits)
            return;
        m_watch << connect(hits, &QAbstractItemModel::dataChanged, this,
                           [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                               // Translates source rows into slice rows. With first 12 and six
                               // rows, a change of 10 to 14 becomes 0 to 2, while one of 0 to 5
                               // gives bottom -7 and is dropped.
                               const int top = std::max(topLeft.row(), m_first) - m_first;
                               const int bottom = std::min(bottomRight.row() - m_first, rowCount() - 1);
                               if (top <= bottom)
                                   emit dataChanged(index(top), index(bottom), roles);
                           });
        // Rows added, removed or reordered in the source can shift what falls inside the range, so
        // the whole slice is reset with nothing else to change.
        const auto again = [this] { reset([] {}); };
        m_watch << connect(hits, &QAbstractItemModel::modelReset, this, again);
        m_watch << connect(hits, &QAbstractItemModel::layoutChanged, this, again);
        m_watch << connect(hits, &QAbstractItemModel::rowsInserted, this, again);
        m_watch << connect(hits, &QAbstractItemModel::rowsRemoved, this, again);
    });
}

void SearchHitRange::setFirst(int first)
{
    if (m_first != first)
        reset([&] { m_first = std::max(first, 0); });
}

void SearchHitRange::setCount(int count)
{
    if (m_count != count)
        reset([&] { m_count = std::max(count, 0); });
}

int SearchHitRange::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_hits)
        return 0;
    // With 14 hits, first 12 and count 6 this gives 2; a start past the end gives 0. setCount()
    // turns negative counts into 0, which keeps the clamp bounds in order.
    return std::clamp(m_hits->rowCount() - m_first, 0, m_count);
}

QVariant SearchHitRange::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !m_hits)
        return {};
    return m_hits->data(m_hits->index(m_first + index.row()), role);
}

// The names are the source's own, so there are none until setHits() has been given a list.
QHash<int, QByteArray> SearchHitRange::roleNames() const
{
    return m_hits ? m_hits->roleNames() : QHash<int, QByteArray>();
}
