#pragma once

#include "core/device_status.h"

#include <QString>

// The user name and password sent with every provider request, taken from
// the device status at the time of the call.
struct ProviderCredentials {
    QString userName;
    QString password;
};

// User name: the status user name, else the device id. Password: the status
// password, else the configured default provider password.
ProviderCredentials providerCredentials(const DeviceStatus &status);
