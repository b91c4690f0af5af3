// Search over a large generated catalogue: the index build (haystacks made
// and normalised into the compact buffers, as the search worker does it) and
// the time of each of 200 queries typed as users type them (prefixes growing
// letter by letter, accented and Arabic words, several tokens, queries with no
// hit that scan every list). Every query counts all its matches and ranks
// the listed ones; its positions and counts are checked against the plain
// text matcher over the same haystacks and titles. Also the work left on the GUI
// thread per query (positions to items and the hit models' rows), and each
// query end to end as the search pane runs it: from the call on the GUI
// thread through the hand-off to the worker and back to the hit models
// filled on the GUI thread, each time measured against an empty job sent
// the same way (the hand-off's own floor).
//
// Usage: search [live movies series] [runs]

#include "catalogue_generator.h"
#include "core/catalogue_models.h"
#include "core/json.h"
#include "screens/search/search_index.h"
#include "screens/search/search_results_state.h"
#include "services/catalogue_loader.h"
#include "services/provider_parse.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Catalogue {
    QList<Category> liveCats, vodCats, seriesCats;
    StreamItemList live, movies, series;
};

Catalogue parse(const GeneratedCatalogue &g)
{
    Catalogue c;
    JsonParser parser;
    const QByteArray *replies[] = {&g.liveCategories, &g.liveStreams, &g.vodCategories,
                                   &g.vodStreams, &g.seriesCategories, &g.series};
    for (int step = 0; step < kCatalogueStepCount; ++step) {
        CataloguePart part = parseCataloguePart(CatalogueStep(step), *replies[step], parser);
        switch (CatalogueStep(step)) {
        case CatalogueStep::liveCategories: c.liveCats = part.categories; break;
        case CatalogueStep::liveItems: c.live = part.items; break;
        case CatalogueStep::vodCategories: c.vodCats = part.categories; break;
        case CatalogueStep::vodItems: c.movies = part.items; break;
        case CatalogueStep::seriesCategories: c.seriesCats = part.categories; break;
        case CatalogueStep::seriesItems: c.series = part.items; break;
        }
    }
    return c;
}

// Gives every fifth title an accented, Arabic, Cyrillic, Greek, Japanese or
// full-width word, as mixed provider lists have them.
StreamItemList withMixedScripts(const StreamItemList &list)
{
    static const char *const words[] = {"Crème", "Brûlée", "Straße", "Ærø", "Łódź", "Télé", "Çocuk", "Niño",
                                        "مُسَلْسَل", "أفلام", "الجزيرة", "مــباشر", "İstanbul", "Noël", "São", "Ñandú",
                                        "Москва", "東京", "ＢＢＣ", "Αθήνα"};
    QList<StreamItem> items = list.toList();
    for (qsizetype i = 0; i < items.size(); i += 5)
        items[i].name += QStringLiteral(" ") + QString::fromUtf8(words[(i / 5) % std::size(words)]);
    return StreamItemList(items);
}

// 200 queries as typed: each word's prefixes, then whole phrases.
QStringList userQueries()
{
    const char *const typed[] = {
        "news", "москва", "東京", "bbc", "sport", "crème", "creme brulee", "stras", "aero", "tele", "cinema 4k", "uk news", "fhd",
        "silent river", "midnight", "golden empire", "hd 2019", "المباشر", "مسلسل", "أفلام", "الجزيرة",
        "istanbul", "noel", "kids", "documentary", "fr tele", "de sport hd", "family drama", "iron code",
        "zzqx", "xylophone quartz", "qqqqqq", "nothing here at all", "lost", "lost kingdom", "music 12",
        "premier arena", "dark", "velvet storm", "1999", "2021 drama", "ar", "tr"};
    QStringList out;
    for (const char *t : typed) {
        const QString text = QString::fromUtf8(t);
        for (qsizetype n = 1; n <= text.size() && out.size() < 200; ++n) {
            if (text.at(n - 1) == u' ')
                continue;
            out << text.left(n);
        }
        if (out.size() >= 200)
            break;
    }
    // Fill up with the no-hit queries that scan everything.
    for (int i = 0; out.size() < 200; ++i)
        out << QStringLiteral("zq%1x").arg(i);
    return out;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

void report(const char *what, const std::vector<double> &ms)
{
    std::printf("%-34s median %7.2f ms  p95 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CatalogueShape shape;
    shape.liveCount = argc > 3 ? atoi(argv[1]) : 45000;
    shape.movieCount = argc > 3 ? atoi(argv[2]) : 150000;
    shape.seriesCount = argc > 3 ? atoi(argv[3]) : 20000;
    const int runs = argc > 4 ? atoi(argv[4]) : 5;
    shape.liveCategories = 120;
    shape.movieCategories = 80;
    shape.seriesCategories = 40;

    Catalogue c = parse(generateCatalogue(shape));
    c.live = withMixedScripts(c.live);
    c.movies = withMixedScripts(c.movies);
    c.series = withMixedScripts(c.series);
    const qsizetype total = c.live.size() + c.movies.size() + c.series.size();
    const int threads = searchBuildThreads();
    std::printf("catalogue: %lld live, %lld movies, %lld series (%lld items); %d threads\n", qint64(c.live.size()),
                qint64(c.movies.size()), qint64(c.series.size()), qint64(total), threads);

    // ---- the index ----
    auto build = [&](int t) {
        SearchHaystackBuffers b;
        b.live = buildHaystackBuffer(c.live, c.liveCats, t);
        b.movies = buildHaystackBuffer(c.movies, c.vodCats, t);
        b.series = buildHaystackBuffer(c.series, c.seriesCats, t);
        return b;
    };
    std::vector<double> buildMs, buildOneMs;
    SearchHaystackBuffers buffers;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        buffers = build(threads);
        buildMs.push_back(double(t.nsecsElapsed()) / 1e6);
        t.start();
        const SearchHaystackBuffers single = build(1);
        buildOneMs.push_back(double(t.nsecsElapsed()) / 1e6);
        if (single.movies.text != buffers.movies.text) {
            std::printf("FAIL: the index differs between one and %d threads\n", threads);
            return 1;
        }
    }
    std::printf("index buffers: %.1f MB of normalised text\n",
                double(buffers.live.text.size() + buffers.movies.text.size() + buffers.series.text.size()) / 1e6);
    report("index build (app's threads)", buildMs);
    report("index build (one thread)", buildOneMs);

    // ---- the queries ----
    const QStringList queries = userQueries();
    const QStringList refLive = normalizeHaystacks({searchHaystack(c.live, c.liveCats), {}, {}}).live;
    const QStringList refMovies = normalizeHaystacks({searchHaystack(c.movies, c.vodCats), {}, {}}).live;
    const QStringList refSeries = normalizeHaystacks({searchHaystack(c.series, c.seriesCats), {}, {}}).live;
    const SearchHaystacks titles =
        normalizeHaystacks({searchTitles(c.live), searchTitles(c.movies), searchTitles(c.series)});
    SearchIndex index{c.live, c.movies, c.series, std::make_shared<SearchHaystackBuffers>(buffers)};
    StreamItemListModel liveModel(CatalogueKind::live), movieModel(CatalogueKind::movie),
        seriesModel(CatalogueKind::series);
    liveModel.setItems(c.live);
    movieModel.setItems(c.movies);
    seriesModel.setItems(c.series);
    StreamItemFilterModel liveHits, movieHits, seriesHits;
    liveHits.setSource(&liveModel);
    movieHits.setSource(&movieModel);
    seriesHits.setSource(&seriesModel);

    std::vector<double> queryMs, noHitMs, guiMs, refMs;
    int mismatches = 0, withHits = 0;
    for (int r = 0; r < runs; ++r) {
        for (const QString &q : queries) {
            QElapsedTimer t;
            t.start();
            const SearchWorkerMessage message = index.workerMessage(q);
            const SearchPositions positions = searchWorker(message.q, *message.haystacks);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            queryMs.push_back(ms);
            const bool none = positions.live.total == 0 && positions.movies.total == 0 && positions.series.total == 0;
            if (none)
                noHitMs.push_back(ms);

            t.start();
            const SearchHits hits = hitsFromIndices(index, positions);
            for (auto [model, matches] : {std::pair{&liveHits, &positions.live}, std::pair{&movieHits, &positions.movies},
                                          std::pair{&seriesHits, &positions.series}})
                model->setRows(std::vector<int>(matches->positions.begin(), matches->positions.end()));
            guiMs.push_back(double(t.nsecsElapsed()) / 1e6);

            if (r == 0) {
                withHits += hits.total() > 0 ? 1 : 0;
                t.start();
                const QString nq = normalizeSearchText(q);
                const SearchPositions ref{matchScope(refLive, titles.live, nq), matchScope(refMovies, titles.movies, nq),
                                         matchScope(refSeries, titles.series, nq)};
                refMs.push_back(double(t.nsecsElapsed()) / 1e6);
                if (!(ref == positions)) {
                    ++mismatches;
                    std::printf("MISMATCH for \"%s\"\n", qPrintable(q));
                }
            }
        }
    }
    std::printf("%lld queries x %d runs; %d with hits, %lld runs without a hit\n", qint64(queries.size()), runs,
                withHits, qint64(noHitMs.size()));
    report("query (worker)", queryMs);
    report("query without a hit (worker)", noHitMs);
    report("GUI thread per query", guiMs);
    report("plain text matcher (reference)", refMs);

    // ---- end to end, as the search pane runs a query ----
    SearchResultsState state;
    SearchCatalogue catalogue{c.live, c.movies, c.series, c.liveCats, c.vodCats, c.seriesCats};
    QCoro::waitFor(state.buildSearchIndex(catalogue));
    SearchJobRunner runner = defaultSearchJobRunner();
    std::vector<double> endToEndMs, handOffMs;
    int endToEndMismatches = 0;
    for (int r = 0; r < runs; ++r) {
        for (const QString &q : queries) {
            QElapsedTimer t;
            t.start();
            QCoro::waitFor(state.runSearch(q));
            endToEndMs.push_back(double(t.nsecsElapsed()) / 1e6);
            if (r == 0) {
                const SearchWorkerMessage message = index.workerMessage(q);
                if (state.totalCount() != hitsFromIndices(index, searchWorker(message.q, *message.haystacks)).total())
                    ++endToEndMismatches;
            }
            // The floor: an empty job sent to the worker and awaited the same way.
            t.start();
            QCoro::waitFor(runner([] {}, true));
            handOffMs.push_back(double(t.nsecsElapsed()) / 1e6);
        }
    }
    report("query end to end (GUI->worker->GUI)", endToEndMs);
    report("  floor: empty job there and back", handOffMs);

    const double p95 = percentile(queryMs, 0.95), p99 = percentile(queryMs, 0.99);
    const double guiMax = *std::max_element(guiMs.begin(), guiMs.end());
    const double buildMedian = percentile(buildMs, 0.5);
    const double e2e95 = percentile(endToEndMs, 0.95), e2e99 = percentile(endToEndMs, 0.99);
    std::printf("targets: build < 300 ms: %s; p95 < 20 ms: %s (end to end %s); p99 < 40 ms: %s (end to end %s); "
                "GUI < 8 ms: %s; equal to the plain matcher: %s; the pane's hits equal the worker's: %s\n",
                buildMedian < 300 ? "met" : "MISSED", p95 < 20 ? "met" : "MISSED", e2e95 < 20 ? "met" : "MISSED",
                p99 < 40 ? "met" : "MISSED", e2e99 < 40 ? "met" : "MISSED", guiMax < 8 ? "met" : "MISSED",
                mismatches == 0 ? "yes" : "NO", endToEndMismatches == 0 ? "yes" : "NO");
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    if (loadavg.open(QIODevice::ReadOnly))
        std::printf("load average: %s\n", loadavg.readAll().trimmed().constData());
    return mismatches == 0 && endToEndMismatches == 0 ? 0 : 1;
}
