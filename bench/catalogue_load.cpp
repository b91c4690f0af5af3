// Catalogue load: the six provider replies of a large generated catalogue
// parsed into the app's catalogue store by the app's own code (the loader's
// worker step with a fresh JSON reader per load, as the app frees its reader
// after each load), against the same bytes parsed with QJsonDocument into
// plain item lists, in the same run. Both sides use the same year and genre
// rules (the app's own scanners, no regular expressions), get the same number
// of runs and take turns (which side goes first alternates run by run).
//
// The headline is the cold first load, each in a fresh process, as a user
// meets it; the warm figures follow, the app's with its worker threads and
// with one thread (the QJsonDocument side has one), then the memory the
// loaded catalogue holds.
//
// With --growth, only the cold load of the app's code, at the given size
// and at three times it, in fresh processes that take turns (the same number
// at each size), so that both sizes meet the same machine load: it prints both
// medians and their ratio, which a load that grows linearly keeps near 3.
//
// Usage: catalogue_load [--before OTHER_BUILD/bench/catalogue_load] [live movies series] [runs]
//        catalogue_load --growth [live movies series] [runs]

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
// with the one reader it keeps for a load; then the lists go into the store
// (category index and model) as the controller stores them. `threads` as for
// readStreamItems (0: the app's own choice, one per core).
CataloguePart parseStep(CatalogueStep step, const QByteArray &utf8, JsonParser &parser, int threads)
{
    if (threads == 0)
        return parseCataloguePart(step, utf8, parser);
    CataloguePart part;
    part.step = step;
    if (isCategoryStep(step)) {
        part.categories = parseCategories(parser.parse(utf8));
        return part;
    }
    part.items = readStreamItems(utf8, catalogueItemType(step), parser, threads);
    const CatalogueKind kind = step == CatalogueStep::vodItems ? CatalogueKind::movie
        : step == CatalogueStep::seriesItems                   ? CatalogueKind::series
                                                               : CatalogueKind::live;
    part.index = CategoryIndex::build(part.items, kind);
    return part;
}

Catalogue loadWithApp(const GeneratedCatalogue &g, JsonParser &parser, CatalogueStore *store = nullptr, int threads = 0)
{
    Catalogue c;
    const QByteArray *replies[] = {&g.liveCategories, &g.liveStreams, &g.vodCategories,
                                   &g.vodStreams, &g.seriesCategories, &g.series};
    std::optional<CategoryIndex> indexes[kCatalogueStepCount];
    for (int step = 0; step < kCatalogueStepCount; ++step) {
        CataloguePart part = parseStep(CatalogueStep(step), *replies[step], parser, threads);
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
    // As the loader does after the last reply: the reader's buffers go back.
    parser.release();
    if (store) {
        store->setItems(CatalogueKind::live, c.live, *indexes[1]);
        store->setItems(CatalogueKind::movie, c.movies, *indexes[3]);
        store->setItems(CatalogueKind::series, c.series, *indexes[5]);
    }
    return c;
}

// One load as the app runs it: a reader of its own, freed at the end.
Catalogue loadFresh(const GeneratedCatalogue &g, int threads)
{
    JsonParser parser;
    CatalogueStore store;
    return loadWithApp(g, parser, &store, threads);
}

// The replies as the HTTP client hands them over: each with the spare bytes
// after it that let the JSON reader read it where it lies.
GeneratedCatalogue asReceived(GeneratedCatalogue g)
{
    for (QByteArray *reply : {&g.liveCategories, &g.liveStreams, &g.vodCategories, &g.vodStreams,
                              &g.seriesCategories, &g.series}) {
        QByteArray body;
        body.reserve(reply->size() + qsizetype(kJsonReadPadding));
        body.append(*reply);
        *reply = std::move(body);
    }
    return g;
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
        // The app's own year scanners, so both sides do the same work.
        for (const char *k : {"year", "releaseDate", "releasedate", "release_date"}) {
            const QJsonValue v = o.value(QLatin1String(k));
            if (v.isUndefined())
                continue;
            const QString text = qText(v);
            s.year = findYearAnywhere(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                                          size_t(text.size())));
            if (!s.year.isEmpty())
                break;
        }
        if (s.year.isEmpty())
            s.year = findYearWord(
                std::u16string_view(reinterpret_cast<const char16_t *>(s.name.utf16()), size_t(s.name.size())));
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

double cpuMs(const timeval &tv)
{
    return double(tv.tv_sec) * 1e3 + double(tv.tv_usec) / 1e3;
}

struct ColdFigures {
    double ms = 0, userMs = 0, systemMs = 0, residentGrowth = 0;
    long faults = 0;
};

// One load in this fresh process: the catalogue is generated first (not
// timed), then the replies are loaded once by the app's code (its reader freed
// at the end, the store kept, as in the app) or by QJsonDocument. Prints the
// wall time, the user and kernel CPU time of the load, its page faults and
// the resident bytes it added.
int coldLoad(const CatalogueShape &shape, bool app)
{
    const GeneratedCatalogue g = asReceived(generateCatalogue(shape));
    malloc_trim(0);
    const size_t rssBefore = residentBytes();
    struct rusage before {}, after {};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer t;
    t.start();
    qsizetype items = 0;
    CatalogueStore store;
    PlainCatalogue plain;
    if (app) {
        JsonParser parser;
        items = loadWithApp(g, parser, &store).itemCount();
    } else {
        plain = loadWithQJson(g);
        items = plain.itemCount();
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    getrusage(RUSAGE_SELF, &after);
    const double growth = double(residentBytes()) - double(rssBefore);
    std::printf("%.3f %lld %.3f %.3f %ld %.0f\n", ms, static_cast<long long>(items),
                cpuMs(after.ru_utime) - cpuMs(before.ru_utime), cpuMs(after.ru_stime) - cpuMs(before.ru_stime),
                after.ru_minflt - before.ru_minflt, growth);
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Runs {
    std::vector<double> ms, userMs, systemMs, growth;
    std::vector<long> faults;
};

void printRuns(const char *name, const Runs &r, double replyBytes)
{
    std::printf("%-38s median %7.1f ms  best %7.1f  worst %7.1f", name, median(r.ms),
                *std::min_element(r.ms.begin(), r.ms.end()), *std::max_element(r.ms.begin(), r.ms.end()));
    if (!r.userMs.empty())
        std::printf("  (user %6.1f ms, kernel %6.1f ms, %ld faults", median(r.userMs), median(r.systemMs),
                    r.faults[r.faults.size() / 2]);
    if (!r.growth.empty())
        std::printf(", resident +%.1f MiB = %.2fx replies)", mib(median(r.growth)), median(r.growth) / replyBytes);
    std::printf("\n");
}

// One cold load in a fresh process of `program` (this one, or the same
// benchmark of an earlier build, which may print the time and the count only).
bool runChild(const QString &program, const CatalogueShape &shape, bool app, Runs &into)
{
    QProcess child;
    const QStringList childArgs = {app ? QStringLiteral("--cold") : QStringLiteral("--cold-qjson"),
                                   QString::number(shape.liveCount), QString::number(shape.movieCount),
                                   QString::number(shape.seriesCount)};
    child.start(program, childArgs);
    const bool finished = child.waitForFinished(600000);
    const QByteArray out = child.readAllStandardOutput();
    const QStringList f = QString::fromLatin1(out).simplified().split(QLatin1Char(' '));
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || f.size() < 2) {
        std::printf("%s %s: %s (exit %d) %s %s\n", qPrintable(program), qPrintable(childArgs.join(QLatin1Char(' '))),
                    finished ? "ended" : "did not finish", child.exitCode(), out.constData(),
                    child.readAllStandardError().constData());
        return false;
    }
    into.ms.push_back(f[0].toDouble());
    if (f.size() >= 6) {
        into.userMs.push_back(f[2].toDouble());
        into.systemMs.push_back(f[3].toDouble());
        into.faults.push_back(f[4].toLong());
        into.growth.push_back(f[5].toDouble());
        std::sort(into.faults.begin(), into.faults.end());
    }
    return true;
}

// The cold load at `shape` and at three times its items, alternated.
int growthRuns(const CatalogueShape &shape, int runs)
{
    CatalogueShape large = shape;
    large.liveCount *= 3;
    large.movieCount *= 3;
    large.seriesCount *= 3;
    const QString startLoad = loadAverage();
    std::printf("cold load growth: %d+%d+%d items against %d+%d+%d; %d fresh processes a size, alternated\n",
                shape.liveCount, shape.movieCount, shape.seriesCount, large.liveCount, large.movieCount,
                large.seriesCount, runs);
    const QString self = QCoreApplication::applicationFilePath();
    Runs small, big;
    for (int i = 0; i < runs; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool isLarge = (i + k) % 2 == 1;
            if (!runChild(self, isLarge ? large : shape, true, isLarge ? big : small)) {
                std::printf("cold load process failed\n");
                return 1;
            }
        }
    }
    const double smallBytes = double(asReceived(generateCatalogue(shape)).totalBytes());
    const double largeBytes = double(asReceived(generateCatalogue(large)).totalBytes());
    printRuns("  app, 1x items", small, smallBytes);
    printRuns("  app, 3x items", big, largeBytes);
    const double ratio = median(big.ms) / median(small.ms);
    std::printf("  growth: %.2fx the time for %.2fx the reply bytes (target <= 3.3x)\n", ratio,
                largeBytes / smallBytes);
    std::printf("  user CPU %.2fx, kernel CPU %.2fx, faults %.2fx\n", median(big.userMs) / median(small.userMs),
                median(big.systemMs) / median(small.systemMs),
                double(big.faults[big.faults.size() / 2]) / double(small.faults[small.faults.size() / 2]));
    std::printf("load average at start: %s, at end: %s\n", startLoad.toLatin1().constData(),
                loadAverage().toLatin1().constData());
    std::printf("target: 3x items <= 3.3x the time: %s\n", ratio <= 3.3 ? "yes" : "NO");
    return 0;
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
    const bool coldApp = args.removeAll(QStringLiteral("--cold")) > 0;
    const bool coldQJson = args.removeAll(QStringLiteral("--cold-qjson")) > 0;
    const bool growth = args.removeAll(QStringLiteral("--growth")) > 0;
    QString before;
    const int beforeAt = args.indexOf(QStringLiteral("--before"));
    if (beforeAt >= 0 && beforeAt + 1 < args.size()) {
        before = args[beforeAt + 1];
        args.remove(beforeAt, 2);
    }
    if (args.size() >= 3) {
        shape.liveCount = args[0].toInt();
        shape.movieCount = args[1].toInt();
        shape.seriesCount = args[2].toInt();
    }
    if (args.size() >= 4)
        runs = std::max(1, args[3].toInt());
    if (coldApp || coldQJson)
        return coldLoad(shape, coldApp);
    if (growth)
        return growthRuns(shape, runs);

    const QString startLoad = loadAverage();
    const GeneratedCatalogue g = asReceived(generateCatalogue(shape));
    const double replyBytes = double(g.totalBytes());
    std::printf("catalogue: %d live, %d movies, %d series; replies %.1f MiB; %d runs a side, alternated; "
                "%d threads available\n",
                shape.liveCount, shape.movieCount, shape.seriesCount, mib(replyBytes), runs,
                QThread::idealThreadCount());

    // Cold first loads, each in a fresh process of this program, the two
    // sides taking turns.
    // With --before, the cold load of an earlier build of this benchmark
    // takes its turn too.
    Runs coldApps, coldQJsons, coldBefore;
    const QString self = QCoreApplication::applicationFilePath();
    for (int i = 0; i < runs; ++i) {
        const int first = i % 3;
        for (int k = 0; k < 3; ++k) {
            const int side = (first + k) % 3;
            if (side == 2 && before.isEmpty())
                continue;
            const bool ok = side == 0 ? runChild(self, shape, true, coldApps)
                : side == 1           ? runChild(self, shape, false, coldQJsons)
                                      : runChild(before, shape, true, coldBefore);
            if (!ok) {
                std::printf("cold load process failed\n");
                return 1;
            }
        }
    }

    // Memory first, on a quiet heap: what the loaded catalogue keeps (its
    // lists, category indexes and models) once the reader is gone.
    size_t heapAdded = 0;
    size_t storeBytes = 0;
    {
        const size_t heapBefore = heapInUse();
        auto store = std::make_unique<CatalogueStore>();
        {
            JsonParser parser;
            loadWithApp(g, parser, store.get());
        }
        heapAdded = heapInUse() - heapBefore;
        storeBytes = store->bytesHeld();
    }

    // Warm loads in this process: the app with its worker threads and with
    // one, QJsonDocument with one; each load from scratch (a fresh reader, as
    // the app frees its reader after a load); the order turns each run.
    Runs warmApp, warmAppOne, warmQJson;
    qsizetype appItems = 0, appOneItems = 0, qItemsCount = 0;
    auto timed = [](Runs &into, qsizetype &items, auto &&load) {
        const long faultsBefore = minorFaults();
        struct rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        QElapsedTimer t;
        t.start();
        items = load().itemCount();
        into.ms.push_back(double(t.nsecsElapsed()) / 1e6);
        getrusage(RUSAGE_SELF, &after);
        into.userMs.push_back(cpuMs(after.ru_utime) - cpuMs(before.ru_utime));
        into.systemMs.push_back(cpuMs(after.ru_stime) - cpuMs(before.ru_stime));
        into.faults.push_back(minorFaults() - faultsBefore);
        std::sort(into.faults.begin(), into.faults.end());
    };
    for (int i = 0; i < runs; ++i) {
        const int order = i % 3;
        for (int k = 0; k < 3; ++k) {
            switch ((order + k) % 3) {
            case 0: timed(warmApp, appItems, [&] { return loadFresh(g, 0); }); break;
            case 1: timed(warmAppOne, appOneItems, [&] { return loadFresh(g, 1); }); break;
            case 2: timed(warmQJson, qItemsCount, [&] { return loadWithQJson(g); }); break;
            }
        }
    }
    // For reference: the JSON reader alone, each reply read as one document
    // (a fresh reader each time, one thread).
    std::vector<double> parseMs;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        JsonParser parser;
        for (const QByteArray *reply : {&g.liveCategories, &g.liveStreams, &g.vodCategories, &g.vodStreams,
                                        &g.seriesCategories, &g.series}) {
            if (parser.parse(*reply).isMissing())
                std::printf("reply does not parse\n");
        }
        parseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    if (appItems != qItemsCount || appOneItems != qItemsCount)
        std::printf("ITEM COUNTS DIFFER: app %lld, app one thread %lld, QJsonDocument %lld\n",
                    static_cast<long long>(appItems), static_cast<long long>(appOneItems),
                    static_cast<long long>(qItemsCount));
    std::printf("items: %lld\n", static_cast<long long>(appItems));
    std::printf("cold first load, a fresh process each (headline):\n");
    printRuns("  app (worker threads)", coldApps, replyBytes);
    printRuns("  QJsonDocument (one thread)", coldQJsons, replyBytes);
    if (!coldBefore.ms.empty())
        printRuns(qPrintable(QStringLiteral("  app, earlier build (--before)")), coldBefore, replyBytes);
    const double coldRatio = median(coldQJsons.ms) / median(coldApps.ms);
    std::printf("  speed-up cold: %.1fx (target >= 10x)\n", coldRatio);
    std::printf("warm load, same process, a fresh reader each load:\n");
    printRuns("  app (worker threads)", warmApp, replyBytes);
    printRuns("  app (one thread)", warmAppOne, replyBytes);
    printRuns("  QJsonDocument (one thread)", warmQJson, replyBytes);
    std::printf("  the JSON reader alone, each reply as one document: median %.1f ms\n", median(parseMs));
    std::printf("  speed-up warm: %.1fx with the worker threads, %.1fx on one thread each\n",
                median(warmQJson.ms) / median(warmApp.ms), median(warmQJson.ms) / median(warmAppOne.ms));
    std::printf("load average at start: %s, at end: %s\n", startLoad.toLatin1().constData(),
                loadAverage().toLatin1().constData());
    const double ratio = double(heapAdded) / replyBytes;
    const double residentRatio = median(coldApps.growth) / replyBytes;
    std::printf("memory held by the loaded catalogue: heap %.1f MiB (lists %.1f MiB); replies %.1f MiB; "
                "heap/replies %.2f; resident growth of a cold load %.2fx replies\n",
                mib(double(heapAdded)), mib(double(storeBytes)), mib(replyBytes), ratio, residentRatio);
    const bool coldOk = median(coldApps.ms) < 300;
    const bool speedOk = coldRatio >= 10;
    const bool memoryOk = ratio <= 1.0 && residentRatio <= 1.0;
    std::printf("targets: cold < 300 ms: %s; cold speed-up >= 10x: %s; memory <= 1.0x replies: %s\n",
                coldOk ? "yes" : "NO", speedOk ? "yes" : "NO", memoryOk ? "yes" : "NO");
    return 0;
}
