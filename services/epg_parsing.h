#pragma once

// Parsing of the provider's EPG replies ("get_short_epg" and
// "get_simple_data_table") into listings. Everything here is pure and
// lenient: odd entries are skipped, never fatal to the listing.

#include "core/json.h"
#include "services/epg_types.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// An epoch value that no date-time can hold.
class EpgTimeOutOfRange : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// The entries of a reply: "epg_listings", else "listings", else "data"; a
// list as it is, an object's values in order (lists flattened one level).
QList<JsonView> extractEpgEntries(JsonView reply);

// Programmes of a reply, duplicates (same start and title) dropped, sorted by
// start; fetched at `fetchedAt`.
EpgListing parseEpgListing(const QString &channelId, JsonView reply,
                           const QDateTime &fetchedAt = QDateTime::currentDateTime());

// None for an entry without a usable start, or with a time no date-time can
// hold. A missing or non-positive duration becomes 30 minutes.
std::optional<EpgProgramme> parseEpgProgramme(JsonView entry);

// Epoch numbers (seconds or milliseconds), epoch texts above 10^8, and
// ISO-8601 texts (a blank may stand for the "T"); none for anything else.
// Throws EpgTimeOutOfRange for an epoch value outside the date range.
std::optional<QDateTime> parseEpgTime(JsonView value);
std::optional<QDateTime> parseEpgTimeText(const QString &text);

// Below 10^10 seconds, otherwise milliseconds; local time. Throws
// EpgTimeOutOfRange when no date-time can hold the value.
QDateTime epgEpochToLocal(qint64 value);

// Providers often send titles and descriptions Base64-encoded. The decoded
// form is used only when it is clean UTF-8 text; anything else (a plain
// eight-letter word such as "Football" also looks like Base64) stays as sent.
QString decodeEpgText(const QString &text);
bool looksLikeBase64(const QString &text);

// All programmes in order, duplicates dropped (first kept), sorted by start;
// fetched at the latest fetched-at time (`now` when there is no listing).
EpgListing mergeEpgListings(const QString &channelId, const QList<EpgListing> &listings,
                            const QDateTime &now = QDateTime::currentDateTime());
