#pragma once

// The audio and subtitle chooser: one row per track (the subtitle chooser
// with an Off row first), the selected row marked and focused at open.

#include "playback/engine_adapter.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct TrackDialogRows {
    QList<TrackInfo> rows;
    int selectedIndex = -1; // -1: none selected (the first row takes the focus)
};

// The rows and the selected one: the Off pseudo entry first when `includeOff`;
// the selected id is the preselected one, else "off" with the Off row, else
// the first track marked selected.
TrackDialogRows trackDialogRows(const std::optional<QString> &preselectedId, const QList<TrackInfo> &tracks,
                                bool includeOff, const QString &offLabel);

// The chooser's rows as the view reads them: roles "label" and "selected".
class TrackRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the chooser")
public:
    enum Role { LabelRole = Qt::UserRole + 1, SelectedRole };
    struct Row {
        QString label;
        bool selected = false;
    };
    explicit TrackRowsModel(QList<Row> rows, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_rows(std::move(rows)) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

// Opens the chooser over the screen of `context`; the chosen row, or none
// when it is dismissed.
QCoro::Task<std::optional<TrackInfo>> showTrackDialog(QObject *context, QString icon,
                                                      std::optional<QString> preselectedId, QString title,
                                                      QList<TrackInfo> tracks, bool includeOff = false,
                                                      QString offLabel = QStringLiteral("Off"));
