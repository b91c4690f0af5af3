#pragma once

#include "app/app_services.h"

#include <QString>

#include <memory>

class ApiClient;

// The catalogue load of the app controller over the provider player API:
// the six list actions one after the other, each list stored as it arrives,
// then the radio list (built-in asset merged with the backend's directory).
class ProviderCatalogueLoader : public CatalogueLoader {
public:
    explicit ProviderCatalogueLoader(std::shared_ptr<ApiClient> api, QString builtInRadiosPath = {});

    QCoro::Task<void> loadCatalogue(AppController *controller, bool reset, quint64 generation) override;
    QCoro::Task<void> loadRadios(AppController *controller, quint64 generation) override;
    QCoro::Task<JsonDoc> fetchDetailsReply(AppController *controller, StreamItem item) override;

private:
    std::shared_ptr<ApiClient> m_api;
    QString m_radiosPath;
};
