/*
 * Turns radio lists, either JSON or M3U text, into radio stream items. parseRadioSource looks at
 * the text and hands it to the M3U or the JSON reader; both fill gaps in a station by guessing
 * region, codec and genre from its other texts. A country code settles the region before any words
 * are searched, and the word searches depend on the order of their tests. Entries that cannot be
 * used are skipped, while text that is neither M3U nor valid JSON throws. Merging is a separate
 * step that removes duplicates across two finished lists.
 */
#include "services/radio_parse.h"

#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace {

// The search is case-sensitive and the needles are written in lower case, so callers must
// lower-case the text first.
bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *n : needles) {
        if (text.contains(QLatin1String(n)))
            return true;
    }
    return false;
}

QString radioType()
{
    static const QString type = QStringLiteral("radio");
    return type;
}

// The trimmed text of the first present (non-null) alias, "" when none.
QString field(JsonView object, std::initializer_list<std::string_view> keys)
{
    return pickText(object, keys).trimmed();
}

// One "#EXTINF" line: its attributes (names lower-cased, quoted values only)
// and the station name after the first comma outside quotes.
struct ExtInf {
    QString logo;
    QString group;
    QString country;
    QString name = QStringLiteral("Radio");
};

ExtInf parseExtInf(const QString &line)
{
    ExtInf out;
    const qsizetype n = line.size();
    qsizetype i = line.indexOf(QLatin1Char(':'));
    // 7 is the length of "#EXTINF", which the caller has already checked for, so a bare tag starts
    // at or before the end of the line and the loops below stay in range.
    i = i < 0 ? 7 : i + 1; // past "#EXTINF:" (or the bare "#EXTINF")
    // The duration runs to the first blank or comma.
    while (i < n && !line[i].isSpace() && line[i] != QLatin1Char(','))
        ++i;
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char(',')) {
            // The first comma outside quotes ends the attributes and the rest of the line is the
            // name, later commas included: "-1,Jazz, Soul" gives "Jazz, Soul".
            out.name = line.mid(i + 1).trimmed();
            return out;
        }
        // An attribute: name up to "=", then a quoted or bare value.
        const qsizetype nameStart = i;
        // A word that stops at a blank or comma instead of "=" is no attribute; the outer loop
        // then resumes at that character. Each round moves forward, because a word starting with
        // "=" has an empty name and the "=" itself is stepped over.
        while (i < n && line[i] != QLatin1Char('=') && !line[i].isSpace() && line[i] != QLatin1Char(','))
            ++i;
        const QString attr = line.mid(nameStart, i - nameStart).toLower();
        if (i >= n || line[i] != QLatin1Char('='))
            continue;
        ++i;
        QString value;
        bool quoted = false;
        if (i < n && line[i] == QLatin1Char('"')) {
            quoted = true;
            const qsizetype close = line.indexOf(QLatin1Char('"'), i + 1);
            // Commas and blanks inside the quotes belong to the value. Without a closing quote the
            // value takes the rest of the line, so no name is found and it stays "Radio".
            const qsizetype end = close < 0 ? n : close;
            value = line.mid(i + 1, end - i - 1).trimmed();
            i = close < 0 ? n : close + 1;
        } else {
            // A bare value is stepped over without being kept, but it must stop at a comma: in
            // "tvg-id=5,Jazz" that comma starts the name.
            while (i < n && !line[i].isSpace() && line[i] != QLatin1Char(','))
                ++i;
        }
        if (!quoted)
            continue;
        if (attr == QLatin1String("tvg-logo"))
            out.logo = value;
        else if (attr == QLatin1String("group-title"))
            out.group = value;
        else if (attr == QLatin1String("tvg-country"))
            out.country = value;
    }
    return out; // no comma: the name stays "Radio"
}

} // namespace

QString normalizeCountryCode(const QString &text)
{
    // Trimming and upper-casing come before the length test, so " fr " becomes "FR", while "FRA"
    // or "France" gives an empty string.
    const QString code = text.trimmed().toUpper();
    if (code.size() != 2)
        return {};
    for (QChar c : code) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return {};
    }
    return code;
}

QString regionFromCountryCode(const QString &text)
{
    const QString code = normalizeCountryCode(text);
    if (code.isEmpty())
        return {};
    // The tables are static, so each string is split once, on first use, and not for every
    // station.
    static const QStringList arab = QStringLiteral(
        "MA DZ TN EG LY SD SO DJ MR EH SA AE QA KW BH OM YE IQ SY JO LB PS KM AR").split(QLatin1Char(' '));
    static const QStringList europe = QStringLiteral(
        "AL AD AT BA BE BG BY CH CY CZ DE DK EE ES FI FR GB GR HR HU IE IS IT LI LT LU LV MC MD ME MK MT NL NO "
        "PL PT RO RS RU SE SI SK SM UA UK VA XK").split(QLatin1Char(' '));
    static const QStringList americas = QStringLiteral(
        "US CA MX BR AR CL CO PE VE UY PY BO EC GT CR PA CU DO PR JM TT HT NI HN SV BZ GY SR GF").split(QLatin1Char(' '));
    static const QStringList africa = QStringLiteral(
        "ZA NG KE GH TZ UG ET CM SN CI AO MZ ZW BW NA RW MG ZM MW GN ML BF NE TG BJ GA CG CD SL LR GM")
                                          .split(QLatin1Char(' '));
    static const QStringList oceania = QStringLiteral("AU NZ FJ PG WS TO VU NC PF").split(QLatin1Char(' '));
    // Tested in this order: AR is in the Arab set before the Americas set.
    if (arab.contains(code))
        return QStringLiteral("arab");
    if (europe.contains(code))
        return QStringLiteral("europe");
    if (americas.contains(code))
        return QStringLiteral("americas");
    if (africa.contains(code))
        return QStringLiteral("africa");
    if (oceania.contains(code))
        return QStringLiteral("oceania");
    // A well-formed code found in no table ends here, for example "JP". Empty is returned only for
    // a malformed code, and guessRegion relies on that to know when to search the words instead.
    return QStringLiteral("asia");
}

QString guessRegion(const QString &category, const QString &country, const QString &countryCode, const QString &name)
{
    const QString byCode = regionFromCountryCode(countryCode);
    if (!byCode.isEmpty())
        return byCode;
    // Plain substring tests, as the region tables are written: "Romania"
    // contains "oman" and lands in arab, "Ukraine" contains "uk".
    const QString text = country.toLower() + QLatin1Char(' ') + category.toLower() + QLatin1Char(' ') + name.toLower();
    if (containsAny(text, {"arab", "morocco", "egypt", "saudi", "uae", "dubai", "algeria", "tunisia", "qatar", "kuwait",
                           "lebanon", "jordan", "bahrain", "oman", "iraq", "palestine", "quran", "doualiya"}))
        return QStringLiteral("arab");
    // The first group that matches wins, so a broad needle here beats the groups below: country
    // "USA" with the name "Radio International" contains "inter" and gives europe, not americas.
    if (containsAny(text, {"france", "spain", "united kingdom", "uk", "bbc", "germany", "italy", "netherlands",
                           "belgium", "portugal", "greece", "austria", "switzerland", "sweden", "norway", "denmark",
                           "ireland", "poland", "inter", "rtl"}))
        return QStringLiteral("europe");
    if (containsAny(text, {"united states", "usa", "canada", "mexico", "brazil", "argentina"}))
        return QStringLiteral("americas");
    if (containsAny(text, {"south africa", "nigeria", "kenya", "ghana"}))
        return QStringLiteral("africa");
    if (containsAny(text, {"australia", "new zealand", "abc radio", "triple j", "rnz"}))
        return QStringLiteral("oceania");
    // Never empty: parseRadioStation counts on this when it uses the region as the last choice for
    // category and country.
    return QStringLiteral("world");
}

QString guessAudioCodec(const QString &url)
{
    const QString u = url.toLower();
    if (u.contains(QLatin1String("aac")))
        return QStringLiteral("AAC");
    if (u.contains(QLatin1String("ogg")))
        return QStringLiteral("OGG");
    if (u.contains(QLatin1String("m3u8")) || u.contains(QLatin1String(".m3u")))
        return QStringLiteral("HLS");
    return QStringLiteral("MP3");
}

QString guessGenre(const QString &text)
{
    // The tests run from top to bottom and the first match wins: "Classic Rock" gives classical
    // and "Pop Rock" gives rock. Unlike region and codec, an unmatched text gives an empty genre.
    const QString t = text.toLower();
    if (containsAny(t, {"quran", "islam", "religion"}))
        return QStringLiteral("religious");
    if (t.contains(QLatin1String("news")))
        return QStringLiteral("news");
    if (t.contains(QLatin1String("sport")))
        return QStringLiteral("sports");
    if (containsAny(t, {"talk", "speech"}))
        return QStringLiteral("talk");
    if (t.contains(QLatin1String("jazz")))
        return QStringLiteral("jazz");
    if (t.contains(QLatin1String("classic")))
        return QStringLiteral("classical");
    if (t.contains(QLatin1String("rock")))
        return QStringLiteral("rock");
    if (containsAny(t, {"hip hop", "hiphop", "rap"}))
        return QStringLiteral("hiphop");
    if (t.contains(QLatin1String("pop")))
        return QStringLiteral("pop");
    if (containsAny(t, {"music", "dance", "electronic"}))
        return QStringLiteral("music");
    return {};
}

StreamItem parseRadioStation(JsonView object)
{
    StreamItem s;
    s.type = radioType();
    // Kept apart from the shown name, because the id below may fall back to it. A station with
    // neither id nor name must keep an empty id, not "Radio", so that parseRadioList drops it.
    const QString rawName = field(object, {"name", "title"});
    s.name = rawName.isEmpty() ? QStringLiteral("Radio") : rawName;
    s.url = field(object, {"url_resolved", "url", "direct", "stream_url", "link"});
    const QString country = field(object, {"country"});
    const QString category = field(object, {"category", "category_id", "tags"});
    s.countryCode = normalizeCountryCode(field(object, {"country_code", "countryCode", "countrycode"}));
    s.region = field(object, {"region"}).toLower();
    // A stated "world" is treated like a missing region and guessed again; any other stated region
    // is kept, even if the country code points elsewhere.
    if (s.region.isEmpty() || s.region == QLatin1String("world"))
        s.region = guessRegion(category, country, s.countryCode, s.name);
    s.icon = field(object, {"favicon", "icon", "stream_icon", "logo"});
    s.poster = s.icon;
    s.id = field(object, {"stationuuid", "id", "stream_id"});
    // Without an id of its own the station is known by its name, and num below falls back to this
    // id in turn, so this must run first.
    if (s.id.isEmpty())
        s.id = rawName;
    s.codec = field(object, {"codec", "format"}).toUpper();
    // The codec is already upper-cased, so "unknown" in any case is replaced by a guess from the
    // address.
    if (s.codec.isEmpty() || s.codec == QLatin1String("UNKNOWN"))
        s.codec = guessAudioCodec(s.url);
    s.genre = field(object, {"genre"}).toLower();
    if (s.genre.isEmpty())
        s.genre = guessGenre(category);
    s.num = field(object, {"num"});
    if (s.num.isEmpty())
        s.num = s.id;
    // The first text that is not empty becomes the category, from the most exact to the broadest.
    // With no code and country "France" it is "France"; with nothing but a guessed region it is
    // that region.
    for (const QString *v : std::initializer_list<const QString *>{&s.countryCode, &country, &category, &s.region}) {
        if (!v->isEmpty()) {
            s.categoryId = *v;
            break;
        }
    }
    for (const QString *v : std::initializer_list<const QString *>{&country, &category, &s.region}) {
        if (!v->isEmpty()) {
            s.country = *v;
            break;
        }
    }
    const QString bitrate = field(object, {"bitrate"});
    // Only the ASCII digits are kept, so "128 kbps" becomes "128"; a text without digits leaves
    // the bitrate as it was.
    for (QChar c : bitrate) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            s.bitrate += c;
    }
    return s;
}

QList<StreamItem> parseRadioList(JsonView list)
{
    QList<StreamItem> out;
    // Anything but an array gives an empty list and no error.
    if (!list.isArray())
        return out;
    out.reserve(qsizetype(list.size()));
    for (JsonView entry : list.elements()) {
        if (!entry.isObject())
            continue;
        StreamItem s = parseRadioStation(entry);
        // A station needs an id and an address that starts with "http", which also admits "https".
        // The test is case-sensitive.
        if (!s.id.isEmpty() && s.url.startsWith(QLatin1String("http")))
            out.append(std::move(s));
    }
    return out;
}

QList<StreamItem> parseRadioM3u(const QString &text)
{
    QList<StreamItem> out;
    // Carries the details of an #EXTINF line to the address lines below it. An address before any
    // #EXTINF gets the defaults, so it is named "Radio".
    ExtInf current;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed(); // also drops the carriage return of CRLF
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#EXTINF"))) {
            // Replaced as a whole, so a logo or group missing here is not inherited from the
            // station before.
            current = parseExtInf(line);
            continue;
        }
        // Other tags, such as the "#EXTM3U" header, and lines that are not http addresses are
        // passed over and leave the current details untouched.
        if (line.startsWith(QLatin1Char('#')) || !line.startsWith(QLatin1String("http")))
            continue;
        StreamItem s;
        s.type = radioType();
        // The id is the station's name, so stations with the same name share an id and only their
        // addresses tell them apart.
        s.id = current.name;
        s.name = current.name;
        s.icon = current.logo;
        s.poster = current.logo;
        s.url = line;
        // The group stands in for a missing country and can therefore supply the code too:
        // group-title="FR" alone gives country and code "FR" and region europe.
        s.country = current.country.isEmpty() ? current.group : current.country;
        s.countryCode = normalizeCountryCode(s.country);
        s.region = guessRegion(current.group, current.country, s.countryCode, current.name);
        s.categoryId = !s.countryCode.isEmpty() ? s.countryCode : !current.group.isEmpty() ? current.group : s.region;
        s.codec = guessAudioCodec(line);
        s.genre = guessGenre(current.group);
        out.append(std::move(s));
    }
    return out;
}

QList<StreamItem> parseRadioSource(const QString &source)
{
    const QString text = source.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1String("#EXTM3U")) || text.contains(QLatin1String("#EXTINF")))
        return parseRadioM3u(text);
    const QByteArray utf8 = text.toUtf8();
    const JsonDoc doc = JsonDoc::parse(utf8);
    // Invalid JSON throws, so a caller can tell a broken list from an empty one: valid JSON that
    // holds no stations returns an empty list.
    if (!doc.ok())
        throw std::runtime_error("radio list is not valid JSON: " + doc.error().toStdString());
    JsonView root = doc.root();
    if (root.isObject()) {
        const JsonView stations = pick(root, {"stations", "radios"});
        root = stations;
    }
    return parseRadioList(root);
}

QList<StreamItem> mergeRadioLists(const QList<StreamItem> &first, const QList<StreamItem> &second)
{
    QList<StreamItem> out;
    out.reserve(first.size() + second.size());
    QSet<QString> seen;
    for (const QList<StreamItem> *list : {&first, &second}) {
        for (const StreamItem &s : *list) {
            // Stations are the same when their addresses match exactly; the id is used only when
            // there is no address. An entry with neither is dropped.
            const QString key = s.url.isEmpty() ? s.id : s.url;
            // The first occurrence wins, also within one list, so `first` takes precedence: A at
            // address u1 merged with B at u1 and C at u2 gives A, C.
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            out.append(s);
        }
    }
    return out;
}
