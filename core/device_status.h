#pragma once

#include "core/models.h"

#include <QString>

// The device as the backend reports it. The initial value is what the app
// shows before the first registration answers.
struct DeviceStatus {
    QString deviceId;
    QString deviceKey = QStringLiteral("8142");
    QString playlistName = QStringLiteral("\u2014");
    int playlistCount = 0;
    GateRoute route = GateRoute::home;
    QString username;
    QString password;

    bool operator==(const DeviceStatus &) const = default;
};
