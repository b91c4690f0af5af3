#pragma once

#include "services/http_client.h"

class OriginManager;

// Sends each request to the current backend origin and, after a reply of
// status 500 or more or a failure of the origin (time-out, socket, TLS or
// HTTP client failure), switches to another origin and sends it once more.
// Our own cancellations never fail over. It owns its inner client.
class FailoverHttpClient : public HttpClient {
public:
    // A new plain platform client when `inner` is null; the process-wide
    // origin manager when `origins` is null.
    explicit FailoverHttpClient(std::shared_ptr<HttpClient> inner = nullptr, OriginManager *origins = nullptr);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    void close() override;
    bool isClosed() const override { return m_closed; }

    std::shared_ptr<HttpClient> inner() const { return m_inner; }

private:
    std::shared_ptr<HttpClient> m_inner;
    OriginManager *m_origins;
    bool m_closed = false;
};
