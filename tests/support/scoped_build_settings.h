#pragma once

// The build settings a test runs under, for the life of the object. The
// settings in force when it was made come back when it goes, and the origin
// manager forgets its chosen origin both times: a test that points the app at
// its own fake backend leaves nothing behind for the next one.

#include "core/build_settings.h"

#include <QString>

#include <functional>

class ScopedBuildSettings {
public:
    ScopedBuildSettings();
    ~ScopedBuildSettings();
    ScopedBuildSettings(const ScopedBuildSettings &) = delete;
    ScopedBuildSettings &operator=(const ScopedBuildSettings &) = delete;

    // Changes the settings in force by `adjust`, at once.
    void change(const std::function<void(BuildSettings &)> &adjust);
    // `baseUrl` (a fake backend's) as the only backend origin, with the
    // further changes of `adjust`; the origin manager starts afresh.
    void onlyOrigin(const QString &baseUrl, const std::function<void(BuildSettings &)> &adjust = {});

    const BuildSettings &saved() const { return m_saved; }

private:
    BuildSettings m_saved;
};
