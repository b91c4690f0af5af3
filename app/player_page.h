#pragma once

// The full player page pushed over another page (details, search): the
// picture moves to the player surface for as long as the page is up and goes
// back where it was when the page is popped.

#include "components/page_navigator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>

class AppController;

inline const QUrl kPlayerScreenPage{QStringLiteral("qrc:/Tarvelion/screens/player/PlayerScreen.qml")};

// Switches to the player surface, pushes `page` with `start` as its start
// action and waits until it is popped, then switches back to the surface in
// use before ("none" counts as browse: a pushed player is opened from browse,
// search or details, whose picture place is browse). Finishes false when the
// page could not be pushed (the navigator has logged it). When `context`
// goes while the page is up, nothing is switched back.
QCoro::Task<bool> showPlayerPage(QObject *context, QPointer<AppController> controller, QUrl page,
                                 PageAction::Fn start);
