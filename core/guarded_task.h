#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Runs a task that nobody awaits inside the guarded zone: whatever escapes it
// is reported through logFatal with `tag` ("zone" by default) and the app
// carries on.
void spawnGuarded(QCoro::Task<void> task, const QString &tag = QStringLiteral("zone"));
