/*
 * Keeps one LanguageScope per QML engine and looks texts up in its language. QML arrives through
 * `create` and C++ through `of`, which finds a scope but does not make one, so the free `tr` gives
 * English until `forEngine` has run for that engine. A language change emits one signal that makes
 * bindings on `texts` read again, though the pointer stays the same.
 */
#include "core/localisation_scope.h"

#include <QHash>
#include <QJSValueIterator>
#include <QPointer>
#include <QQmlEngine>

namespace {
QHash<const QQmlEngine *, QPointer<LanguageScope>> &registry()
{
    static QHash<const QQmlEngine *, QPointer<LanguageScope>> map;
    return map;
}
} // namespace

LocalisedTexts::LocalisedTexts(LanguageScope *scope) : QObject(scope), m_scope(scope) {}

QString LocalisedTexts::tr(const QString &key, const QJSValue &params) const
{
    TextParams list;
    if (params.isObject()) {
        QJSValueIterator it(params);
        while (it.hasNext()) {
            it.next();
            list.append({it.name(), it.value().toString()});
        }
    }
    return lookupText(m_scope->language(), key, list);
}

LanguageScope::LanguageScope(QObject *parent) : QObject(parent), m_texts(new LocalisedTexts(this))
{
    QJSEngine::setObjectOwnership(m_texts, QJSEngine::CppOwnership);
}

LanguageScope *LanguageScope::create(QQmlEngine *qml, QJSEngine *)
{
    LanguageScope *scope = forEngine(qml);
    // The engine must not delete the scope: it is shared with C++.
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

LanguageScope *LanguageScope::forEngine(QQmlEngine *engine)
{
    if (!engine)
        return nullptr;
    // Adds an empty slot for a new engine; nothing may insert into the registry before the
    // assignment below, or this reference could dangle.
    QPointer<LanguageScope> &slot = registry()[engine];
    if (!slot) {
        auto *scope = new LanguageScope(engine);
        QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
        // The address serves only as a key, as the engine is already being destroyed; removing it
        // keeps a later engine at the same address from meeting an old entry.
        QObject::connect(engine, &QObject::destroyed, [engine] { registry().remove(engine); });
        slot = scope;
    }
    return slot;
}

LanguageScope *LanguageScope::of(const QObject *context)
{
    if (!context)
        return nullptr;
    QQmlEngine *engine = qmlEngine(context);
    if (!engine)
        return nullptr;
    return registry().value(engine);
}

void LanguageScope::setLanguage(const QString &languageId)
{
    if (languageId == m_language)
        return;
    // Stored before the signal, since handlers may read the new id while it is emitted.
    m_language = languageId;
    emit languageChanged();
}

QString tr(const QObject *context, const QString &key, const TextParams &params)
{
    const LanguageScope *scope = LanguageScope::of(context);
    return lookupText(scope ? scope->language() : QStringLiteral("en"), key, params);
}
