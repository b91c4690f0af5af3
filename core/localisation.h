#pragma once

// Interface texts by key in the eight interface languages. The tables are
// compiled in; the lookup falls back to English, then to the English-only
// extra table, then to the key itself.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct LanguageOption {
    QString id;         // "en", "ar", ...
    QString nativeName; // the language's own name
    bool rtl = false;
};

// Named "{name}" parameters, replaced one after the other in the order given.
using TextParams = QList<QPair<QString, QString>>;

// The eight options in picker order.
const QList<LanguageOption> &supportedLanguages();

// The text of `key` in `languageId`; see the fallbacks above. Each parameter
// replaces every "{name}" occurrence; placeholders without a parameter stay.
QString lookupText(const QString &languageId, const QString &key, const TextParams &params = {});

// The right-to-left flag of a supported language id (exact, case-sensitive);
// false for any other id.
bool isRtlLanguage(const QString &languageId);

// "language_named" in that language with "code" = the id in upper case.
QString languageNamedLabel(const QString &languageId);

// For checks: the ids with a main table, the keys of the main tables and of
// the extra table.
QStringList mainTableLanguages();
QStringList mainTableKeys();
QStringList extraTableKeys();
// The raw entry of one table without fallbacks (empty when absent).
QString mainTableText(const QString &languageId, const QString &key);
