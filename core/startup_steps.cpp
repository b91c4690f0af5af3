#include "core/startup.h"

StartupSteps productionStartupSteps()
{
    StartupSteps steps;
    return steps;
}
