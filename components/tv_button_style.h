#pragma once

// The looks of TvButton: which look a button takes and its colours for the
// focused state, from the palette of the scope.

#include "core/enums.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

QString tvBtnKindText(TvBtnKind kind); // "TvBtnKind.gold", ...

// An explicit kind wins; else primary gives gold, else the emerald flag
// gives emerald, else glass.
TvBtnKind tvButtonLook(std::optional<TvBtnKind> kind, bool primary, bool emerald);

struct TvButtonColours {
    bool gradient = false;
    QRgb fill = 0;      // the flat fill, or the gradient's left colour
    QRgb fillEnd = 0;   // the gradient's right colour
    QRgb border = 0;
    double borderWidth = 1.2;
    QRgb icon = 0;
    QRgb label = 0;
};
TvButtonColours tvButtonColours(TvBtnKind look, bool focused, QRgb paletteAccent, QRgb paletteBackground,
                                QRgb paletteOnAccent);

// For QML: kind is -1 when absent, else the TvBtnKind value.
class TvButtonStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE int look(int kind, bool primary, bool emerald) const;
    // Keys: gradient, fill, fillEnd, border, borderWidth, icon, label.
    Q_INVOKABLE QVariantMap colours(int look, bool focused, const QColor &accent, const QColor &background,
                                    const QColor &onAccent) const;
};
