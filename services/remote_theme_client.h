#pragma once

#include "core/json.h"
#include "services/http_client.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

// The download of the remote theme document: one GET of the configured path
// on the backend with three cache headers, on a failover client over a plain
// (non-logging) client, 2.8 s for the whole call. The caller reads the
// object with RemoteThemeConfig::fromJson.
class RemoteThemeClient {
public:
    static constexpr int timeoutMs = 2800;

    // The inner client of the failover client; a new plain one when null.
    explicit RemoteThemeClient(std::shared_ptr<HttpClient> inner = nullptr);

    // The document when the backend answers 200 with a JSON object in time;
    // none on anything else. Never fails. The client is closed afterwards.
    QCoro::Task<std::optional<JsonDoc>> fetch();

private:
    std::shared_ptr<HttpClient> m_inner;
};
