#pragma once

// The details screen's rules that need no screen: the record shown after a
// failed load, the texts built from the details, the star count, and which
// episode a series starts with.

#include "core/content_details.h"
#include "core/watch_entry.h"

#include <QString>

#include <optional>

// After a failed load: the item alone (its name, year and rating, its
// artwork as cover), star value 0, container "mp4", no seasons.
ContentDetails fallbackDetails(const StreamItem &item);

// True when the text holds a letter of the Arabic blocks (U+0600-U+06FF,
// U+0750-U+077F, U+08A0-U+08FF): such a title is laid out right to left
// whatever the language of the interface.
bool hasArabicScript(const QString &text);

// Year, genres and duration, the non-empty ones, joined by two blanks.
QString detailsMetaLine(const ContentDetails &details);

// "E3  Title"; "E3" without a title; the title alone without a number; the
// episode id when both are missing.
QString episodeTileLabel(const EpisodeInfo &episode);

// How many of the five stars are filled: the value rounded half away from
// zero, held within 0..5.
int filledStarCount(double stars);

// The season labelled `selectedSeason`, else the first season, else none.
const SeasonInfo *currentSeason(const ContentDetails &details, const QString &selectedSeason);

// The first season listing an episode of that id, else the current season.
const SeasonInfo *seasonOfEpisode(const ContentDetails &details, const QString &selectedSeason,
                                  const QString &episodeId);

// The episode a series starts with: the one of the series' latest resume
// point when that point is in progress and the episode is still listed;
// otherwise the first episode of the selected season (or of the first season
// with episodes). An older episode still in progress is not looked for when
// the latest point is finished or too short. None without details.
std::optional<EpisodeInfo> resumeTarget(const std::optional<ContentDetails> &details, const QString &selectedSeason,
                                        const std::optional<WatchEntry> &latest);
