/*
 * Builds short display strings from the values passed in, where an empty string means there is
 * nothing to show. Track labels are layered: trackLabel chooses by kind, subtitleLabel and
 * audioLabel get a name from trackTitleOrLanguage, which falls back to languageName, and a fixed
 * word stands in when no name is left. The language table is filled on first use and only read
 * afterwards.
 */
#include "screens/player/player_texts.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cmath>

QString channelNumberText(const std::optional<StreamItem> &entry, int index)
{
    if (!entry)
        return QStringLiteral("—");
    if (!entry->num.isEmpty())
        return entry->num;
    // The index counts from 0 and three is a minimum width: 6 gives "007", 1233 gives "1234".
    return QStringLiteral("%1").arg(index + 1, 3, 10, QLatin1Char('0'));
}

QString vodInfoLine(const std::optional<StreamItem> &entry)
{
    if (!entry)
        return {};
    QStringList parts;
    for (const QString &p : {entry->year, entry->genre, entry->rating}) {
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(QStringLiteral(" · "));
}

QString formatSpeed(double rate)
{
    // Infinity equals its own floor, so without the finite check it would reach the integer cast,
    // which is undefined for it.
    if (std::isfinite(rate) && rate == std::floor(rate))
        return QString::number(qint64(rate)) + QLatin1Char('x');
    // The shortest form that reads back as the same double, so 0.75 shows no rounding digits.
    return QString::number(rate, 'g', QLocale::FloatingPointShortest) + QLatin1Char('x');
}

QString languageName(const QString &code)
{
    // Two-letter codes and both three-letter variants lead to one name, as "de", "ger" and "deu"
    // do.
    static const QHash<QString, QString> names = [] {
        const QList<std::pair<const char *, QStringList>> table{
            {"English", {"en", "eng"}},          {"Arabic", {"ar", "ara"}},
            {"French", {"fr", "fre", "fra"}},    {"Spanish", {"es", "spa"}},
            {"German", {"de", "ger", "deu"}},    {"Turkish", {"tr", "tur"}},
            {"Italian", {"it", "ita"}},          {"Portuguese", {"pt", "por"}},
            {"Russian", {"ru", "rus"}},          {"Hindi", {"hi", "hin"}},
            {"Urdu", {"ur", "urd"}},             {"Persian", {"fa", "per", "fas"}},
            {"Hebrew", {"he", "heb"}},           {"Chinese", {"zh", "chi", "zho"}},
            {"Japanese", {"ja", "jpn"}},         {"Korean", {"ko", "kor"}},
            {"Dutch", {"nl", "dut", "nld"}},     {"Polish", {"pl", "pol"}},
            {"Greek", {"el", "gre", "ell"}},
        };
        QHash<QString, QString> out;
        for (const auto &[name, codes] : table) {
            for (const QString &c : codes)
                out.insert(c, QString::fromUtf8(name));
        }
        return out;
    }();
    // Only the part before the first hyphen or underscore counts, in lower case, since the table's
    // keys are lower case: " PT_br " is looked up as "pt".
    QString c = code.trimmed().toLower();
    c = c.section(QLatin1Char('-'), 0, 0);
    c = c.section(QLatin1Char('_'), 0, 0);
    if (c.isEmpty() || c == QLatin1String("und") || c == QLatin1String("unk"))
        return {};
    return names.value(c, c.toUpper());
}

QString channelLayoutLabel(std::optional<int> channels)
{
    if (!channels || *channels == 0)
        return {};
    // Only the count is known here, not the speaker layout, so any six channels read as 5.1.
    switch (*channels) {
    case 1: return QStringLiteral("Mono");
    case 2: return QStringLiteral("Stereo");
    case 6: return QStringLiteral("5.1");
    case 8: return QStringLiteral("7.1");
    default: return QString::number(*channels) + QStringLiteral("ch");
    }
}

QString trackTitleOrLanguage(const QString &title, const QString &language)
{
    const QString t = title.trimmed();
    // A title "ENG" with language "eng" says nothing new, so it is dropped and the result is
    // "English".
    if (!t.isEmpty() && t.compare(language.trimmed(), Qt::CaseInsensitive) != 0)
        return t;
    return languageName(language);
}

QString subtitleLabel(const TrackInfo &track)
{
    const QString n = trackTitleOrLanguage(track.title, track.language);
    return n.isEmpty() ? QStringLiteral("Subtitle") : n;
}

QString audioLabel(const TrackInfo &track)
{
    const QString n = trackTitleOrLanguage(track.title, track.language);
    const QString c = channelLayoutLabel(track.channels);
    if (!n.isEmpty() && !c.isEmpty())
        return n + QStringLiteral(" [") + c + QLatin1Char(']');
    if (!n.isEmpty())
        return n;
    if (!c.isEmpty())
        return QStringLiteral("Audio [") + c + QLatin1Char(']');
    return QStringLiteral("Audio");
}

QString trackLabel(const TrackInfo &track)
{
    // Every kind other than subtitle gets the audio label.
    return track.kind == TrackKind::subtitle ? subtitleLabel(track) : audioLabel(track);
}
