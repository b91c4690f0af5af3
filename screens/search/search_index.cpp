#include "screens/search/search_index.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <array>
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

// The text of one field of a row.
QString fieldText(const StreamItemList &items, qsizetype row, StreamField field)
{
    const QUtf8StringView v = items.utf8(row, field);
    return v.isEmpty() ? QString() : QString::fromUtf8(v.data(), v.size());
}

// What follows the name in the haystack of one row (year, genre, number and
// category name, joined by blanks) into `out`, reused across rows.
void haystackTail(const StreamItemList &items, qsizetype row, const QHash<QString, QString> &names, QString &out)
{
    out.clear();
    const QChar blank(u' ');
    for (StreamField f : {StreamField::year, StreamField::genre, StreamField::num}) {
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
    QString tail;
    for (qsizetype row = 0; row < items.size(); ++row) {
        haystackTail(items, row, names, tail);
        out.push_back(fieldText(items, row, StreamField::name) + u' ' + tail);
    }
    return out;
}

QStringList searchTitles(const StreamItemList &items)
{
    QStringList out;
    out.reserve(items.size());
    for (qsizetype row = 0; row < items.size(); ++row)
        out.push_back(fieldText(items, row, StreamField::name));
    return out;
}

namespace {

// The Latin folding table: letters that no decomposition takes apart (æ, ß,
// ø, ı) and the accented letters it names; nullptr for any other code point.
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

constexpr char32_t kTatweel = 0x0640;
constexpr char32_t kBareAlef = 0x0627;

// Alef forms without a decomposition to the bare alef (wasla, wavy hamzas,
// high hamza). Madda and hamza above or below decompose to it by themselves.
bool isOtherAlef(char32_t cp) { return cp == 0x0671 || cp == 0x0672 || cp == 0x0673 || cp == 0x0675; }

bool isHangulSyllable(char32_t cp) { return cp >= 0xAC00 && cp <= 0xD7A3; }

bool isMark(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isWordChar(char32_t cp)
{
    switch (QChar::category(cp)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// Builds the normalised text: word characters are appended, anything else
// leaves one pending blank between words.
class Folder {
public:
    explicit Folder(qsizetype size) { m_out.reserve(size); }

    void add(char32_t cp)
    {
        if (cp < 0x80) {
            // ASCII, most of any text: no table lookups.
            if (cp >= 'A' && cp <= 'Z')
                cp += 'a' - 'A';
            if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9'))
                word(cp);
            else
                m_pendingBlank = true;
            return;
        }
        if (cp == kTatweel || isMark(cp))
            return; // inside a word, never a break
        if (const char *r = folded(cp)) {
            for (; *r; ++r)
                word(char32_t(*r));
            return;
        }
        if (isOtherAlef(cp)) {
            word(kBareAlef);
            return;
        }
        if (!isHangulSyllable(cp) && QChar::decompositionTag(cp) != QChar::NoDecomposition) {
            // One level at a time: each part is folded again.
            const QString parts = QChar::decomposition(cp);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                char32_t part = parts.at(i).unicode();
                if (parts.at(i).isHighSurrogate() && i + 1 < parts.size() && parts.at(i + 1).isLowSurrogate()) {
                    part = QChar::surrogateToUcs4(parts.at(i), parts.at(i + 1));
                    ++i;
                }
                add(part);
            }
            return;
        }
        const char32_t lower = QChar::toCaseFolded(QChar::toLower(cp));
        if (isWordChar(lower))
            word(lower);
        else
            m_pendingBlank = true;
    }

    QString take() { return std::move(m_out); }

private:
    void word(char32_t cp)
    {
        if (m_pendingBlank && !m_out.isEmpty())
            m_out += u' ';
        m_pendingBlank = false;
        if (QChar::requiresSurrogates(cp)) {
            m_out += QChar(QChar::highSurrogate(cp));
            m_out += QChar(QChar::lowSurrogate(cp));
        } else {
            m_out += QChar(char16_t(cp));
        }
    }

    QString m_out;
    bool m_pendingBlank = false;
};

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
    // (a Turkish locale must not change what "I" matches); it also turns
    // "İ" into "i" and a combining dot, which is dropped below.
    const QString lower = text.toLower();
    Folder folder(lower.size());
    const qsizetype n = lower.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = lower.at(i);
        if (c.isHighSurrogate() && i + 1 < n && lower.at(i + 1).isLowSurrogate())
            folder.add(QChar::surrogateToUcs4(c, lower.at(++i)));
        else
            folder.add(c.unicode()); // a lone surrogate is no word character: a break
    }
    return folder.take();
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

SearchRank searchRank(QStringView normalizedTitle, QStringView normalizedQuery)
{
    if (!normalizedTitle.startsWith(normalizedQuery))
        return SearchRank::other;
    return normalizedTitle.size() == normalizedQuery.size() ? SearchRank::wholeTitle : SearchRank::titlePrefix;
}

namespace {

// The listed positions of one list: each rank keeps its first matches in
// catalogue order; the best ranks fill the list first.
class RankedPositions {
public:
    void add(SearchRank rank, int position)
    {
        QList<int> &group = m_groups[size_t(rank)];
        if (group.size() < kSearchHitsPerList)
            group.push_back(position);
    }
    QList<int> take()
    {
        QList<int> out = std::move(m_groups[0]);
        for (size_t g = 1; g < m_groups.size() && out.size() < kSearchHitsPerList; ++g)
            out += m_groups[g].mid(0, kSearchHitsPerList - out.size());
        return out;
    }

private:
    std::array<QList<int>, 3> m_groups;
};

} // namespace

SearchMatches matchScope(const QStringList &haystacks, const QStringList &titles, const QString &normalizedQuery)
{
    SearchMatches out;
    if (normalizedQuery.isEmpty())
        return out;
    RankedPositions ranked;
    for (qsizetype i = 0; i < haystacks.size(); ++i) {
        if (matchesAllTokens(haystacks.at(i), normalizedQuery)) {
            ++out.total;
            ranked.add(searchRank(i < titles.size() ? QStringView(titles.at(i)) : QStringView(), normalizedQuery),
                       int(i));
        }
    }
    out.positions = ranked.take();
    return out;
}


namespace {

void appendNormalized(const StreamItemList &items, qsizetype from, qsizetype to,
                      const QHash<QString, QString> &names, SearchHaystackBuffer &out)
{
    // The title and the rest are normalised apart (the blank between them
    // is a break either way), so where the title ends is known.
    QString tail;
    tail.reserve(256);
    for (qsizetype row = from; row < to; ++row) {
        const QByteArray title = normalizeSearchText(fieldText(items, row, StreamField::name)).toUtf8();
        haystackTail(items, row, names, tail);
        const QByteArray rest = normalizeSearchText(tail).toUtf8();
        out.text.append(title.constData(), size_t(title.size()));
        out.titleEnds.push_back(quint32(out.text.size()));
        if (!title.isEmpty() && !rest.isEmpty())
            out.text.push_back(' ');
        out.text.append(rest.constData(), size_t(rest.size()));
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
        pieces[size_t(part)].titleEnds.reserve(size_t(to - from));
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
    out.titleEnds.reserve(size_t(n));
    for (int part = 1; part < parts; ++part) {
        const SearchHaystackBuffer &piece = pieces[size_t(part)];
        const quint32 base = quint32(out.text.size());
        out.text += piece.text;
        for (size_t i = 1; i < piece.starts.size(); ++i)
            out.starts.push_back(base + piece.starts[i]);
        for (const quint32 end : piece.titleEnds)
            out.titleEnds.push_back(base + end);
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

namespace {

// The row holding byte `offset`, at or after row `from` (whose start is at
// or before it): galloping, since hits come in order and often close.
qsizetype rowAt(const std::vector<quint32> &starts, qsizetype from, quint32 offset)
{
    const qsizetype rows = qsizetype(starts.size()) - 1;
    qsizetype lo = from;
    qsizetype step = 1;
    qsizetype hi = lo + 1;
    while (hi < rows && starts[size_t(hi)] <= offset) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    hi = std::min(hi, rows);
    const auto next = std::upper_bound(starts.begin() + lo + 1, starts.begin() + hi + 1, offset);
    return qsizetype(next - starts.begin()) - 1;
}

SearchRank rankOf(std::string_view title, std::string_view query)
{
    if (title.substr(0, query.size()) != query)
        return SearchRank::other;
    return title.size() == query.size() ? SearchRank::wholeTitle : SearchRank::titlePrefix;
}

} // namespace

SearchMatches matchScope(const SearchHaystackBuffer &haystacks, const QString &normalizedQuery)
{
    SearchMatches out;
    std::vector<std::string> tokens;
    for (const QStringView token : QStringView(normalizedQuery).split(u' ', Qt::SkipEmptyParts))
        tokens.push_back(token.toUtf8().toStdString());
    if (tokens.empty() || haystacks.size() == 0)
        return out;
    const std::string query = normalizedQuery.toUtf8().toStdString();
    // The longest token is usually the rarest: it filters the whole buffer
    // and the others are checked only where it was found.
    std::stable_sort(tokens.begin(), tokens.end(),
                     [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
    const char *base = haystacks.text.data();
    const char *end = base + haystacks.text.size();
    const std::vector<quint32> &starts = haystacks.starts;
    RankedPositions ranked;
    const char *from = base;
    qsizetype row = 0;
    while (const char *hit = findIn(from, end, tokens.front())) {
        row = rowAt(starts, row, quint32(hit - base));
        const char *rowBegin = base + starts[size_t(row)];
        const char *rowEnd = base + starts[size_t(row) + 1];
        bool all = true;
        for (size_t t = 1; t < tokens.size() && all; ++t)
            all = findIn(rowBegin, rowEnd, tokens[t]) != nullptr;
        if (all) {
            ++out.total;
            ranked.add(rankOf(haystacks.titleAt(row), query), int(row));
        }
        from = rowEnd;
        ++row;
        if (row >= haystacks.size())
            break;
    }
    out.positions = ranked.take();
    return out;
}

SearchPositions searchWorker(const QString &query, const SearchHaystackBuffers &haystacks)
{
    const QString q = normalizeSearchText(query);
    return {matchScope(haystacks.live, q), matchScope(haystacks.movies, q), matchScope(haystacks.series, q)};
}

namespace {
QList<StreamItem> pick(const StreamItemList &items, const SearchMatches &matches)
{
    QList<StreamItem> out;
    out.reserve(matches.positions.size());
    for (int p : matches.positions)
        if (p >= 0 && p < items.size())
            out.push_back(items.at(p));
    return out;
}
} // namespace

SearchHits hitsFromIndices(const SearchIndex &index, const SearchPositions &positions)
{
    SearchHits hits{pick(index.live, positions.live), pick(index.movies, positions.movies),
                    pick(index.series, positions.series)};
    hits.liveCount = positions.live.total;
    hits.movieCount = positions.movies.total;
    hits.seriesCount = positions.series.total;
    return hits;
}
