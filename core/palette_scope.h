#pragma once

// The palette and background image of the running UI, handed to every view
// of the QML tree. Views bind to its colours; it notifies only when the
// palette's name, its accent or the background image changes, so nothing
// redraws for a settings change that looks the same.

#include "core/palette.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class ThemeScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString paletteName READ paletteName NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentAlt READ accentAlt NOTIFY changed)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY changed)
    Q_PROPERTY(QColor highlightDark READ highlightDark NOTIFY changed)
    Q_PROPERTY(QColor glow READ glow NOTIFY changed)
    Q_PROPERTY(QColor glowAlt READ glowAlt NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor focusAccent READ focusAccent NOTIFY changed)
    Q_PROPERTY(QString backgroundImage READ backgroundImage NOTIFY changed)

public:
    // Not default-constructible, so QML takes the one scope of its engine from `create`.
    explicit ThemeScope(QObject *parent);

    static ThemeScope *create(QQmlEngine *qml, QJSEngine *js);
    static ThemeScope *forEngine(QQmlEngine *engine);
    static ThemeScope *of(const QObject *context);
    // The palette above `context`; emerald when there is no scope.
    static Palette paletteOf(const QObject *context);

    const Palette &palette() const { return m_palette; }
    // Takes the new values; notifies only on a visible difference.
    void setScope(const Palette &palette, const QString &backgroundImage);

    QString paletteName() const { return m_palette.name; }
    QColor background() const { return QColor::fromRgba(m_palette.background); }
    QColor surface() const { return QColor::fromRgba(m_palette.surface); }
    QColor panel() const { return QColor::fromRgba(m_palette.panel); }
    QColor accent() const { return QColor::fromRgba(m_palette.accent); }
    QColor accentAlt() const { return QColor::fromRgba(m_palette.accentAlt); }
    QColor highlight() const { return QColor::fromRgba(m_palette.highlight); }
    QColor highlightDark() const { return QColor::fromRgba(m_palette.highlightDark); }
    QColor glow() const { return QColor::fromRgba(m_palette.glow); }
    QColor glowAlt() const { return QColor::fromRgba(m_palette.glowAlt); }
    QColor onAccent() const { return QColor::fromRgba(m_palette.onAccent); }
    QColor focusAccent() const { return QColor::fromRgba(focusAccentColor(m_palette)); }
    QString backgroundImage() const { return m_backgroundImage; }

signals:
    void changed();

private:
    Palette m_palette = emeraldPalette();
    QString m_backgroundImage;
};
