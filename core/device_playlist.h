#pragma once

#include <QString>

// One playlist registered for the device at the backend.
struct DevicePlaylist {
    QString id;
    QString title;
    bool active = false;
    bool isProtected = false;
    QString pin;
    QString host;
    QString username;
    QString password;

    bool operator==(const DevicePlaylist &) const = default;
};
