#pragma once

// A QR code of a text, drawn dark on white, scaled to the item's size with a
// quiet zone of four modules kept inside the item: readers find the code by
// the light border around its finder squares, and a box's own margin can be
// thinner than that at small sizes. The code is made once per text; painting
// only scales it.

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(QrCode)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);
    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The modules per side of the code; 0 when the text cannot be encoded.
    int modules() const { return m_code.width(); }
    void paint(QPainter *painter) override;

    // One pixel per module, black on white; null when the text cannot be encoded.
    static QImage encode(const QString &text);
    // Where a code of `modules` per side is drawn in a square item of `side`
    // pixels: centred, with whole pixels per module wherever at least one
    // fits, and `quietModules` of white on every side.
    static QRectF codeRect(qreal side, int modules);
    static constexpr int quietModules = 4;

signals:
    void textChanged();

private:
    QString m_text;
    QImage m_code;
};
