/*
 * Keeps a copy of the build settings while a test runs and puts it back at the end. Changes are
 * made on a copy and installed whole.
 */
#include "tests/support/scoped_build_settings.h"

#include "services/origin_manager.h"

ScopedBuildSettings::ScopedBuildSettings() : m_saved(BuildSettings::current())
{
    OriginManager::instance().resetForTesting();
}

ScopedBuildSettings::~ScopedBuildSettings()
{
    BuildSettings::set(m_saved);
    OriginManager::instance().resetForTesting();
}

void ScopedBuildSettings::change(const std::function<void(BuildSettings &)> &adjust)
{
    BuildSettings s = BuildSettings::current();
    if (adjust)
        adjust(s);
    BuildSettings::set(s);
}

void ScopedBuildSettings::onlyOrigin(const QString &baseUrl, const std::function<void(BuildSettings &)> &adjust)
{
    // The caller's adjust runs last, so it can override the URLs set here.
    change([&](BuildSettings &s) {
        s.defaultBackendUrl = baseUrl;
        s.secondOriginUrl.clear();
        s.thirdOriginUrl.clear();
        if (adjust)
            adjust(s);
    });
    OriginManager::instance().resetForTesting();
}
