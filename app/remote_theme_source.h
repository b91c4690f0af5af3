#pragma once

// The remote theme of the backend: one download of the theme document, read
// as the settings it carries. Never fails and reports nothing.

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

    QCoro::Task<std::optional<RemoteThemeConfig>> fetchRemoteTheme() override;

private:
    Fetch m_fetch;
};
