#pragma once

#include "services/http_client.h"

// The innermost client of the API client's two HTTP clients: one diagnostic
// line per request that leaves the app, one per reply (status, content type
// and the time to the reply head) and one per transport failure, every URL
// with its credentials masked. It adds no header of its own.
class LoggingHttpClient : public HttpClient {
public:
    // A backend that stops sending must not hold a caller forever: with no
    // data for this long a request fails as a time-out of the client.
    static constexpr int defaultInactivityTimeoutMs = 30000;

    explicit LoggingHttpClient(int inactivityTimeoutMs = defaultInactivityTimeoutMs);
    // Logs around `inner` instead of a new platform client (tests).
    explicit LoggingHttpClient(std::shared_ptr<HttpClient> inner);

    QCoro::Task<HttpResponse> send(HttpRequest request) override;
    // Closes the inner client too, so requests in flight end as cancelled.
    void close() override;
    bool isClosed() const override { return m_inner->isClosed(); }

private:
    std::shared_ptr<HttpClient> m_inner;
};
