#include "screens/search/search_index.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

// First category of an id wins, as a scan in list order would find it.
QHash<QString, QString> categoryNames(const QList<Category> &categories)
{
    QHash<QString, QString> names;
    names.reserve(categories.size());
    for (const Category &c : categories)
        if (!names.contains(c.id))
            names.insert(c.id, c.name);
    return names;
}

// The haystack of one row into `out` (reused across rows: no allocation per row).
void haystackOf(const StreamItemList &items, qsizetype row, const QHash<QString, QString> &names, QString &out)
{
    out.clear();
    const QChar blank(u' ');
    for (StreamField f : {StreamField::name, StreamField::year, StreamField::genre, StreamField::num}) {
        const QUtf8StringView v = items.utf8(row, f);
        if (!v.isEmpty())
            out += QString::fromUtf8(v.data(), v.size());
        out += blank;
    }
    const QUtf8StringView categoryId = items.utf8(row, StreamField::categoryId);
    if (!categoryId.isEmpty())
        out += names.value(QString::fromUtf8(categoryId.data(), categoryId.size()));
}

} // namespace

QStringList searchHaystack(const StreamItemList &items, const QList<Category> &categories)
{
    const QHash<QString, QString> names = categoryNames(categories);
    QStringList out;
    out.reserve(items.size());
    QString text;
    for (qsizetype row = 0; row < items.size(); ++row) {
        haystackOf(items, row, names, text);
        out.push_back(QString(text.constData(), text.size()));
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

namespace {
// Plain ASCII (most haystacks): lower-casing is a-z only and nothing is
// dropped or folded, so one pass does it all.
QString normalizeAscii(const QString &text)
{
    QString out(text.size(), Qt::Uninitialized);
    QChar *o = out.data();
    qsizetype n = 0;
    bool pendingBlank = false;
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + (u'a' - u'A'));
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            if (pendingBlank && n > 0)
                o[n++] = QChar(u' ');
            pendingBlank = false;
            o[n++] = QChar(u);
        } else {
            pendingBlank = true;
        }
    }
    out.truncate(n);
    return out;
}
} // namespace

QString normalizeSearchText(const QString &text)
{
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return normalizeAscii(text);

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


namespace {

void appendNormalized(const StreamItemList &items, qsizetype from, qsizetype to,
                      const QHash<QString, QString> &names, SearchHaystackBuffer &out)
{
    QString haystack;
    haystack.reserve(256);
    for (qsizetype row = from; row < to; ++row) {
        haystackOf(items, row, names, haystack);
        const QByteArray utf8 = normalizeSearchText(haystack).toUtf8();
        out.text.append(utf8.constData(), size_t(utf8.size()));
        out.text.push_back('\n');
        out.starts.push_back(quint32(out.text.size()));
    }
}

} // namespace

int searchBuildThreads() { return std::max(1, QThread::idealThreadCount() - 1); }

SearchHaystackBuffer buildHaystackBuffer(const StreamItemList &items, const QList<Category> &categories, int threads)
{
    const QHash<QString, QString> names = categoryNames(categories);
    const qsizetype n = items.size();
    // Parts below a few thousand rows are not worth a thread's start.
    const int parts = int(std::clamp<qsizetype>(n / 4096, 1, std::max(threads, 1)));
    std::vector<SearchHaystackBuffer> pieces(static_cast<size_t>(parts));
    auto fill = [&](int part) {
        const qsizetype from = n * part / parts;
        const qsizetype to = n * (part + 1) / parts;
        pieces[size_t(part)].text.reserve(size_t(to - from) * 48);
        pieces[size_t(part)].starts.reserve(size_t(to - from) + 1);
        appendNormalized(items, from, to, names, pieces[size_t(part)]);
    };
    if (parts == 1) {
        fill(0);
        return std::move(pieces[0]);
    }
    {
        // Each thread writes only its own piece and reads the shared,
        // immutable item list and category names.
        std::vector<std::jthread> workers;
        for (int part = 1; part < parts; ++part)
            workers.emplace_back(fill, part);
        fill(0);
    }
    SearchHaystackBuffer out = std::move(pieces[0]);
    size_t bytes = out.text.size();
    for (int part = 1; part < parts; ++part)
        bytes += pieces[size_t(part)].text.size();
    out.text.reserve(bytes);
    out.starts.reserve(size_t(n) + 1);
    for (int part = 1; part < parts; ++part) {
        const SearchHaystackBuffer &piece = pieces[size_t(part)];
        const quint32 base = quint32(out.text.size());
        out.text += piece.text;
        for (size_t i = 1; i < piece.starts.size(); ++i)
            out.starts.push_back(base + piece.starts[i]);
    }
    return out;
}

namespace {

// memmem: glibc's is a two-way search with a vectorised first-byte scan,
// several GB/s on these texts.
const char *findIn(const char *from, const char *to, const std::string &needle)
{
    if (from >= to)
        return nullptr;
    return static_cast<const char *>(memmem(from, size_t(to - from), needle.data(), needle.size()));
}

} // namespace

QList<int> matchScope(const SearchHaystackBuffer &haystacks, const QString &normalizedQuery)
{
    QList<int> out;
    std::vector<std::string> tokens;
    for (const QStringView token : QStringView(normalizedQuery).split(u' ', Qt::SkipEmptyParts))
        tokens.push_back(token.toUtf8().toStdString());
    if (tokens.empty() || haystacks.size() == 0)
        return out;
    // The longest token is usually the rarest: it filters the whole buffer
    // and the others are checked only where it was found.
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
    const char *base = haystacks.text.data();
    const char *end = base + haystacks.text.size();
    const std::vector<quint32> &starts = haystacks.starts;
    const char *from = base;
    while (const char *hit = findIn(from, end, tokens.front())) {
        // The haystack holding the hit: the last start at or before it.
        const auto next = std::upper_bound(starts.begin(), starts.end(), quint32(hit - base));
        const qsizetype row = qsizetype(next - starts.begin()) - 1;
        const char *rowBegin = base + starts[size_t(row)];
        const char *rowEnd = base + *next;
        bool all = true;
        for (size_t t = 1; t < tokens.size() && all; ++t)
            all = findIn(rowBegin, rowEnd, tokens[t]) != nullptr;
        if (all) {
            out.push_back(int(row));
            if (out.size() >= kSearchHitsPerList)
                break;
        }
        from = rowEnd;
    }
    return out;
}

SearchPositions searchWorker(const QString &query, const SearchHaystackBuffers &haystacks)
{
    const QString q = normalizeSearchText(query);
    return {matchScope(haystacks.live, q), matchScope(haystacks.movies, q), matchScope(haystacks.series, q)};
}

namespace {
QList<StreamItem> pick(const StreamItemList &items, const QList<int> &positions)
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
