#include "core/palette_names.h"

QString normalizeThemeName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"swift_charcoal" || n == u"charcoal")
        return QStringLiteral("charcoal");
    if (n == u"midnight_sapphire" || n == u"sapphire")
        return QStringLiteral("sapphire");
    if (n == u"deep_obsidian" || n == u"obsidian" || n == u"emerald")
        return QStringLiteral("emerald");
    // "royal_navy", "navy" and every name we do not know.
    return QStringLiteral("navy");
}

QString normalizeLayout(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"hero_spotlight" || n == u"hero")
        return QStringLiteral("hero");
    if (n == u"modern_bento" || n == u"bento")
        return QStringLiteral("bento");
    if (n == u"cinematic_strip" || n == u"strip")
        return QStringLiteral("strip");
    if (n == u"floating_minimal" || n == u"minimal")
        return QStringLiteral("minimal");
    // An empty or unknown name falls back to the setting's own default, the
    // layout the home shows for a name it does not know.
    return QStringLiteral("bento");
}
