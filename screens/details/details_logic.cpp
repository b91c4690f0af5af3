/*
 * Derives what the details screen shows and plays from plain values, without keeping state. Season
 * lookups fall back step by step: seasonOfEpisode relies on currentSeason when no episode matches,
 * and that settles for the first season. resumeTarget searches the listed seasons for the latest
 * watch entry before turning to the selected season.
 */
#include "screens/details/details_logic.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

ContentDetails fallbackDetails(const StreamItem &item)
{
    ContentDetails d;
    d.item = item;
    d.name = item.name;
    d.year = item.year;
    d.rating = item.rating;
    d.cover = item.artworkUrl();
    d.stars = 0.0;
    d.container = QStringLiteral("mp4");
    return d;
}

bool hasArabicScript(const QString &text)
{
    for (const QChar c : text) {
        // Testing single UTF-16 units is enough, because the three ranges lie below the
        // surrogates. One match anywhere decides, even in a mixed title.
        const char16_t u = c.unicode();
        if ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) || (u >= 0x08A0 && u <= 0x08FF))
            return true;
    }
    return false;
}

QString detailsMetaLine(const ContentDetails &details)
{
    QStringList parts;
    for (const QString &part : {details.year, details.genres, details.duration}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("  "));
}

QString episodeTileLabel(const EpisodeInfo &episode)
{
    // Zero and negative numbers count as missing.
    const bool numbered = episode.number >= 1;
    if (numbered && !episode.title.isEmpty())
        return QStringLiteral("E%1  %2").arg(episode.number).arg(episode.title);
    if (numbered)
        return QStringLiteral("E%1").arg(episode.number);
    if (!episode.title.isEmpty())
        return episode.title;
    return episode.id;
}

int filledStarCount(double stars)
{
    // NaN would pass through the clamp and make the int conversion undefined; infinities also give
    // 0 here, not 5. Finite values are clamped: 7.2 gives 5, -1 gives 0.
    if (!std::isfinite(stars))
        return 0;
    // std::round rounds halves away from zero, as the rating needs (2.5 -> 3).
    return int(std::clamp(std::round(stars), 0.0, 5.0));
}

// The result points into details.seasons, so it is valid only while that object lives and its list
// is unchanged.
const SeasonInfo *currentSeason(const ContentDetails &details, const QString &selectedSeason)
{
    for (const SeasonInfo &season : details.seasons) {
        if (season.label == selectedSeason)
            return &season;
    }
    return details.seasons.isEmpty() ? nullptr : &details.seasons.first();
}

const SeasonInfo *seasonOfEpisode(const ContentDetails &details, const QString &selectedSeason,
                                  const QString &episodeId)
{
    for (const SeasonInfo &season : details.seasons) {
        for (const EpisodeInfo &episode : season.episodes) {
            if (episode.id == episodeId)
                return &season;
        }
    }
    return currentSeason(details, selectedSeason);
}

std::optional<EpisodeInfo> resumeTarget(const std::optional<ContentDetails> &details, const QString &selectedSeason,
                                        const std::optional<WatchEntry> &latest)
{
    if (!details)
        return std::nullopt;
    // All seasons are searched, so the resumed episode may lie outside the selected one. It is
    // returned as a copy, independent of details.
    if (latest && latest->isInProgress()) {
        for (const SeasonInfo &season : details->seasons) {
            for (const EpisodeInfo &episode : season.episodes) {
                if (episode.id == latest->id)
                    return episode;
            }
        }
    }
    return details->firstEpisode(selectedSeason);
}
