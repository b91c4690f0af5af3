#include "screens/search/search_index.h"

#include <QHash>

QStringList searchHaystack(const QList<StreamItem> &items, const QList<Category> &categories)
{
    // First category of an id wins, as a scan in list order would find it.
    QHash<QString, QString> names;
    names.reserve(categories.size());
    for (const Category &c : categories)
        if (!names.contains(c.id))
            names.insert(c.id, c.name);

    QStringList out;
    out.reserve(items.size());
    const QChar blank(u' ');
    for (const StreamItem &item : items) {
        const QString category = item.categoryId.isEmpty() ? QString() : names.value(item.categoryId);
        QString text;
        text.reserve(item.name.size() + item.year.size() + item.genre.size() + item.num.size() + category.size() + 4);
        text += item.name;
        text += blank;
        text += item.year;
        text += blank;
        text += item.genre;
        text += blank;
        text += item.num;
        text += blank;
        text += category;
        out.push_back(std::move(text));
    }
    return out;
}

namespace {

bool isDropped(char32_t cp)
{
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x064B && cp <= 0x065F) || cp == 0x0670 || cp == 0x0640;
}

// The folding of accented Latin letters; nullptr for a code point copied as is.
const char *folded(char32_t cp)
{
    switch (cp) {
    case 0x00E0: case 0x00E1: case 0x00E2: case 0x00E3: case 0x00E4: case 0x00E5:
    case 0x0101: case 0x0103: case 0x0105:
        return "a";
    case 0x00E6: return "ae";
    case 0x00E7: case 0x0107: case 0x010D: return "c";
    case 0x00E8: case 0x00E9: case 0x00EA: case 0x00EB: case 0x0113: case 0x0115: case 0x0117: case 0x0119:
    case 0x011B:
        return "e";
    case 0x011E: case 0x011F: return "g";
    case 0x00EC: case 0x00ED: case 0x00EE: case 0x00EF: case 0x012B: case 0x0131: return "i";
    case 0x00F1: case 0x0144: case 0x0148: return "n";
    case 0x00F2: case 0x00F3: case 0x00F4: case 0x00F5: case 0x00F6: case 0x00F8: case 0x014D: return "o";
    case 0x015E: case 0x015F: return "s";
    case 0x00DF: return "ss";
    case 0x00F9: case 0x00FA: case 0x00FB: case 0x00FC: case 0x016B: return "u";
    default: return nullptr;
    }
}

bool isKept(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || (unit >= 0x0600 && unit <= 0x06FF);
}

} // namespace

QString normalizeSearchText(const QString &text)
{
    // QString::toLower is the Unicode mapping, the same under every locale
    // (a Turkish locale must not change what "I" matches).
    const QString lower = text.toLower();

    QString folded_;
    folded_.reserve(lower.size());
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = lower.at(i);
        if (c.isHighSurrogate() && i + 1 < n && lower.at(i + 1).isLowSurrogate()) {
            // Outside the BMP nothing is dropped or folded: copied whole.
            folded_ += c;
            folded_ += lower.at(++i);
            continue;
        }
        const char32_t cp = c.unicode();
        if (isDropped(cp))
            continue;
        if (const char *r = folded(cp))
            folded_ += QLatin1String(r);
        else
            folded_ += c;
    }

    // Runs of anything else (judged per UTF-16 unit) become one blank; the
    // blanks themselves are such a run, so this also collapses white space.
    QString out;
    out.reserve(folded_.size());
    bool pendingBlank = false;
    for (const QChar c : std::as_const(folded_)) {
        if (isKept(c.unicode())) {
            if (pendingBlank && !out.isEmpty())
                out += u' ';
            pendingBlank = false;
            out += c;
        } else {
            pendingBlank = true;
        }
    }
    return out;
}

SearchHaystacks normalizeHaystacks(SearchHaystacks input)
{
    for (QStringList *list : {&input.live, &input.movies, &input.series})
        for (QString &text : *list)
            text = normalizeSearchText(text);
    return input;
}

bool matchesAllTokens(const QString &haystack, const QString &normalizedQuery)
{
    if (haystack.isEmpty() || normalizedQuery.isEmpty())
        return false;
    qsizetype start = 0;
    const qsizetype n = normalizedQuery.size();
    while (start < n) {
        qsizetype end = normalizedQuery.indexOf(u' ', start);
        if (end < 0)
            end = n;
        if (end > start && !haystack.contains(QStringView(normalizedQuery).mid(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

QList<int> matchScope(const QStringList &haystacks, const QString &normalizedQuery)
{
    QList<int> out;
    if (normalizedQuery.isEmpty())
        return out;
    for (qsizetype i = 0; i < haystacks.size(); ++i) {
        if (matchesAllTokens(haystacks.at(i), normalizedQuery)) {
            out.push_back(int(i));
            if (out.size() >= kSearchHitsPerList)
                break;
        }
    }
    return out;
}

SearchPositions searchWorker(const QString &query, const SearchHaystacks &haystacks)
{
    const QString q = normalizeSearchText(query);
    return {matchScope(haystacks.live, q), matchScope(haystacks.movies, q), matchScope(haystacks.series, q)};
}

namespace {
QList<StreamItem> pick(const QList<StreamItem> &items, const QList<int> &positions)
{
    QList<StreamItem> out;
    out.reserve(positions.size());
    for (int p : positions)
        if (p >= 0 && p < items.size())
            out.push_back(items.at(p));
    return out;
}
} // namespace

SearchHits hitsFromIndices(const SearchIndex &index, const SearchPositions &positions)
{
    return {pick(index.live, positions.live), pick(index.movies, positions.movies), pick(index.series, positions.series)};
}
