#include "core/app_services.h"

AppControllerDeps AppControllerDeps::production()
{
    AppControllerDeps deps;
    return deps;
}
