#include "screens/search/search_all_model.h"

#include "core/catalogue_models.h"
#include "core/enums.h"

SearchAllModel::SearchAllModel(StreamItemFilterModel *live, StreamItemFilterModel *movies,
                               StreamItemFilterModel *series, QObject *parent)
    : QAbstractListModel(parent), m_live(live), m_movies(movies), m_series(series)
{
    // Lock marks and progress: at most a few hundred rows, so every change
    // simply refreshes them all.
    for (StreamItemFilterModel *model : {live, movies, series})
        connect(model, &QAbstractItemModel::dataChanged, this, [this] {
            if (!m_rows.empty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ItemRole, CardsRole});
        });
}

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

void SearchAllModel::rebuild()
{
    beginResetModel();
    m_rows.clear();
    for (SearchScope scope : {SearchScope::live, SearchScope::movie, SearchScope::series}) {
        StreamItemFilterModel *hits = hitsOf(int(scope));
        const int n = hits ? hits->rowCount() : 0;
        if (n == 0)
            continue;
        m_rows.push_back({Kind::header, int(scope), 0, n});
        const int step = scope == SearchScope::live ? 1 : kColumns;
        for (int first = 0; first < n; first += step)
            m_rows.push_back({scope == SearchScope::live ? Kind::live : Kind::posters, int(scope), first,
                              std::min(step, n - first)});
    }
    endResetModel();
}

int SearchAllModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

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
    case CountRole: return row.count;
    case HitRowRole: return row.first;
    case ItemRole:
        return row.kind == Kind::live && hits ? itemAt(hits, row.first) : QVariantMap();
    case CardsRole: {
        QVariantList cards;
        if (row.kind == Kind::posters && hits)
            for (int i = 0; i < row.count; ++i)
                cards << itemAt(hits, row.first + i);
        return cards;
    }
    default: return {};
    }
}

QHash<int, QByteArray> SearchAllModel::roleNames() const
{
    return {{KindRole, "kind"},         {ScopeRole, "scope"}, {LabelKeyRole, "labelKey"}, {CountRole, "count"},
            {HitRowRole, "hitRow"},     {ItemRole, "item"},   {CardsRole, "cards"}};
}
