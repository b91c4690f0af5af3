/*
 * Feeds the season chips and episode tiles to their views. Incoming lists are compared with the
 * stored ones to choose between a full reset and row-level change signals. Selection is stored as
 * a label and turned into a per-row flag on reading, while watch progress is read through a
 * callback and cached beside the episodes. Tile texts come from episodeTileLabel.
 */
#include "screens/details/details_lists.h"

#include "screens/details/details_logic.h"

void SeasonChipModel::setSeasons(const QList<SeasonInfo> &seasons, const QString &selected)
{
    QList<Row> rows;
    rows.reserve(seasons.size());
    for (const SeasonInfo &season : seasons)
        rows.append(Row{season.label, season.number});
    // The size test comes first because std::equal with three iterators reads as many elements
    // from m_rows as rows holds.
    const bool same = rows.size() == m_rows.size()
                      && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(), [](const Row &a, const Row &b) {
                             return a.label == b.label && a.number == b.number;
                         });
    if (!same) {
        beginResetModel();
        m_rows = std::move(rows);
        // Set inside the reset, so views reading the new rows already see the matching selection
        // and no separate dataChanged is needed.
        m_selected = selected;
        endResetModel();
        return;
    }
    setSelected(selected);
}

void SeasonChipModel::setSelected(const QString &selected)
{
    if (selected == m_selected)
        return;
    // The new label is stored before any signal, since a view may call data() from within
    // dataChanged. Going from "1" to "2" reports just the rows with those labels; a label that
    // matches no row reports nothing.
    const QString before = std::exchange(m_selected, selected);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].label == before || m_rows[i].label == selected)
            emit dataChanged(index(i), index(i), {SelectedRole});
    }
}

int SeasonChipModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SeasonChipModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case LabelRole: return row.label;
    case NumberRole: return row.number;
    case SelectedRole: return row.label == m_selected;
    default: return {};
    }
}

QHash<int, QByteArray> SeasonChipModel::roleNames() const
{
    return {{LabelRole, "label"}, {NumberRole, "number"}, {SelectedRole, "selected"}};
}

EpisodeTileModel::EpisodeTileModel(ProgressOf progressOf, QObject *parent)
    : QAbstractListModel(parent), m_progressOf(std::move(progressOf))
{
}

// An equal list keeps the tiles but still rereads their progress, which may have changed since the
// last call.
void EpisodeTileModel::setEpisodes(const QList<EpisodeInfo> &episodes)
{
    if (episodes == m_episodes) {
        refreshProgress();
        return;
    }
    beginResetModel();
    m_episodes = episodes;
    // m_progress must stay index for index with m_episodes, as data() and refreshProgress() use
    // one row number for both. Without a callback each entry is 0.0.
    m_progress.clear();
    for (const EpisodeInfo &episode : std::as_const(m_episodes))
        m_progress.append(m_progressOf ? m_progressOf(episode.id) : 0.0);
    endResetModel();
}

void EpisodeTileModel::refreshProgress()
{
    for (int i = 0; i < m_episodes.size(); ++i) {
        const double progress = m_progressOf ? m_progressOf(m_episodes[i].id) : 0.0;
        if (progress != m_progress[i]) {
            m_progress[i] = progress;
            emit dataChanged(index(i), index(i), {ProgressRole});
        }
    }
}

int EpisodeTileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_episodes.size());
}

QVariant EpisodeTileModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_episodes.size())
        return {};
    const EpisodeInfo &episode = m_episodes[index.row()];
    switch (role) {
    case EpisodeIdRole: return episode.id;
    case LabelRole: return episodeTileLabel(episode);
    case DurationRole: return episode.duration;
    // Served from the cache, so a change in watch progress shows only after refreshProgress() or a
    // reset.
    case ProgressRole: return m_progress[index.row()];
    default: return {};
    }
}

QHash<int, QByteArray> EpisodeTileModel::roleNames() const
{
    return {{EpisodeIdRole, "episodeId"}, {LabelRole, "label"}, {DurationRole, "duration"}, {ProgressRole, "progress"}};
}
