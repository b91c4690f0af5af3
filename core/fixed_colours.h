#pragma once

// The fixed colours of the app: the ones every screen shares whatever the
// palette (amber focus rings and highlights, the faint ring, the panel fill,
// the text colours, the dialog barrier) and the few fixed colours of the
// shared views. C++ reads `UiColours`; views read the `FixedColours`
// singleton, so no colour is written twice. Colours are ARGB.

#include <QColor>
#include <QObject>
#include <QRgb>
#include <QtQml/qqmlregistration.h>

namespace UiColours {
constexpr QRgb amber = 0xFFFFC107;         // focus rings, highlights, progress
constexpr QRgb amberDark = 0xFFE5A910;     // the right end of the gold gradient
constexpr QRgb faintRing = 0x14FFFFFF;     // white at 8 %: rings at rest, faint tracks
constexpr QRgb panelFill = 0xFF121826;     // dialogs and cards
constexpr QRgb bodyText = 0xFFF8FAFC;
constexpr QRgb secondaryText = 0xFFB8C0CC;
constexpr QRgb mutedText = 0xFF94A3B8;     // meta lines and captions
constexpr QRgb dialogBarrier = 0xCC05080E;
constexpr QRgb emeraldFocus = 0xFF00A86B;  // the focus fill of the emerald palette
constexpr QRgb onAmber = 0xFF1A1206;       // text on an amber fill
constexpr QRgb alertRed = 0xFFEF4444;      // the live dot, error texts
constexpr QRgb infoGreen = 0xFF7DDA8A;     // info lines of the diagnostic log
constexpr QRgb switchOff = 0xFF3A4450;     // a switch's track when off
constexpr QRgb toastFill = 0xFF1E2533;
constexpr QRgb white = 0xFFFFFFFF;
constexpr QRgb black = 0xFF000000;         // the video surface without a picture
constexpr QRgb subtitleBackdrop = 0xAA000000; // behind the subtitle line over the picture
constexpr QRgb tileBand = 0xE00B0F19;      // the name band across a home tile's artwork
constexpr QRgb emerald = 0xFF10B981;       // the "connected" mark of the current playlist
constexpr QRgb connectedText = 0xFF6EE7B7; // the text of that mark
constexpr QRgb connectedFill = 0xE0081A12; // the fill of that mark
constexpr QRgb avatarCore = 0xFF0B0F19;    // the dark disc inside a playlist avatar
constexpr QRgb switchingVeil = 0xE005080E; // the page cover while a playlist switch runs
constexpr QRgb radioPage = 0xFF0B0F19;     // the radio screen's dark page
constexpr QRgb radioHint = 0xFFB8C4D8;     // the radio screen's grey-blue texts
constexpr QRgb radioGold = 0xFFFFE7A3;     // the radio screen's volume and detail line
constexpr QRgb ringAmber = 0xFFF5C15C;     // the station ring's amber and glow
constexpr QRgb ringBlue = 0xFF1B4F8A;      // the station ring's blue and glow
} // namespace UiColours

// The WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(QRgb a, QRgb b);
// `preferred` unless it nearly vanishes on `fill` (their contrast is under
// 1.5 : 1), then `fallback`.
QRgb readableOn(QRgb fill, QRgb preferred, QRgb fallback);

class FixedColours : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor amberDark READ amberDark CONSTANT)
    Q_PROPERTY(QColor faintRing READ faintRing CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor bodyText READ bodyText CONSTANT)
    Q_PROPERTY(QColor secondaryText READ secondaryText CONSTANT)
    Q_PROPERTY(QColor mutedText READ mutedText CONSTANT)
    Q_PROPERTY(QColor dialogBarrier READ dialogBarrier CONSTANT)
    Q_PROPERTY(QColor onAmber READ onAmber CONSTANT)
    Q_PROPERTY(QColor alertRed READ alertRed CONSTANT)
    Q_PROPERTY(QColor infoGreen READ infoGreen CONSTANT)
    Q_PROPERTY(QColor switchOff READ switchOff CONSTANT)
    Q_PROPERTY(QColor toastFill READ toastFill CONSTANT)
    Q_PROPERTY(QColor white READ white CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor subtitleBackdrop READ subtitleBackdrop CONSTANT)
    Q_PROPERTY(QColor tileBand READ tileBand CONSTANT)
    Q_PROPERTY(QColor emerald READ emerald CONSTANT)
    Q_PROPERTY(QColor connectedText READ connectedText CONSTANT)
    Q_PROPERTY(QColor connectedFill READ connectedFill CONSTANT)
    Q_PROPERTY(QColor avatarCore READ avatarCore CONSTANT)
    Q_PROPERTY(QColor switchingVeil READ switchingVeil CONSTANT)
    Q_PROPERTY(QColor radioPage READ radioPage CONSTANT)
    Q_PROPERTY(QColor radioHint READ radioHint CONSTANT)
    Q_PROPERTY(QColor radioGold READ radioGold CONSTANT)
    Q_PROPERTY(QColor ringAmber READ ringAmber CONSTANT)
    Q_PROPERTY(QColor ringBlue READ ringBlue CONSTANT)

public:
    using QObject::QObject;

    static QColor amber() { return QColor::fromRgba(UiColours::amber); }
    static QColor amberDark() { return QColor::fromRgba(UiColours::amberDark); }
    static QColor faintRing() { return QColor::fromRgba(UiColours::faintRing); }
    static QColor panel() { return QColor::fromRgba(UiColours::panelFill); }
    static QColor bodyText() { return QColor::fromRgba(UiColours::bodyText); }
    static QColor secondaryText() { return QColor::fromRgba(UiColours::secondaryText); }
    static QColor mutedText() { return QColor::fromRgba(UiColours::mutedText); }
    static QColor dialogBarrier() { return QColor::fromRgba(UiColours::dialogBarrier); }
    static QColor onAmber() { return QColor::fromRgba(UiColours::onAmber); }
    static QColor alertRed() { return QColor::fromRgba(UiColours::alertRed); }
    static QColor infoGreen() { return QColor::fromRgba(UiColours::infoGreen); }
    static QColor switchOff() { return QColor::fromRgba(UiColours::switchOff); }
    static QColor toastFill() { return QColor::fromRgba(UiColours::toastFill); }
    static QColor white() { return QColor::fromRgba(UiColours::white); }
    static QColor black() { return QColor::fromRgba(UiColours::black); }
    static QColor subtitleBackdrop() { return QColor::fromRgba(UiColours::subtitleBackdrop); }
    static QColor tileBand() { return QColor::fromRgba(UiColours::tileBand); }
    static QColor emerald() { return QColor::fromRgba(UiColours::emerald); }
    static QColor connectedText() { return QColor::fromRgba(UiColours::connectedText); }
    static QColor connectedFill() { return QColor::fromRgba(UiColours::connectedFill); }
    static QColor avatarCore() { return QColor::fromRgba(UiColours::avatarCore); }
    static QColor switchingVeil() { return QColor::fromRgba(UiColours::switchingVeil); }
    static QColor radioPage() { return QColor::fromRgba(UiColours::radioPage); }
    static QColor radioHint() { return QColor::fromRgba(UiColours::radioHint); }
    static QColor radioGold() { return QColor::fromRgba(UiColours::radioGold); }
    static QColor ringAmber() { return QColor::fromRgba(UiColours::ringAmber); }
    static QColor ringBlue() { return QColor::fromRgba(UiColours::ringBlue); }

    // `colour` with its alpha scaled by `opacity` (a palette colour "at 60 %").
    Q_INVOKABLE QColor withOpacity(const QColor &colour, double opacity) const;
    Q_INVOKABLE QColor readableOn(const QColor &fill, const QColor &preferred, const QColor &fallback) const;
};
