#pragma once

// The guide calls of the API client as the controller's EPG calls, with the
// provider credentials of the moment of each call.

#include "services/epg_calls.h"
#include "services/provider_credentials.h"

#include <functional>
#include <memory>

class ApiClient;

class ApiEpgCalls : public EpgCalls {
public:
    using CredentialsSource = std::function<ProviderCredentials()>;
    ApiEpgCalls(std::shared_ptr<ApiClient> api, CredentialsSource credentials);

    QCoro::Task<JsonDoc> getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken> cancel = {}) override;
    QCoro::Task<JsonDoc> getSimpleDataTable(QString channelId, std::shared_ptr<HttpCancelToken> cancel = {}) override;
    void resetEpgClient() override;

private:
    std::shared_ptr<ApiClient> m_api;
    CredentialsSource m_credentials;
};
