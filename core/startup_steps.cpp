/*
 * Binds the origin step to the shared origin manager, which is fetched only when the step runs.
 */
#include "core/startup.h"
#include "services/origin_manager.h"

StartupSteps productionStartupSteps()
{
    StartupSteps steps;
    steps.selectOrigin = [] { return OriginManager::instance().selectAtStartup(); };
    return steps;
}
