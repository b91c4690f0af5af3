/*
 * Turns catalogue fields into the short texts and the flag address that browse rows show. The
 * overloads that take a StreamItem pick out its fields and forward to the string versions, which
 * hold the rules. Quality badges come from a whole-word search in the codec and the name; the
 * episode tag asks the watch history for the latest entry of a series. An empty result means there
 * is nothing to show.
 */
#include "screens/browse/browse_rows.h"

#include "core/watch_history_store.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_';
}

// Whether `word` occurs in `text` with no ASCII word character on either
// side. Provider names mix scripts; only ASCII letters and digits glue a
// word, so "HD" in "beIN HD" counts while "HDTV" or "FHD" does not.
bool containsWholeWord(const QString &text, QLatin1String word)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return false;
        const qsizetype end = at + word.size();
        const bool leftOk = at == 0 || !isAsciiWordChar(text.at(at - 1));
        const bool rightOk = end >= text.size() || !isAsciiWordChar(text.at(end));
        if (leftOk && rightOk)
            return true;
        // Steps one character past the rejected match and tries again: in "FHD HD" the search for
        // "HD" is turned down at 1, because of the "F", and succeeds at 4.
        from = at + 1;
    }
}

} // namespace

QString streamQualityBadge(const QString &codec, const QString &name)
{
    // The blank keeps the end of the codec and the start of the name from joining into one word.
    // Upper-casing is needed because the search is case-sensitive.
    const QString text = (codec + QLatin1Char(' ') + name).toUpper();
    // Tested from best to worst, so a name with both "4K" and "HD" gives "UHD".
    if (containsWholeWord(text, QLatin1String("4K")) || containsWholeWord(text, QLatin1String("UHD")))
        return QStringLiteral("UHD");
    if (containsWholeWord(text, QLatin1String("FHD")) || containsWholeWord(text, QLatin1String("1080")))
        return QStringLiteral("FHD");
    if (containsWholeWord(text, QLatin1String("HD")))
        return QStringLiteral("HD");
    if (containsWholeWord(text, QLatin1String("SD")))
        return QStringLiteral("SD");
    return codec.trimmed().toUpper();
}

QString streamQualityBadge(const StreamItem &item)
{
    return streamQualityBadge(item.codec, item.name);
}

QString channelNumberText(const QString &number, int index)
{
    const QString n = number.trimmed();
    if (!n.isEmpty() && n != QLatin1String("null"))
        return n;
    // Index 4 gives "5"; index -1 is raised to 0 and gives "1".
    return QString::number(std::max(index, 0) + 1);
}

QString radioStreamInfoLabel(const QString &bitrate, const QString &codec)
{
    QStringList parts;
    if (!bitrate.isEmpty())
        parts << bitrate + QLatin1Char('k');
    if (!codec.isEmpty())
        parts << codec;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString radioStreamInfoLabel(const StreamItem &station)
{
    return radioStreamInfoLabel(station.bitrate, station.codec);
}

QString continueEpisodeTag(const WatchHistoryStore *history, const QString &seriesId)
{
    if (!history)
        return {};
    const std::optional<WatchEntry> entry = history->latestForSeries(seriesId);
    if (!entry || entry->kind != WatchStreamType::seriesEpisode)
        return {};
    if (entry->season <= 0 && entry->episode <= 0)
        return {};
    QString text;
    if (entry->season >= 1)
        text += QLatin1Char('S') + QString::number(entry->season);
    // Added even when there is no season: episode 5 alone makes " E5", and the trim at the end
    // removes the blank.
    text += QLatin1Char(' ');
    if (entry->episode >= 1)
        text += QLatin1Char('E') + QString::number(entry->episode);
    return text.trimmed();
}

QString rowFlagUrl(const QString &countryCode, const QString &flagHost)
{
    const QString code = countryCode.toLower();
    // No host configured means no flags at all: the radio icon shows and no
    // request goes out to an address made of the path alone.
    if (flagHost.trimmed().isEmpty() || code.size() != 2 || code == QLatin1String("ar"))
        return {};
    QString host = flagHost.trimmed();
    if (!host.contains(QLatin1String("://")))
        host = QStringLiteral("https://") + host;
    // Trailing slashes go, since the path added below starts with its own.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + QStringLiteral("/w80/") + QString::fromLatin1(QUrl::toPercentEncoding(code)) + QStringLiteral(".png");
}
