/*
 * Turns a button's kind and flags into a look, and the look into concrete colours. TvButtonStyle
 * wraps the two plain functions for QML, where enums travel as ints and colours as a map, and
 * checks the int range before casting.
 */
#include "components/tv_button_style.h"

#include "core/palette.h"

namespace {
// Scales the alpha the colour already has instead of replacing it, rounding to nearest: an opaque
// colour at 0.75 gives 191.25 + 0.5, cut to 191.
QRgb withAlpha(QRgb c, double opacity)
{
    return qRgba(qRed(c), qGreen(c), qBlue(c), int(qAlpha(c) * opacity + 0.5));
}
} // namespace

QString tvBtnKindText(TvBtnKind kind)
{
    switch (kind) {
    case TvBtnKind::gold: return QStringLiteral("TvBtnKind.gold");
    case TvBtnKind::emerald: return QStringLiteral("TvBtnKind.emerald");
    case TvBtnKind::outline: return QStringLiteral("TvBtnKind.outline");
    case TvBtnKind::glass: return QStringLiteral("TvBtnKind.glass");
    }
    // Reached only by a value outside the enum.
    return {};
}

TvBtnKind tvButtonLook(std::optional<TvBtnKind> kind, bool primary, bool emerald)
{
    if (kind)
        return *kind;
    if (primary)
        return TvBtnKind::gold;
    if (emerald)
        return TvBtnKind::emerald;
    return TvBtnKind::glass;
}

TvButtonColours tvButtonColours(TvBtnKind look, bool focused, QRgb accent, QRgb background, QRgb onAccent)
{
    TvButtonColours c;
    switch (look) {
    case TvBtnKind::gold:
        c.gradient = true;
        c.fill = UiColours::amber;
        c.fillEnd = UiColours::amberDark;
        c.border = 0x00000000;
        break;
    case TvBtnKind::emerald:
        c.gradient = true;
        c.fill = accent;
        c.fillEnd = withAlpha(accent, 0.75);
        c.border = 0x00000000;
        break;
    case TvBtnKind::outline:
        // The flat looks leave gradient false and fillEnd at 0, so only fill counts for them.
        c.fill = withAlpha(background, 0.60);
        c.border = withAlpha(accent, 0.85);
        break;
    case TvBtnKind::glass:
        c.fill = withAlpha(UiColours::panelFill, 0.60);
        c.border = UiColours::faintRing;
        break;
    }
    const bool onAccentLook = look == TvBtnKind::gold || look == TvBtnKind::emerald;
    c.icon = onAccentLook ? onAccent : UiColours::bodyText;
    // Outline has no accent fill behind its text, so its label takes the accent itself while its
    // icon keeps the body colour.
    c.label = look == TvBtnKind::outline ? accent : c.icon;
    // Must follow the switch: it replaces the look's own border, which for gold and emerald is
    // fully transparent.
    if (focused)
        c.border = UiColours::amber;
    c.borderWidth = (focused || look == TvBtnKind::outline) ? 1.6 : 1.2;
    return c;
}

int TvButtonStyle::look(int kind, bool primary, bool emerald) const
{
    std::optional<TvBtnKind> explicitKind;
    // The upper bound relies on glass having the highest value in TvBtnKind; a kind added after it
    // would be treated as absent.
    if (kind >= 0 && kind <= int(TvBtnKind::glass))
        explicitKind = TvBtnKind(kind);
    return int(tvButtonLook(explicitKind, primary, emerald));
}

QVariantMap TvButtonStyle::colours(int look, bool focused, const QColor &accent, const QColor &background,
                                   const QColor &onAccent) const
{
    const TvBtnKind l = (look >= 0 && look <= int(TvBtnKind::glass)) ? TvBtnKind(look) : TvBtnKind::glass;
    const TvButtonColours c = tvButtonColours(l, focused, accent.rgba(), background.rgba(), onAccent.rgba());
    return {{QStringLiteral("gradient"), c.gradient},
            {QStringLiteral("fill"), QColor::fromRgba(c.fill)},
            {QStringLiteral("fillEnd"), QColor::fromRgba(c.fillEnd)},
            {QStringLiteral("border"), QColor::fromRgba(c.border)},
            {QStringLiteral("borderWidth"), c.borderWidth},
            {QStringLiteral("icon"), QColor::fromRgba(c.icon)},
            {QStringLiteral("label"), QColor::fromRgba(c.label)}};
}
