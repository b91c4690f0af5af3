#pragma once

// The remote theme refresh that the first load starts in the background:
// one download of the theme document, applied to the settings unless the
// user's own choice stands. Never fails and reports nothing.

#include "app/app_services.h"
#include "core/json.h"

#include <functional>
#include <optional>

class BackendRemoteThemeSource : public RemoteThemeSource {
public:
    // The download; none on any failure. Without one, the backend's remote
    // theme client is used.
    using Fetch = std::function<QCoro::Task<std::optional<JsonDoc>>()>;
    explicit BackendRemoteThemeSource(Fetch fetch = {});

    QCoro::Task<void> refreshRemoteTheme(AppController *controller) override;

private:
    Fetch m_fetch;
};
