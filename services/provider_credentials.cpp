/*
 * Picks the login for provider requests; user name and password fall back separately when the
 * status leaves one empty.
 */
#include "services/provider_credentials.h"

#include "core/build_settings.h"

ProviderCredentials providerCredentials(const DeviceStatus &status)
{
    ProviderCredentials c;
    c.userName = status.username.isEmpty() ? status.deviceId : status.username;
    c.password = status.password.isEmpty() ? BuildSettings::current().defaultApiPassword : status.password;
    return c;
}
