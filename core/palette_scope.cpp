/*
 * Keeps one ThemeScope per QML engine in a static map, made on first request and owned by its
 * engine. forEngine creates the entry, while of and paletteOf only look it up. setScope stores new
 * values and signals bindings when needed.
 */
#include "core/palette_scope.h"

#include <QHash>
#include <QPointer>
#include <QQmlEngine>

namespace {
QHash<const QQmlEngine *, QPointer<ThemeScope>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<ThemeScope>> map;
    return map;
}
} // namespace

ThemeScope::ThemeScope(QObject *parent) : QObject(parent) {}

ThemeScope *ThemeScope::create(QQmlEngine *qml, QJSEngine *)
{
    ThemeScope *scope = forEngine(qml);
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

ThemeScope *ThemeScope::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    QPointer<ThemeScope> &slot = registry()[engine];
    if (!slot) {
        auto *scope = new ThemeScope(engine);
        QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
        // Drops the entry with its engine, so no stale key can match a later engine at the same
        // address.
        QObject::connect(engine, &QObject::destroyed, [engine] { registry().remove(engine); });
        slot = scope;
    }
    return slot;
}

ThemeScope *ThemeScope::of(const QObject *context)
{
    if (!context)
        return nullptr;
    QQmlEngine *engine = qmlEngine(context);
    return engine ? registry().value(engine) : nullptr;
}

Palette ThemeScope::paletteOf(const QObject *context)
{
    const ThemeScope *scope = of(context);
    return scope ? scope->palette() : emeraldPalette();
}

void ThemeScope::setScope(const Palette &palette, const QString &backgroundImage)
{
    // The other colours are not compared: a palette differing only in those is stored without a
    // signal.
    const bool visible = palette.name != m_palette.name || palette.accent != m_palette.accent
        || backgroundImage != m_backgroundImage;
    m_palette = palette;
    m_backgroundImage = backgroundImage;
    if (visible)
        emit changed();
}
