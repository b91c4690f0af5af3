#pragma once

#include "core/json.h"
#include "core/models.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

struct EpisodeInfo {
    QString id; // never empty
    int number = 0;
    QString title;
    QString duration;
    QString container = QStringLiteral("mp4");
    bool operator==(const EpisodeInfo &) const = default;
};

struct SeasonInfo {
    QString label; // the season's key in the reply, or its number as text
    int number = 0;
    QList<EpisodeInfo> episodes; // reply order; never empty
    bool operator==(const SeasonInfo &) const = default;
};

// The details of a movie or a series, read leniently from the provider's
// "get_vod_info" and "get_series_info" replies.
struct ContentDetails {
    StreamItem item;
    QString name;
    QString plot;
    QString cast;
    QString director;
    QString genres;
    QString year;
    QString rating;
    double stars = 0.0; // 0..5
    QString cover;
    QString backdrop;
    QString dateAdded;
    QString duration;
    QString container;
    QList<SeasonInfo> seasons; // by number; empty for movies

    static ContentDetails fromSeriesInfo(JsonView reply, const StreamItem &item);
    static ContentDetails fromVodInfo(JsonView reply, const StreamItem &item);

    // The episode to start a series with: the first of the season labelled
    // `seasonLabel` when there is one with episodes, else the first of the
    // first season with episodes.
    std::optional<EpisodeInfo> firstEpisode(const std::optional<QString> &seasonLabel = std::nullopt) const;
};

// The id of the first episode of a series-info reply, or none.
std::optional<QString> firstEpisodeId(JsonView reply);

// An ISO-8601 date-time in local time, or none when the text is not one:
// extended or compact form, a blank in place of the "T", an offset (also
// after a blank); without an offset the time is local.
std::optional<QDateTime> tryParseDate(const QString &text);

namespace details {

// A JSON object as a key -> value map; members added later win. The values
// point into the parsed document, which must outlive the map.
class JsonMap {
public:
    JsonView value(std::string_view key) const;
    // The first key whose value is present and not null (missing otherwise).
    JsonView pick(std::initializer_list<std::string_view> keys) const;
    // Adds every member of `object` (nothing when it is not an object).
    void addAll(JsonView object);
    bool isEmpty() const { return m_members.empty(); }

private:
    std::vector<std::pair<std::string, JsonView>> m_members;
};

// The text of a value: a string as it is, a number as its decimal text (reals
// with a fraction digit, "8.0"), null as "null", "" when missing.
QString valueText(JsonView value);

JsonMap asJsonObject(JsonView value);
// The first key whose trimmed text is neither empty nor "null".
QString pickText(const JsonMap &map, std::initializer_list<std::string_view> keys, const QString &fallback = {});
// The first key whose trimmed text begins with "http", else the fallback when
// it does, else empty.
QString pickHttpUrl(const JsonMap &map, std::initializer_list<std::string_view> keys, const QString &fallback);
QString pickBackdrop(const JsonMap &map, const StreamItem &item);
QString pickYear(const JsonMap &map, const QString &fallback);
QString formatRating(const JsonMap &map, const QString &fallback);
double parseRatingValue(const JsonMap &map, const QString &fallback);
// Split at ",", "/" and "|", trimmed, without empties and repeats, joined by
// two blanks.
QString normalizeGenres(const QString &text);
// An epoch time (seconds or milliseconds) as the local dd/MM/yyyy, a
// year-month-day date turned round, or the trimmed text itself.
QString formatDateAdded(JsonView value);
QString normalizeContainerExt(JsonView value);

QList<SeasonInfo> parseSeasons(JsonView value);
QList<SeasonInfo> parseSeasonMap(JsonView object);
QList<EpisodeInfo> parseSeasonEpisodes(JsonView list);
QList<SeasonInfo> parseEpisodeList(JsonView list);
std::optional<EpisodeInfo> parseEpisode(JsonView episode, const JsonMap &info, int defaultNumber);

} // namespace details
