#pragma once

#include <QString>

// The value texts of the settings dialog's rows.

// Seconds with no decimals when whole, else one: 1500 -> "1.5s", 3000 -> "3s".
QString bufferDurationText(int ms);
// "sort_az" for "A-Z", "sort_za" for "Z-A", "sort_default" for anything else.
QString sortLabelKey(const QString &sort);
// "player_1" for "Player 1", else "player_2".
QString codecLabelKey(const QString &codec);
