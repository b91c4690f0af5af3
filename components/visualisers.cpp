/*
 * Computes the shapes of the two audio visualisers from an animation value and paints the spectrum
 * one. spectrumGeometry does the arithmetic without a painter, paintSpectrumWave draws its result,
 * and SpectrumWavePainter holds the inputs and schedules a repaint when one of them changes.
 */
#include "components/visualisers.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

double equalizerBarHeight(int index, double height, double t, bool playing)
{
    if (!playing)
        return 0.18 * height;
    // The wave runs 0..1 and repeats each time t grows by 1; the index shifts the phase, so
    // neighbouring bars differ. Bar 0 is at 0.64 of the height for t = 0 and at full height for t
    // = 0.25.
    const double wave = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * t + 0.85 * index);
    return height * (0.28 + 0.72 * wave);
}

SpectrumGeometry spectrumGeometry(QSizeF size, double value, bool playing, bool busy)
{
    SpectrumGeometry g;
    const double w = size.width();
    const double h = size.height();
    const double c = 2 * std::numbers::pi * value;
    const double y0 = h / 2;
    // 48 bars centred on steps 1 to 48 leave one step free at both edges. At a width of 980 the
    // step is 20 and a bar 8.4 wide; narrow items stop at 2.5.
    const double step = w / 49;
    const double barWidth = std::max(0.42 * step, 2.5);
    for (int j = 0; j < kSpectrumBars; ++j) {
        const double x = (j + 1) * step;
        double level;
        if (playing) {
            // Rises from 0 at the first bar to 1 at bar 24 and falls again, so the middle moves
            // most. The level stays within 0.18 and 1.
            const double envelope = std::sin(double(j) / kSpectrumBars * std::numbers::pi);
            const double motion = std::sin(((j % 7) * 0.11 + 1.4) * c + 0.37 * j);
            level = 0.82 * envelope * (0.45 * motion + 0.55) + 0.18;
        } else {
            level = busy ? 0.22 + 0.08 * std::sin(j + 2 * c) : 0.12;
        }
        // Half the bar's height, as it grows both ways from the centre line: level 1 in a height
        // of 100 reaches from 4 to 96.
        const double a = level * h * 0.46;
        g.bars << QRectF(QPointF(x - barWidth / 2, y0 - a), QPointF(x + barWidth / 2, y0 + a));
    }
    const double amplitude = playing ? 7 : 2;
    // Inclusive bound: 49 points over 48 gaps make the line span the full width.
    for (int l = 0; l <= kSpectrumBars; ++l)
        g.wave << QPointF(w / 48 * l, y0 + amplitude * std::sin(0.28 * l + 2 * c));
    g.opacityTop = playing ? 0.95 : 0.35;
    g.opacityMid = playing ? 0.85 : 0.28;
    g.opacityBottom = playing ? 0.55 : 0.18;
    g.waveOpacity = playing ? 0.28 : 0.12;
    return g;
}

void paintSpectrumWave(QPainter *painter, QSizeF size, double value, bool playing, bool busy)
{
    const SpectrumGeometry g = spectrumGeometry(size, value, playing, busy);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    auto withAlpha = [](QRgb rgb, double opacity) {
        QColor c = QColor::fromRgba(rgb);
        c.setAlphaF(float(opacity));
        return c;
    };
    for (const QRectF &bar : g.bars) {
        // The gradient follows each bar's own top and bottom, so short bars show the whole colour
        // range too.
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, withAlpha(0xFFFFE7A3, g.opacityTop));
        fill.setColorAt(0.5, withAlpha(0xFFF5C15C, g.opacityMid));
        fill.setColorAt(1, withAlpha(0xFF1B4F8A, g.opacityBottom));
        painter->setBrush(fill);
        painter->drawRoundedRect(bar, 2, 2);
    }
    QPainterPath line(g.wave.first());
    for (qsizetype i = 1; i < g.wave.size(); ++i)
        line.lineTo(g.wave[i]);
    painter->strokePath(line, QPen(withAlpha(0xFFF5C15C, g.waveOpacity), 1));
    painter->restore();
}

SpectrumWavePainter::SpectrumWavePainter(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpectrumWavePainter::setValue(double v)
{
    if (m_value == v)
        return;
    m_value = v;
    emit changed();
    update();
}

void SpectrumWavePainter::setPlaying(bool on)
{
    if (m_playing == on)
        return;
    m_playing = on;
    emit changed();
    update();
}

void SpectrumWavePainter::setBusy(bool on)
{
    if (m_busy == on)
        return;
    m_busy = on;
    emit changed();
    update();
}

void SpectrumWavePainter::paint(QPainter *painter)
{
    ++m_paints;
    paintSpectrumWave(painter, size(), m_value, m_playing, m_busy);
}
