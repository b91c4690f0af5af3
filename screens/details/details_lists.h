#pragma once

// The two lists of the details screen: the season chips and the episode
// tiles of the current season. Each resets only when its rows change; a
// selection or watch-progress change is a dataChanged on the rows concerned.

#include "core/content_details.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>

class SeasonChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the details screen")
public:
    enum Role { LabelRole = Qt::UserRole + 1, NumberRole, SelectedRole };
    using QAbstractListModel::QAbstractListModel;

    // The seasons in the details' order and the selected label.
    void setSeasons(const QList<SeasonInfo> &seasons, const QString &selected);
    void setSelected(const QString &selected);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        QString label;
        int number = 0;
    };
    QList<Row> m_rows;
    QString m_selected;
};

class EpisodeTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the details screen")
public:
    enum Role { EpisodeIdRole = Qt::UserRole + 1, LabelRole, DurationRole, ProgressRole };
    // The watch progress of an episode id (0..1).
    using ProgressOf = std::function<double(const QString &episodeId)>;

    explicit EpisodeTileModel(ProgressOf progressOf, QObject *parent = nullptr);

    // Every episode of the season (none: no tiles).
    void setEpisodes(const QList<EpisodeInfo> &episodes);
    // Reads every tile's progress again; only changed rows are reported.
    void refreshProgress();
    const QList<EpisodeInfo> &episodes() const { return m_episodes; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    ProgressOf m_progressOf;
    QList<EpisodeInfo> m_episodes;
    QList<double> m_progress;
};
