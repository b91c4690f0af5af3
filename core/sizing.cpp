/*
 * Derives paddings and label sizes from the window size, passing each scaled value through one
 * clamp.
 */
#include "core/sizing.h"

#include <algorithm>
#include <cmath>

double clampSize(double fraction, double size, double lo, double hi)
{
    if (lo > hi)
        std::swap(lo, hi);
    const double v = fraction * size;
    // Comparisons with NaN are false, so it would pass through both max and min.
    if (std::isnan(v))
        return lo;
    return std::min(std::max(v, lo), hi);
}

TvButtonMetrics tvButtonMetrics(double windowWidth, double windowHeight, bool iconOnly)
{
    TvButtonMetrics m;
    // A width of 1280 gives 17.92; 1920 gives 26.88, held to 22.
    m.paddingH = iconOnly ? 11.0 : clampSize(0.014, windowWidth, 14, 22);
    m.paddingV = iconOnly ? 11.0 : clampSize(0.012, windowHeight, 8, 12);
    m.labelSize = clampSize(0.022, windowHeight, 15, 18);
    return m;
}

PagePadding pagePadding(double windowWidth, double windowHeight)
{
    return {clampSize(0.02, windowWidth, 24, 36), clampSize(0.018, windowHeight, 16, 24)};
}
