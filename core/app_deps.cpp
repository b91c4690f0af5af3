#include "core/app_services.h"
#include "services/api_client.h"
#include "services/device_identity.h"

AppControllerDeps AppControllerDeps::production()
{
    AppControllerDeps deps;
    // The device id from the system's adapters, and the backend device calls.
    deps.deviceId = std::make_shared<DeviceIdentity>();
    deps.backend = std::make_shared<ApiClient>();
    return deps;
}
