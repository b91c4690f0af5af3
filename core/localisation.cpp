/*
 * Turns the compiled-in text arrays into hashes on first use and answers later lookups from them
 * without changing them. A lookup settles on one text first and fills in its placeholders
 * afterwards, so a fallback text takes the same parameters as a translated one. The picker's
 * languages come from a separate list, so adding a language means touching both that list and the
 * columns of the main table.
 */
#include "core/localisation.h"

#include "core/build_settings.h"
#include "core/localisation_tables.h"

#include <QHash>

namespace {

struct Tables {
    QHash<QString, QHash<QString, QString>> main; // language id -> key -> text
    QHash<QString, QString> extra;
    QStringList mainKeys;
    QStringList languages;
};

// The lambda runs once, on the first call; a second thread arriving meanwhile waits for it to
// finish.
const Tables &tables()
{
    static const Tables t = [] {
        Tables out;
        for (int c = 0; c < kMainColumnCount; ++c)
            out.languages.append(QString::fromLatin1(kMainColumns[c]));
        // Needs the languages filled in above, because column c of a row is stored under
        // out.languages[c]. An empty text is stored too and counts as found, so lookupText returns
        // it instead of falling back.
        for (int r = 0; r < kMainRowCount; ++r) {
            const QString key = QString::fromLatin1(kMainRows[r].key);
            out.mainKeys.append(key);
            for (int c = 0; c < kMainColumnCount; ++c)
                out.main[out.languages[c]].insert(key, QString::fromUtf8(kMainRows[r].texts[c]));
        }
        for (int r = 0; r < kExtraRowCount; ++r)
            out.extra.insert(QString::fromLatin1(kExtraRows[r].key), QString::fromUtf8(kExtraRows[r].text));
        return out;
    }();
    return t;
}

struct LanguageRecord {
    const char *id;
    const char *native;
    bool rtl;
};

// The picker order of the language dialog.
constexpr LanguageRecord kLanguages[] = {
    {"en", "English", false},  {"ar", "العربية", true}, {"fr", "Français", false}, {"es", "Español", false},
    {"de", "Deutsch", false},  {"tr", "Türkçe", false}, {"it", "Italiano", false}, {"pt", "Português", false},
};

} // namespace

const QList<LanguageOption> &supportedLanguages()
{
    static const QList<LanguageOption> list = [] {
        QList<LanguageOption> out;
        for (const LanguageRecord &r : kLanguages)
            out.append({QString::fromLatin1(r.id), QString::fromUtf8(r.native), r.rtl});
        return out;
    }();
    return list;
}

QString lookupText(const QString &languageId, const QString &key, const TextParams &params)
{
    const Tables &t = tables();
    static const QString english = QStringLiteral("en");
    // A const QHash returns this table by value; binding it to a reference keeps it alive to the
    // end of the function, as `chosen` may refer to it.
    const auto &englishTable = t.main[english];
    auto table = t.main.constFind(languageId);
    const QHash<QString, QString> &chosen = table == t.main.constEnd() ? englishTable : *table;

    QString text;
    if (auto it = chosen.constFind(key); it != chosen.constEnd())
        text = *it;
    else if (auto en = englishTable.constFind(key); en != englishTable.constEnd())
        text = *en;
    else if (auto ex = t.extra.constFind(key); ex != t.extra.constEnd())
        text = *ex;
    else
        text = key;

    // Later parameters also search the values already inserted: with a = "{b}" and then b = "x",
    // the text "{a}" ends as "x".
    for (const auto &[name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);

    // The default PIN is a build setting, so its hint names the build's value
    // rather than a figure fixed in the tables.
    if (key == u"default_pin")
        text.replace(QStringLiteral("{pin}"), BuildSettings::current().defaultPin);
    return text;
}

bool isRtlLanguage(const QString &languageId)
{
    for (const LanguageOption &o : supportedLanguages())
        if (o.id == languageId)
            return o.rtl;
    return false;
}

QString languageNamedLabel(const QString &languageId)
{
    return lookupText(languageId, QStringLiteral("language_named"), {{QStringLiteral("code"), languageId.toUpper()}});
}

QStringList mainTableLanguages() { return tables().languages; }
QStringList mainTableKeys() { return tables().mainKeys; }
// Comes in no fixed order, being read from a hash, whereas mainTableKeys keeps the row order.
QStringList extraTableKeys() { return tables().extra.keys(); }

QString mainTableText(const QString &languageId, const QString &key)
{
    const Tables &t = tables();
    auto table = t.main.constFind(languageId);
    return table == t.main.constEnd() ? QString() : table->value(key);
}
