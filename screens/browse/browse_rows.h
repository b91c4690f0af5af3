#pragma once

// The texts of the browse rows and tiles: quality badge, channel number,
// radio stream label, the continue-watching episode tag and the flag address
// of a radio row. Pure functions of their inputs.

#include "core/models.h"

#include <QString>

class WatchHistoryStore;

// "UHD", "FHD", "HD" or "SD" when the codec field and the name hold one of
// their words as a whole word (ASCII letters and digits count as word
// characters, so "HDTV" is no "HD"); else the codec field trimmed and
// upper-cased.
QString streamQualityBadge(const StreamItem &item);
QString streamQualityBadge(const QString &codec, const QString &name);

// The item's number trimmed, unless empty or "null": then index + 1 (a
// missing index, below 0, counts as 0).
QString channelNumberText(const QString &number, int index);

// "128k · mp3": the bitrate with "k" and the codec, the non-empty ones.
QString radioStreamInfoLabel(const StreamItem &station);
QString radioStreamInfoLabel(const QString &bitrate, const QString &codec);

// "S2 E5", "S2", "E5" from the series' latest resume point; empty without an
// episode entry or when both numbers are below 1.
QString continueEpisodeTag(const WatchHistoryStore *history, const QString &seriesId);

// The flag image of a radio row: "https://" host "/w80/" code ".png" for a
// two-letter code other than "ar", with the host of the build settings; empty
// when there is no flag (no host configured, another code).
QString rowFlagUrl(const QString &countryCode, const QString &flagHost);
