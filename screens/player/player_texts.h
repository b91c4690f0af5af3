#pragma once

// The small texts of the player screen: channel numbers, the VOD info line,
// the speed label and the labels of audio and subtitle tracks.

#include "core/models.h"
#include "playback/engine_adapter.h"

#include <QString>

#include <optional>

// "—" without an entry; the entry's own number; else index + 1 as three figures (007).
QString channelNumberText(const std::optional<StreamItem> &entry, int index);
// Year, genre and rating, those present, joined by " · "; empty without an entry.
QString vodInfoLine(const std::optional<StreamItem> &entry);
// "1x", "2x", "0.75x", "1.25x".
QString formatSpeed(double rate);

// The English name of a language code ("pt-BR" → "Portuguese"); empty for
// none, "und" and "unk"; an unknown code upper-cased.
QString languageName(const QString &code);
// "Mono", "Stereo", "5.1", "7.1", "3ch"; empty for none or 0.
QString channelLayoutLabel(std::optional<int> channels);
// The title unless it only repeats the language code; else the language's name.
QString trackTitleOrLanguage(const QString &title, const QString &language);
QString subtitleLabel(const TrackInfo &track);
QString audioLabel(const TrackInfo &track);
QString trackLabel(const TrackInfo &track);
