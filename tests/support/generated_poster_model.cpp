/*
 * Generates predictable movie items and shows them as a flat list model. The content depends only
 * on the row number and the arguments, so repeated runs give the same list. `data` and `roleNames`
 * cover the same roles and must be changed together, or a view loses a field.
 */
#include "tests/support/generated_poster_model.h"

GeneratedPosterModel::GeneratedPosterModel(QList<StreamItem> items, QObject *parent)
    : QAbstractListModel(parent), m_items(std::move(items))
{
}

QList<StreamItem> GeneratedPosterModel::generate(int count, const QString &posterBase, int posterVariety)
{
    QList<StreamItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        StreamItem item;
        item.id = QStringLiteral("m%1").arg(i);
        item.name = QStringLiteral("Movie %1").arg(i);
        item.type = QStringLiteral("movie");
        // Item 57 gets category 17, year 1972 and rating "5.7". Years run from 1970 to 2024 and
        // ratings from "5.0" to "9.9", with one decimal always written.
        item.categoryId = QString::number(i % 40);
        item.year = QString::number(1970 + i % 55);
        item.rating = QString::number(5 + (i % 50) / 10.0, 'f', 1);
        // The variety sets how many different poster addresses occur: with 10, item 57 uses
        // "/poster/7.jpg". Raising it to at least 1 avoids a remainder by zero.
        if (!posterBase.isEmpty())
            item.poster = posterBase + QStringLiteral("/poster/%1.jpg").arg(i % std::max(1, posterVariety));
        items.append(std::move(item));
    }
    return items;
}

void GeneratedPosterModel::setItems(QList<StreamItem> items)
{
    // The swap must stay between the two reset calls, so that views drop their old indexes and
    // read the new rows.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int GeneratedPosterModel::rowOfId(const QString &id) const
{
    // A linear scan, so the cost grows with the list and the lowest row wins when ids repeat.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return int(i);
    }
    return -1;
}

int GeneratedPosterModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no rows beneath an item, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant GeneratedPosterModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const StreamItem &s = m_items[index.row()];
    switch (role) {
    case IdRole: return s.id;
    case NameRole: return s.name;
    case NumRole: return s.num;
    case IconRole: return s.icon;
    case CategoryIdRole: return s.categoryId;
    case TypeRole: return s.type;
    case PosterRole: return s.poster;
    case EpgChannelIdRole: return s.epgChannelId;
    case RatingRole: return s.rating;
    case YearRole: return s.year;
    case UrlRole: return s.url;
    case CountryRole: return s.country;
    case CountryCodeRole: return s.countryCode;
    case RegionRole: return s.region;
    case BitrateRole: return s.bitrate;
    case CodecRole: return s.codec;
    case GenreRole: return s.genre;
    // Roles outside the list, such as Qt's display role, give an empty value.
    default: return {};
    }
}

QHash<int, QByteArray> GeneratedPosterModel::roleNames() const
{
    return {{IdRole, "id"},           {NameRole, "name"},       {NumRole, "num"},
            {IconRole, "icon"},       {CategoryIdRole, "categoryId"}, {TypeRole, "type"},
            {PosterRole, "poster"},   {EpgChannelIdRole, "epgChannelId"}, {RatingRole, "rating"},
            {YearRole, "year"},       {UrlRole, "url"},         {CountryRole, "country"},
            {CountryCodeRole, "countryCode"}, {RegionRole, "region"}, {BitrateRole, "bitrate"},
            {CodecRole, "codec"},     {GenreRole, "genre"}};
}
