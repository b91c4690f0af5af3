// Catalogue load: the six provider replies of a large generated catalogue
// parsed into the app's catalogue store by the app's own code (the loader's
// worker step, one JSON reader kept across the replies), against the same
// bytes parsed with QJsonDocument into plain item lists, in the same run.
// Prints the cold first load (each in a fresh process, as a user meets it)
// beside the warm median, the memory the loaded catalogue holds, and checks
// them against the targets.
//
// Usage: catalogue_load [live movies series] [runs]

#include "catalogue_generator.h"
#include "core/catalogue_store.h"
#include "core/json.h"
#include "services/catalogue_loader.h"
#include "services/provider_parse.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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
    StreamItemList live, movies, series;
    qsizetype itemCount() const { return live.size() + movies.size() + series.size(); }
};

struct PlainCatalogue {
    QList<Category> liveCats, vodCats, seriesCats;
    QList<StreamItem> live, movies, series;
    qsizetype itemCount() const { return live.size() + movies.size() + series.size(); }
};

// ---- the app's path ----

// What the loader's worker does with each reply, in the order they arrive,
// with the one reader it keeps; then the lists go into the store (category
// index and model) as the controller stores them.
Catalogue loadWithApp(const GeneratedCatalogue &g, JsonParser &parser, CatalogueStore *store = nullptr)
{
    Catalogue c;
    const QByteArray *replies[] = {&g.liveCategories, &g.liveStreams, &g.vodCategories,
                                   &g.vodStreams, &g.seriesCategories, &g.series};
    std::optional<CategoryIndex> indexes[kCatalogueStepCount];
    for (int step = 0; step < kCatalogueStepCount; ++step) {
        CataloguePart part = parseCataloguePart(CatalogueStep(step), *replies[step], parser);
        indexes[step] = std::move(part.index);
        switch (CatalogueStep(step)) {
        case CatalogueStep::liveCategories: c.liveCats = part.categories; break;
        case CatalogueStep::liveItems: c.live = part.items; break;
        case CatalogueStep::vodCategories: c.vodCats = part.categories; break;
        case CatalogueStep::vodItems: c.movies = part.items; break;
        case CatalogueStep::seriesCategories: c.seriesCats = part.categories; break;
        case CatalogueStep::seriesItems: c.series = part.items; break;
        }
    }
    if (store) {
        store->setItems(CatalogueKind::live, c.live, *indexes[1]);
        store->setItems(CatalogueKind::movie, c.movies, *indexes[3]);
        store->setItems(CatalogueKind::series, c.series, *indexes[5]);
    }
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

PlainCatalogue loadWithQJson(const GeneratedCatalogue &g)
{
    PlainCatalogue c;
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
        const auto c = load();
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

// One load in this fresh process: the catalogue is generated first (not
// timed), then the replies are loaded once. Prints the time alone.
int coldLoad(const CatalogueShape &shape)
{
    const GeneratedCatalogue g = generateCatalogue(shape);
    QElapsedTimer t;
    t.start();
    JsonParser parser;
    CatalogueStore store;
    const Catalogue c = loadWithApp(g, parser, &store);
    std::printf("%.3f %lld\n", double(t.nsecsElapsed()) / 1e6, static_cast<long long>(c.itemCount()));
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    QStringList args = app.arguments().mid(1);
    const bool cold = args.removeAll(QStringLiteral("--cold")) > 0;
    if (args.size() >= 3) {
        shape.liveCount = args[0].toInt();
        shape.movieCount = args[1].toInt();
        shape.seriesCount = args[2].toInt();
    }
    if (args.size() >= 4)
        runs = std::max(1, args[3].toInt());
    if (cold)
        return coldLoad(shape);

    const QString startLoad = loadAverage();

    // Cold first loads, each in a fresh process of this program.
    std::vector<double> coldMs;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QStringList childArgs = {QStringLiteral("--cold"), QString::number(shape.liveCount),
                                 QString::number(shape.movieCount), QString::number(shape.seriesCount)};
        child.start(QCoreApplication::applicationFilePath(), childArgs);
        if (!child.waitForFinished(120000) || child.exitCode() != 0) {
            std::printf("cold load process failed\n");
            return 1;
        }
        coldMs.push_back(QString::fromLatin1(child.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).toDouble());
    }

    const GeneratedCatalogue g = generateCatalogue(shape);
    std::printf("catalogue: %d live, %d movies, %d series; replies %.1f MiB\n", shape.liveCount, shape.movieCount,
                shape.seriesCount, mib(double(g.totalBytes())));

    // Memory first, on a quiet heap: what the loaded catalogue keeps (its
    // lists, category indexes and models) once the reader is gone.
    size_t heapAdded = 0;
    size_t rssAdded = 0;
    size_t storeBytes = 0;
    {
        const size_t heapBefore = heapInUse();
        const size_t rssBefore = residentBytes();
        auto store = std::make_unique<CatalogueStore>();
        {
            JsonParser parser;
            loadWithApp(g, parser, store.get());
        }
        heapAdded = heapInUse() - heapBefore;
        rssAdded = residentBytes() - rssBefore;
        storeBytes = store->bytesHeld();
        std::printf("loaded items: %lld\n", static_cast<long long>(store->items(CatalogueKind::live).size()
                                                                  + store->items(CatalogueKind::movie).size()
                                                                  + store->items(CatalogueKind::series).size()));
    }

    qsizetype appItems = 0, qItemsCount = 0;
    long appFaults = 0, qFaults = 0;
    JsonParser warmParser;
    const std::vector<double> appMs = timeRuns(runs, [&] {
        CatalogueStore store;
        return loadWithApp(g, warmParser, &store);
    }, &appItems, &appFaults);
    const std::vector<double> qMs = timeRuns(std::max(1, runs / 2), [&] { return loadWithQJson(g); }, &qItemsCount, &qFaults);
    // The share of the JSON reader alone (the one reader, reused).
    std::vector<double> parseMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        for (const QByteArray *reply : {&g.liveCategories, &g.liveStreams, &g.vodCategories, &g.vodStreams,
                                        &g.seriesCategories, &g.series}) {
            if (warmParser.parse(std::string_view(reply->constData(), size_t(reply->size()))).isMissing())
                std::printf("reply does not parse\n");
        }
        parseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double coldMedian = median(coldMs);
    const double appMedian = median(appMs);
    const double qMedian = median(qMs);
    const double ratio = double(heapAdded) / double(g.totalBytes());
    std::printf("cold first load (fresh process each): median %.1f ms, best %.1f ms, worst %.1f ms over %d processes\n",
                coldMedian, *std::min_element(coldMs.begin(), coldMs.end()),
                *std::max_element(coldMs.begin(), coldMs.end()), runs);
    std::printf("warm load (same process):             median %.1f ms, best %.1f ms over %d runs (%lld items)\n",
                appMedian, appMs.front(), runs, static_cast<long long>(appItems));
    std::printf("  of which the JSON reader alone: median %.1f ms\n", median(parseMs));
    std::printf("QJsonDocument path:   median %.1f ms, best %.1f ms over %d runs (%lld items); speed-up %.1fx\n",
                qMedian, qMs.front(), int(qMs.size()), static_cast<long long>(qItemsCount), qMedian / appMedian);
    std::printf("page faults per warm load (median): app %ld, QJsonDocument %ld\n", appFaults, qFaults);
    std::printf("threads available: %d; load average at start: %s, at end: %s\n", QThread::idealThreadCount(),
                startLoad.toLatin1().constData(), loadAverage().toLatin1().constData());
    std::printf("memory held by the loaded catalogue: heap %.1f MiB (lists %.1f MiB), resident %.1f MiB; "
                "replies %.1f MiB; heap/replies %.2f\n",
                mib(double(heapAdded)), mib(double(storeBytes)), mib(double(rssAdded)), mib(double(g.totalBytes())), ratio);
    const bool coldOk = coldMedian < 300;
    const bool warmOk = appMedian < 200;
    const bool memoryOk = ratio <= 1.0;
    std::printf("targets: cold < 300 ms: %s; warm < 200 ms: %s; memory <= 1.0x replies: %s\n", coldOk ? "yes" : "NO",
                warmOk ? "yes" : "NO", memoryOk ? "yes" : "NO");
    return 0;
}
