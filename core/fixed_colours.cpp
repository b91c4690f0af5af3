#include "core/fixed_colours.h"

#include <algorithm>
#include <cmath>

namespace {
double channelLuminance(int c)
{
    const double s = c / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double relativeLuminance(QRgb c)
{
    return 0.2126 * channelLuminance(qRed(c)) + 0.7152 * channelLuminance(qGreen(c))
           + 0.0722 * channelLuminance(qBlue(c));
}
} // namespace

double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb readableOn(QRgb fill, QRgb preferred, QRgb fallback)
{
    // Amber on an amber or orange accent, or on a cyan of the same lightness,
    // cannot be told from the fill; the palette's on-accent colour can.
    return contrastRatio(fill, preferred) < 1.5 ? fallback : preferred;
}

QColor FixedColours::withOpacity(const QColor &colour, double opacity) const
{
    QColor c = colour;
    c.setAlphaF(float(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

QColor FixedColours::readableOn(const QColor &fill, const QColor &preferred, const QColor &fallback) const
{
    return QColor::fromRgba(::readableOn(fill.rgba(), preferred.rgba(), fallback.rgba()));
}
