#pragma once

// The audio and subtitle chooser: one row per track (the subtitle chooser
// with an Off row first), the selected row marked and focused at open.

#include "playback/engine_adapter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>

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

// Opens the chooser over the screen of `context`; the chosen row, or none
// when it is dismissed.
QCoro::Task<std::optional<TrackInfo>> showTrackDialog(QObject *context, QString icon,
                                                      std::optional<QString> preselectedId, QString title,
                                                      QList<TrackInfo> tracks, bool includeOff = false,
                                                      QString offLabel = QStringLiteral("Off"));
