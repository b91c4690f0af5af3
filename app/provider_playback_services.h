#pragma once

#include "app/app_services.h"

#include <memory>

class ApiClient;

// What playback needs from the provider, on the app's API client: stream
// URLs on the current origin and the first episode of a series.
class ProviderPlaybackServices : public PlaybackServices {
public:
    explicit ProviderPlaybackServices(std::shared_ptr<ApiClient> api);

    QString streamBaseUrl() override;
    QCoro::Task<QString> firstEpisodeId(ProviderCredentials credentials, QString seriesId) override;

private:
    std::shared_ptr<ApiClient> m_api;
};
