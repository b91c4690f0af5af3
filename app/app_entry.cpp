// The exported entry the runner calls after loading this library.

#include "core/build_settings.h"
#include "core/startup_marks.h"
#include "app/startup.h"
#include "playback/desktop_window.h"
#include "runner/app_host.h"

#include <cstdio>

extern "C" Q_DECL_EXPORT int tarvelion_app_start(AppHost *host)
{
    if (!host || host->abiVersion != AppHost::currentAbiVersion || !host->view) {
        std::fprintf(stderr, "tarvelion: the runner and the app library do not match\n");
        return 2;
    }
    QString error;
    if (!BuildSettings::loadFromEnvironment(&error)) {
        std::fprintf(stderr, "tarvelion: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    // The fullscreen call reaches the runner through this messenger.
    setWindowMessenger(host->messenger);
    setStartupMarksEnabled(host->reportStartupMarks);
    startApp(host, productionStartupSteps());
    return 0;
}
