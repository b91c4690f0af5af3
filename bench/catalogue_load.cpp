// Catalogue load: the six provider replies of a large generated catalogue
// parsed into the app's models by the app's own code, against the same bytes
// parsed with QJsonDocument into the same models, in the same run. Prints
// the times, the speed-up and the memory the loaded catalogue holds.
//
// Usage: catalogue_load [live movies series] [runs]

#include "catalogue_generator.h"
#include "core/json.h"
#include "services/provider_parse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Catalogue {
    QList<Category> liveCats, vodCats, seriesCats;
    QList<StreamItem> live, movies, series;
    qsizetype itemCount() const { return live.size() + movies.size() + series.size(); }
};

// ---- the app's path ----

// `threads` 0 is what the app does (one worker per core for long lists);
// 1 reads every list on the calling thread alone.
Catalogue loadWithApp(const GeneratedCatalogue &g, int threads = 0)
{
    Catalogue c;
    c.liveCats = parseCategories(JsonDoc::parse(g.liveCategories).root());
    c.live = parseStreamItemsWithThreads(JsonDoc::parse(g.liveStreams).root(), QStringLiteral("live"), threads);
    c.vodCats = parseCategories(JsonDoc::parse(g.vodCategories).root());
    c.movies = parseStreamItemsWithThreads(JsonDoc::parse(g.vodStreams).root(), QStringLiteral("movie"), threads);
    c.seriesCats = parseCategories(JsonDoc::parse(g.seriesCategories).root());
    c.series = parseStreamItemsWithThreads(JsonDoc::parse(g.series).root(), QStringLiteral("series"), threads);
    return c;
}

// ---- the same rules over QJsonDocument ----

QString qText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return {};
    }
}

QJsonValue qPick(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (!v.isUndefined() && !v.isNull())
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString qHttp(const QJsonObject &o, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isString()) {
            const QString t = v.toString().trimmed();
            if (t.startsWith(QLatin1String("http")))
                return t;
        }
    }
    return {};
}

QString qRating(const QJsonValue &v)
{
    bool ok = false;
    const double d = v.isDouble() ? (ok = true, v.toDouble()) : v.toString().trimmed().toDouble(&ok);
    if (!ok || d <= 0)
        return {};
    if (d == std::trunc(d))
        return QString::number(qint64(d));
    QString t = QString::number(d, 'f', 1);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t;
}

QList<StreamItem> qItems(const QByteArray &bytes, const QString &type)
{
    static const QRegularExpression anyYear(QStringLiteral("(?:19|20)\\d{2}"));
    static const QRegularExpression wordYear(QStringLiteral("\\b(?:19|20)\\d{2}\\b"));
    QList<StreamItem> out;
    const QJsonArray arr = QJsonDocument::fromJson(bytes).array();
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        if (!e.isObject())
            continue;
        const QJsonObject o = e.toObject();
        StreamItem s;
        s.id = qText(qPick(o, {"stream_id", "series_id", "id"}));
        if (s.id.isEmpty())
            continue;
        const QJsonValue name = qPick(o, {"name", "title"});
        s.name = name.isUndefined() ? QStringLiteral("Channel") : qText(name);
        const QJsonValue n = qPick(o, {"num", "stream_id"});
        if (!n.isUndefined())
            s.num = qText(n);
        s.icon = qHttp(o, {"stream_icon", "movie_image", "cover", "cover_big", "poster"});
        s.poster = qHttp(o, {"movie_image", "cover", "cover_big", "poster", "stream_icon"});
        const QString cid = qText(o.value(QLatin1String("category_id")));
        if (!cid.isEmpty() && cid != QLatin1String("null"))
            s.categoryId = cid;
        else if (o.value(QLatin1String("category_ids")).isArray() && !o.value(QLatin1String("category_ids")).toArray().isEmpty())
            s.categoryId = qText(o.value(QLatin1String("category_ids")).toArray().first());
        s.type = type;
        const QJsonValue epg = o.value(QLatin1String("epg_channel_id"));
        if (!epg.isUndefined() && !epg.isNull())
            s.epgChannelId = qText(epg);
        const QJsonValue r = qPick(o, {"rating", "rating_imdb", "rating_5based"});
        if (!r.isUndefined())
            s.rating = qRating(r);
        for (const char *k : {"year", "releaseDate", "releasedate", "release_date"}) {
            const QJsonValue v = o.value(QLatin1String(k));
            if (v.isUndefined())
                continue;
            const QRegularExpressionMatch m = anyYear.match(qText(v));
            if (m.hasMatch()) {
                s.year = m.captured(0);
                break;
            }
        }
        if (s.year.isEmpty()) {
            const QRegularExpressionMatch m = wordYear.match(s.name);
            if (m.hasMatch())
                s.year = m.captured(0);
        }
        const QJsonValue g = qPick(o, {"genre", "genres"});
        if (g.isArray()) {
            QStringList parts;
            for (const QJsonValue &p : g.toArray()) {
                const QString t = qText(p).trimmed();
                if (!t.isEmpty() && t != QLatin1String("null"))
                    parts << t;
            }
            s.genre = parts.join(QLatin1Char(' '));
        } else if (!g.isUndefined()) {
            const QString t = qText(g).trimmed();
            s.genre = t == QLatin1String("null") ? QString() : t;
        }
        out.append(std::move(s));
    }
    return out;
}

QList<Category> qCategories(const QByteArray &bytes)
{
    QList<Category> out;
    const QJsonArray arr = QJsonDocument::fromJson(bytes).array();
    for (const QJsonValue &e : arr) {
        if (!e.isObject())
            continue;
        const QJsonObject o = e.toObject();
        Category c;
        c.id = qText(qPick(o, {"category_id", "id"}));
        if (c.id.isEmpty())
            continue;
        const QJsonValue n = qPick(o, {"category_name", "name"});
        c.name = n.isUndefined() ? QStringLiteral("Category") : qText(n);
        out.append(c);
    }
    return out;
}

Catalogue loadWithQJson(const GeneratedCatalogue &g)
{
    Catalogue c;
    c.liveCats = qCategories(g.liveCategories);
    c.live = qItems(g.liveStreams, QStringLiteral("live"));
    c.vodCats = qCategories(g.vodCategories);
    c.movies = qItems(g.vodStreams, QStringLiteral("movie"));
    c.seriesCats = qCategories(g.seriesCategories);
    c.series = qItems(g.series, QStringLiteral("series"));
    return c;
}

// ---- measuring ----

size_t heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

size_t residentBytes()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    const int got = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    return got == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

// Page faults so far (the process's minor faults): on a shared machine a
// steadier measure of the memory work of a load than its time.
long minorFaults()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <typename F>
std::vector<double> timeRuns(int runs, F &&load, qsizetype *items, long *medianFaults = nullptr)
{
    std::vector<double> ms;
    std::vector<long> faults;
    for (int i = 0; i < runs; ++i) {
        const long faultsBefore = minorFaults();
        QElapsedTimer t;
        t.start();
        const Catalogue c = load();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        faults.push_back(minorFaults() - faultsBefore);
        *items = c.itemCount();
    }
    std::sort(ms.begin(), ms.end());
    std::sort(faults.begin(), faults.end());
    if (medianFaults)
        *medianFaults = faults[faults.size() / 2];
    return ms;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

double mib(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CatalogueShape shape;
    shape.liveCount = 50000;
    shape.movieCount = 150000;
    shape.seriesCount = 20000;
    shape.liveCategories = 400;
    shape.movieCategories = 300;
    shape.seriesCategories = 120;
    int runs = 5;
    if (argc >= 4) {
        shape.liveCount = std::atoi(argv[1]);
        shape.movieCount = std::atoi(argv[2]);
        shape.seriesCount = std::atoi(argv[3]);
    }
    if (argc >= 5)
        runs = std::max(1, std::atoi(argv[4]));

    const QString startLoad = loadAverage();
    const GeneratedCatalogue g = generateCatalogue(shape);
    std::printf("catalogue: %d live, %d movies, %d series; replies %.1f MiB\n", shape.liveCount, shape.movieCount,
                shape.seriesCount, mib(double(g.totalBytes())));

    // Memory first, on a quiet heap: what the loaded models keep once the
    // parsed documents are gone.
    size_t heapAdded = 0;
    size_t rssAdded = 0;
    {
        const size_t heapBefore = heapInUse();
        const size_t rssBefore = residentBytes();
        const Catalogue kept = loadWithApp(g);
        heapAdded = heapInUse() - heapBefore;
        rssAdded = residentBytes() - rssBefore;
        std::printf("loaded items: %lld\n", static_cast<long long>(kept.itemCount()));
    }

    qsizetype appItems = 0, singleItems = 0, qItemsCount = 0;
    long appFaults = 0, singleFaults = 0, qFaults = 0;
    const std::vector<double> appMs = timeRuns(runs, [&] { return loadWithApp(g); }, &appItems, &appFaults);
    const std::vector<double> singleMs = timeRuns(runs, [&] { return loadWithApp(g, 1); }, &singleItems, &singleFaults);
    const std::vector<double> qMs = timeRuns(runs, [&] { return loadWithQJson(g); }, &qItemsCount, &qFaults);
    // The share of the JSON reader alone (a fresh document per reply, as the
    // app parses each reply when it arrives).
    std::vector<double> parseMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        for (const QByteArray *reply : {&g.liveCategories, &g.liveStreams, &g.vodCategories, &g.vodStreams,
                                        &g.seriesCategories, &g.series}) {
            const JsonDoc doc = JsonDoc::parse(*reply);
            if (!doc.ok())
                std::printf("reply does not parse\n");
        }
        parseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(parseMs.begin(), parseMs.end());

    const double appMedian = appMs[appMs.size() / 2];
    const double qMedian = qMs[qMs.size() / 2];
    std::printf("app (simdjson) path:  median %.1f ms, best %.1f ms over %d runs (%lld items)\n", appMedian, appMs.front(),
                runs, static_cast<long long>(appItems));
    std::printf("app path, one thread: median %.1f ms, best %.1f ms over %d runs (%lld items)\n",
                singleMs[singleMs.size() / 2], singleMs.front(), runs, static_cast<long long>(singleItems));
    std::printf("  of which the JSON reader alone: median %.1f ms\n", parseMs[parseMs.size() / 2]);
    std::printf("QJsonDocument path:   median %.1f ms, best %.1f ms over %d runs (%lld items)\n", qMedian, qMs.front(),
                runs, static_cast<long long>(qItemsCount));
    std::printf("speed-up: %.1fx (one thread: %.1fx; target >= 5x); whole catalogue under 500 ms: %s\n",
                qMedian / appMedian, qMedian / singleMs[singleMs.size() / 2], appMedian < 500 ? "yes" : "no");
    std::printf("page faults per load (median): app %ld, one thread %ld, QJsonDocument %ld\n", appFaults, singleFaults,
                qFaults);
    std::printf("threads available: %d; load average at start: %s, at end: %s\n", QThread::idealThreadCount(),
                startLoad.toLatin1().constData(), loadAverage().toLatin1().constData());
    std::printf("memory held by the loaded catalogue: heap %.1f MiB, resident %.1f MiB; replies %.1f MiB; "
                "heap/replies %.2f (target < 2.5)\n",
                mib(double(heapAdded)), mib(double(rssAdded)), mib(double(g.totalBytes())),
                double(heapAdded) / double(g.totalBytes()));
    return 0;
}
