/*
 * Turns a text into an image with one pixel per module and draws it enlarged in the middle of the
 * item. setText() encodes and keeps the image; paint() gets the target square from codeRect() and
 * stretches the image into it, so a resize encodes nothing.
 */
#include "components/qr_code_item.h"

#include <QPainter>

#include <cmath>

#include <qrencode.h>

QrCodeItem::QrCodeItem(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    // Modules must stay crisp squares when scaled.
    setAntialiasing(false);
    setFillColor(Qt::white);
}

void QrCodeItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_code = encode(text);
    emit textChanged();
    update();
}

QImage QrCodeItem::encode(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    // Version 0 leaves the symbol size to the library. The result is owned here until
    // QRcode_free().
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    QImage image(code->width, code->width, QImage::Format_Grayscale8);
    for (int y = 0; y < code->width; ++y) {
        uchar *line = image.scanLine(y);
        // Only the lowest bit of each byte tells dark from light.
        for (int x = 0; x < code->width; ++x)
            line[x] = (code->data[y * code->width + x] & 1) ? 0 : 255;
    }
    QRcode_free(code);
    return image;
}

QRectF QrCodeItem::codeRect(qreal side, int modules)
{
    if (modules <= 0 || side <= 0)
        return {};
    // For 25 modules in 300 pixels the span is 33, the module 9, the code 225 and the offset 37.
    const qreal span = modules + 2 * quietModules;
    qreal module = side / span;
    // Whole pixels keep every module the same size, which readers prefer.
    if (module >= 1)
        module = std::floor(module);
    const qreal code = module * modules;
    const qreal offset = module >= 1 ? std::floor((side - code) / 2) : (side - code) / 2;
    return QRectF(offset, offset, code, code);
}

void QrCodeItem::paint(QPainter *painter)
{
    if (m_code.isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    const qreal side = std::min(width(), height());
    const QRectF code = codeRect(side, m_code.width());
    painter->drawImage(code.translated((width() - side) / 2, (height() - side) / 2), m_code);
}
