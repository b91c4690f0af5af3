#include "app/startup.h"
#include "components/art_cache_trim.h"
#include "playback/mpv_library.h"
#include "services/origin_manager.h"

StartupSteps productionStartupSteps()
{
    StartupSteps steps;
    steps.selectOrigin = [] { return OriginManager::instance().selectAtStartup(); };
    steps.initMediaPlayer = [](QString *error) { return MpvLibrary::load(error); };
    steps.startArtCacheTrim = [] { startArtCacheTrim(); };
    return steps;
}
