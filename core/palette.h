#pragma once

// The named colour palettes of the app, the optional accent override and the
// background-image rule. Colours are ARGB (QRgb).

#include "core/fixed_colours.h"
#include "core/palette_names.h"

#include <QRgb>
#include <QString>

#include <optional>

class AppSettings;

struct Palette {
    QString name;
    QRgb background = 0;
    QRgb surface = 0;
    QRgb panel = 0;
    QRgb accent = 0;
    QRgb accentAlt = 0;
    QRgb highlight = 0;
    QRgb highlightDark = 0;
    QRgb glow = 0;
    QRgb glowAlt = 0;
    QRgb onAccent = 0;

    // Same name, background, surface, glows and on-accent; both accents take
    // the colour and the panel and highlights go back to the shared values.
    Palette copyWithAccent(QRgb colour) const;

    bool operator==(const Palette &) const = default;
};

Palette navyPalette();
Palette charcoalPalette();
Palette sapphirePalette();
Palette emeraldPalette();

// The built-in palette for a name (trimmed, lower-cased, with the long
// aliases); any other name gives emerald.
Palette paletteByName(const QString &name);

// An opaque colour from "#RRGGBB", "RRGGBB" or the three-figure short form;
// anything else (alpha, "0x", signs, other lengths, words) gives none.
std::optional<QRgb> parseAccentColor(const QString &text);

// The palette with the parsed accent, or unchanged when the text does not parse.
Palette applyAccent(const Palette &palette, const QString &accentText);

// The fill of focused or selected controls.
QRgb focusAccentColor(const Palette &palette);

// The stored background image when the background type is "image"; empty
// otherwise. Only an http or https address is ever shown.
QString backgroundImageUrl(const AppSettings &settings);
QString backgroundImageUrl(const QString &bgType, const QString &bgImage);
