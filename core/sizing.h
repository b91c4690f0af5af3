#pragma once

// Window-relative sizes: a fraction of the window's width or height, held
// within fixed bounds. Every view takes its sizes from here.

#include <QObject>
#include <QtQml/qqmlregistration.h>

// fraction x size, clamped to lo..hi. Bounds given the wrong way round are
// taken as the same range (never undefined, never a crash).
double clampSize(double fraction, double size, double lo, double hi);

struct TvButtonMetrics {
    double paddingH = 0;
    double paddingV = 0;
    double labelSize = 0;
};
TvButtonMetrics tvButtonMetrics(double windowWidth, double windowHeight, bool iconOnly);

struct PagePadding {
    double horizontal = 0;
    double vertical = 0;
};
PagePadding pagePadding(double windowWidth, double windowHeight);

// The same helpers for QML.
class Sizing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double clamp(double fraction, double size, double lo, double hi) const
    {
        return clampSize(fraction, size, lo, hi);
    }
    Q_INVOKABLE double buttonPaddingH(double w, bool iconOnly) const { return tvButtonMetrics(w, 0, iconOnly).paddingH; }
    Q_INVOKABLE double buttonPaddingV(double h, bool iconOnly) const { return tvButtonMetrics(0, h, iconOnly).paddingV; }
    Q_INVOKABLE double buttonLabelSize(double h) const { return tvButtonMetrics(0, h, false).labelSize; }
    Q_INVOKABLE double pagePaddingH(double w) const { return pagePadding(w, 0).horizontal; }
    Q_INVOKABLE double pagePaddingV(double h) const { return pagePadding(0, h).vertical; }
};
