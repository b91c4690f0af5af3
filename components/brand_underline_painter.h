#pragma once

// The brush-stroke underline of the wordmark.

#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// The underline's box for a wordmark of font size `size`.
QSizeF brandUnderlineSize(double size);

class BrandUnderlinePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit BrandUnderlinePainter(QQuickItem *parent = nullptr);
    // Two strokes drawn in an 860 x 48 design space scaled to `size`.
    static void paint(QPainter *painter, QSizeF size);
    void paint(QPainter *painter) override;
    Q_INVOKABLE QSizeF sizeFor(double fontSize) const { return brandUnderlineSize(fontSize); }
};
