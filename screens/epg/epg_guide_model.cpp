/*
 * Turns a listing into the programme on air plus one row for each that follows. setListing() keeps
 * the raw value and passes it to show() with the current time; show() then replaces everything in
 * a single model reset, measured against that same moment.
 */
#include "epg_guide_model.h"

EpgGuideModel::EpgGuideModel(QObject *parent) : QAbstractListModel(parent) {}

void EpgGuideModel::setListing(const QVariant &listing)
{
    m_listing = listing;
    show(listing.canConvert<EpgListing>() ? listing.value<EpgListing>() : EpgListing{}, QDateTime::currentDateTime());
}

void EpgGuideModel::show(const EpgListing &listing, const QDateTime &now)
{
    beginResetModel();
    m_current = listing.current(now);
    m_currentProgress = m_current ? m_current->progressAt(now) : 0.0;
    m_upcoming = listing.upcoming(now);
    endResetModel();
    emit changed();
}

int EpgGuideModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, meaning a row, has no children.
    return parent.isValid() ? 0 : int(m_upcoming.size());
}

QVariant EpgGuideModel::data(const QModelIndex &index, int role) const
{
    // Rejects out-of-range rows before at() is reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpgProgramme &p = m_upcoming.at(index.row());
    switch (role) {
    case StartRole:
        return formatClock(p.start);
    case TitleRole:
        return p.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> EpgGuideModel::roleNames() const
{
    return {{StartRole, "start"}, {TitleRole, "title"}};
}
