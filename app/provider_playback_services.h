#pragma once

#include "app/app_services.h"

#include <memory>

class ApiClient;

// What playback needs from the provider and the programme guide, on the
// app's API client: stream URLs on the current origin, the first episode of a
// series, and the guide work around a stream open.
class ProviderPlaybackServices : public PlaybackServices {
public:
    explicit ProviderPlaybackServices(std::shared_ptr<ApiClient> api);

    QString streamBaseUrl() override;
    QCoro::Task<QString> firstEpisodeId(AppController *controller, QString seriesId) override;
    void preemptBackgroundEpg(AppController *controller) override;
    void applyCachedNowNext(AppController *controller, const StreamItem &item) override;
    void loadEpgForChannel(AppController *controller, const StreamItem &item) override;

private:
    std::shared_ptr<ApiClient> m_api;
};
