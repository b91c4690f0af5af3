#pragma once

// The programme guide of one live channel in a side panel over the current
// screen. The panel only shows the listing it is given.

#include "core/models.h"
#include "services/epg_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class AppController;

// Opens the guide panel as a modal dialog (label "epg-guide") over the
// screen of `context`; finishes when it is closed.
QCoro::Task<void> showEpgGuide(QString channelName, QObject *context, EpgListing listing);

// The browse screen's guide button: the cached listing of the item (or the
// controller's current one for the same channel), else an empty listing
// while a warm-up fills the cache for the next open.
QCoro::Task<void> showEpgGuideForItem(QObject *context, AppController *controller, StreamItem item);
