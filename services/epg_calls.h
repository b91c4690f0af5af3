#pragma once

// The provider's EPG actions as the app controller needs them. The API
// client answers them on its own EPG HTTP client; a call superseded by a
// newer EPG generation fails with EpgAborted.

#include "core/json.h"
#include "services/epg_types.h"
#include "services/http_client.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class EpgCalls {
public:
    virtual ~EpgCalls() = default;
    // "get_short_epg" with "stream_id" and "limit" "10". A cancelled token
    // ends the request in flight.
    virtual QCoro::Task<JsonDoc> getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken> cancel = {}) = 0;
    // "get_simple_data_table" with "stream_id" (the channel's full table).
    virtual QCoro::Task<JsonDoc> getSimpleDataTable(QString channelId,
                                                    std::shared_ptr<HttpCancelToken> cancel = {}) = 0;
    // EPG generation + 1 and a fresh EPG client: calls still running end as
    // EpgAborted.
    virtual void resetEpgClient() = 0;
};

// The 8 s limit on each EPG call.
inline constexpr int kEpgCallTimeoutMs = 8000;

class EpgTimeout : public std::runtime_error {
public:
    EpgTimeout() : std::runtime_error("EPG call timed out") {}
};

// Waits for `call` at most `timeoutMs`; throws EpgTimeout when it takes
// longer, and then cancels `cancel`, the token the call's request carries,
// so that the request ends too rather than download on unseen.
QCoro::Task<JsonDoc> withEpgTimeout(QCoro::Task<JsonDoc> call, int timeoutMs = kEpgCallTimeoutMs,
                                    std::shared_ptr<HttpCancelToken> cancel = {});

// The listing of a short EPG call: EpgAborted passes on, any other failure
// (time-out included) gives an empty listing.
QCoro::Task<EpgListing> fetchShortEpgListing(std::shared_ptr<EpgCalls> calls, QString channelId, int timeoutMs = kEpgCallTimeoutMs);
// The short listing, completed by the full table when it has fewer than 6
// programmes; a failure of the table call keeps the short listing.
QCoro::Task<EpgListing> fetchFullEpgListing(std::shared_ptr<EpgCalls> calls, QString channelId, int timeoutMs = kEpgCallTimeoutMs);
