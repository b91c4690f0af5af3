/*
 * Supplies the built-in palettes, lays an optional accent over them and decides which page
 * background may be shown. A name selects a palette, applyAccent parses the accent text and copies
 * the palette with it, and focusAccentColor can then read the result. Nothing here keeps state:
 * each function returns a fresh value, and bad input gives a fallback or an empty result instead
 * of an error.
 */
#include "core/palette.h"

#include "core/app_settings.h"

#include <QUrl>

Palette Palette::copyWithAccent(QRgb colour) const
{
    Palette p = *this;
    p.accent = colour;
    p.accentAlt = colour;
    p.panel = UiColours::panelFill;
    p.highlight = UiColours::amber;
    p.highlightDark = UiColours::amberDark;
    return p;
}

Palette navyPalette()
{
    // The values are positional: after the name they follow the field order of Palette, so moving
    // a field there shifts the colours without a compile error.
    return {QStringLiteral("navy"), 0xFF0B0F19, 0xFF0B0F19, 0xFF121826, 0xFFFFC107, 0xFFFFC107,
            0xFFFFC107,             0xFFE5A910, 0x38F59E0B, 0x2200B4D8, 0xFF1A1206};
}

Palette charcoalPalette()
{
    return {QStringLiteral("charcoal"), 0xFF080C14, 0xFF080C14, 0xFF121826, 0xFFFF9F0A, 0xFFFF9F0A,
            0xFFFFC107,                 0xFFE5A910, 0x33FF9F0A, 0x2200E5FF, 0xFF1A1206};
}

Palette sapphirePalette()
{
    return {QStringLiteral("sapphire"), 0xFF080C14, 0xFF080C14, 0xFF121826, 0xFF00E5FF, 0xFF00E5FF,
            0xFFFFC107,                 0xFFE5A910, 0x2800B4D8, 0x24F59E0B, 0xFF042018};
}

Palette emeraldPalette()
{
    return {QStringLiteral("emerald"), 0xFF0B0F19, 0xFF0B0F19, 0xFF121826, 0xFF10B981, 0xFF10B981,
            0xFFFFC107,                0xFFE5A910, 0x2410B981, 0x24FFAA00, 0xFF042018};
}

Palette paletteByName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"navy" || n == u"royal_navy")
        return navyPalette();
    if (n == u"charcoal" || n == u"swift_charcoal")
        return charcoalPalette();
    if (n == u"sapphire" || n == u"midnight_sapphire")
        return sapphirePalette();
    // Names such as "obsidian" end here too; normalizeThemeName maps an unknown name to navy
    // instead, so the two fallbacks differ.
    return emeraldPalette();
}

std::optional<QRgb> parseAccentColor(const QString &text)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    if (s.startsWith(QLatin1Char('#')))
        s.remove(0, 1);
    // "0af" becomes "00aaff": every figure is doubled, and the length check below then sees six.
    if (s.size() == 3) {
        QString wide;
        for (QChar c : s)
            wide.append(c).append(c);
        s = wide;
    }
    if (s.size() != 6)
        return std::nullopt;
    // Hex digits only: a plain number parse would let "+" or "-" through.
    for (QChar c : s) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!hex)
            return std::nullopt;
    }
    bool ok = false;
    const uint value = s.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    // Six hex digits fill only the low 24 bits, so the OR makes the colour opaque: "00E5FF" gives
    // 0xFF00E5FF.
    return QRgb(0xFF000000u | value);
}

Palette applyAccent(const Palette &palette, const QString &accentText)
{
    const std::optional<QRgb> colour = parseAccentColor(accentText);
    return colour ? palette.copyWithAccent(*colour) : palette;
}

QRgb focusAccentColor(const Palette &palette)
{
    // copyWithAccent keeps the name, so emerald keeps its own focus colour even under an accent
    // override.
    return palette.name == u"emerald" ? UiColours::emeraldFocus : palette.accent;
}

QString backgroundImageUrl(const QString &bgType, const QString &bgImage)
{
    if (bgType != u"image")
        return {};
    const QString url = bgImage.trimmed();
    if (url.isEmpty())
        return {};
    // The address comes from the backend: a local file or another scheme
    // must never be loaded as the page background.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https") || parsed.host().isEmpty())
        return {};
    return url;
}

QString backgroundImageUrl(const AppSettings &settings)
{
    return backgroundImageUrl(settings.bgType(), settings.bgImage());
}
