/*
 * Fills the table of start-up steps with small lambdas that forward to the origin, playback,
 * device and artwork code; building the table runs none of them, they run when the entry sequence
 * calls each step.
 */
#include "app/startup.h"
#include "components/art_cache_trim.h"
#include "playback/mpv_library.h"
#include "services/device_identity.h"
#include "services/origin_manager.h"

#include <QtConcurrent/QtConcurrentRun>

StartupSteps productionStartupSteps()
{
    StartupSteps steps;
    steps.selectOrigin = [] { return OriginManager::instance().selectAtStartup(); };
    // The load keeps its result: the step on the GUI thread reads it.
    steps.preloadMediaPlayer = [] { return QtConcurrent::run([] { MpvLibrary::load(); }); };
    steps.initMediaPlayer = [](QString *error) { return MpvLibrary::load(error); };
    steps.prefetchDeviceId = [] { prefetchSystemAdapters(); };
    steps.startArtCacheTrim = [] { startArtCacheTrim(); };
    return steps;
}
