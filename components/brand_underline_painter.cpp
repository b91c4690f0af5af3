/*
 * Draws an underline of two curved strokes that stretches with its item. Both curves are laid out
 * on an 860 x 48 grid, and the overload that takes a size does the drawing, so it depends on no
 * item geometry.
 */
#include "components/brand_underline_painter.h"

#include "core/sizing.h"

#include <QPainter>
#include <QPainterPath>

QSizeF brandUnderlineSize(double size)
{
    return {clampSize(6.4, size, 160, 640), clampSize(0.38, size, 14, 34)};
}

BrandUnderlinePainter::BrandUnderlinePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BrandUnderlinePainter::paint(QPainter *painter)
{
    paint(painter, size());
}

void BrandUnderlinePainter::paint(QPainter *painter, QSizeF size)
{
    // Each axis scales on its own: at 430 x 24 the point (650, 14) lands on (325, 7).
    const double sx = size.width() / 860.0;
    const double sy = size.height() / 48.0;
    auto at = [&](double x, double y) { return QPointF(x * sx, y * sy); };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    QPainterPath main(at(18, 10));
    main.cubicTo(at(210, 36), at(430, 42), at(650, 14));
    main.cubicTo(at(755, 0), at(820, 10), at(842, 26));
    QPen pen(QColor::fromRgba(0xFFFFC107), clampSize(0.28, size.height(), 4, 12), Qt::SolidLine, Qt::RoundCap);
    painter->strokePath(main, pen);

    QPainterPath under(at(40, 26));
    under.cubicTo(at(230, 44), at(460, 46), at(670, 20));
    // Partly transparent and drawn second, so the first stroke shows through where they overlap;
    // the round cap carries over.
    pen.setColor(QColor::fromRgba(0xCCFFB300));
    pen.setWidthF(clampSize(0.14, size.height(), 2, 6));
    painter->strokePath(under, pen);
    painter->restore();
}
