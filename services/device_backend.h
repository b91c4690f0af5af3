#pragma once

// What the app's load path needs of the backend's device side, as
// interfaces, so that it can be driven by the real backend client in the app
// and by scripted fakes in tests.

#include "core/device_playlist.h"
#include "core/device_status.h"
#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <stdexcept>

class DeviceIdSource {
public:
    virtual ~DeviceIdSource() = default;
    // The device id; empty when none can be found. Never fails.
    virtual QCoro::Task<QString> resolveDeviceId() = 0;
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
    // Registers the device; the reply object doubles as the device status.
    // Throws when the backend cannot be reached at all.
    virtual QCoro::Task<JsonDoc> registerDevice(QString deviceId, QString playlistId) = 0;
    // Pure; never fails.
    virtual DeviceStatus parseDeviceStatus(const QString &deviceId, JsonView reply, const QString &playlistId) = 0;
    virtual QList<DevicePlaylist> parseDevicePlaylists(JsonView list) = 0;
    // Never fails: an empty list on any failure.
    virtual QCoro::Task<QList<DevicePlaylist>> fetchDevicePlaylists(QString deviceId) = 0;
    // Tells the backend which playlist the device uses; the reply object.
    // Fails with a message when the backend refuses or cannot be reached.
    virtual QCoro::Task<JsonDoc> selectPlaylist(QString deviceId, QString playlistId)
    {
        Q_UNUSED(deviceId);
        Q_UNUSED(playlistId);
        throw std::runtime_error("playlist select failed");
        co_return JsonDoc();
    }
};
