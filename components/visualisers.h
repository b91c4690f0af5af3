#pragma once

// The two audio visualisers: the equaliser bars of the radio rows and pane,
// and the spectrum wave of the radio now-playing screen. Their motion comes
// from an animation value 0..1 that the views run only while playing and on
// screen; the shapes are computed here.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class QPainter;

// Target height of equaliser bar `index` in a box `height` high at animation
// value `t`.
double equalizerBarHeight(int index, double height, double t, bool playing);

inline constexpr int kSpectrumBars = 48;

struct SpectrumGeometry {
    QList<QRectF> bars;   // 48 rounded bars, left to right
    QList<QPointF> wave;  // 49 points of the wave line
    double opacityTop = 0, opacityMid = 0, opacityBottom = 0, waveOpacity = 0;
};
SpectrumGeometry spectrumGeometry(QSizeF size, double value, bool playing, bool busy);
void paintSpectrumWave(QPainter *painter, QSizeF size, double value, bool playing, bool busy);

class Visualisers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double barHeight(int index, double height, double t, bool playing) const
    {
        return equalizerBarHeight(index, height, t, playing);
    }
};

class SpectrumWavePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(bool playing READ playing WRITE setPlaying NOTIFY changed)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY changed)

public:
    explicit SpectrumWavePainter(QQuickItem *parent = nullptr);
    double value() const { return m_value; }
    void setValue(double v);
    bool playing() const { return m_playing; }
    void setPlaying(bool on);
    bool busy() const { return m_busy; }
    void setBusy(bool on);
    void paint(QPainter *painter) override;
    int paintCount() const { return m_paints; }

signals:
    void changed();

private:
    double m_value = 0;
    bool m_playing = false;
    bool m_busy = false;
    int m_paints = 0;
};
