#pragma once

// The language of the running UI, handed to every text of the QML tree.
// QML reads `LanguageScope.texts.tr("key", {name: value})`. A binding does
// not see what a C++ call reads, so the lookup hangs off the `texts`
// property: reading it makes each binding depend on the language, and every
// text follows a change at once without a restart.

#include "core/localisation.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class LanguageScope;

// The texts of the scope's current language.
class LocalisedTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read LanguageScope.texts")
public:
    explicit LocalisedTexts(LanguageScope *scope);

    // The text of `key` in the scope's language. `params` is a JS object whose
    // members are replaced in their order.
    Q_INVOKABLE QString tr(const QString &key, const QJSValue &params = QJSValue()) const;

private:
    LanguageScope *m_scope;
};

class LanguageScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(bool rtl READ rtl NOTIFY languageChanged)
    Q_PROPERTY(LocalisedTexts *texts READ texts NOTIFY languageChanged)

public:
    // Not default-constructible, so QML takes the one scope of its engine from `create`.
    explicit LanguageScope(QObject *parent);

    // The one scope of an engine (created on first use, owned by the engine).
    static LanguageScope *create(QQmlEngine *qml, QJSEngine *js);
    static LanguageScope *forEngine(QQmlEngine *engine);
    // The scope of the engine that `context` lives in, or none.
    static LanguageScope *of(const QObject *context);

    QString language() const { return m_language; }
    bool rtl() const { return isRtlLanguage(m_language); }
    // Notifies only when the id differs.
    void setLanguage(const QString &languageId);

    LocalisedTexts *texts() const { return m_texts; }

signals:
    void languageChanged();

private:
    QString m_language = QStringLiteral("en");
    LocalisedTexts *m_texts;
};

// The text of `key` in the language of the scope above `context`; English
// when there is none. (Call it as ::tr inside QObject members.)
QString tr(const QObject *context, const QString &key, const TextParams &params = {});
