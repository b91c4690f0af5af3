// The search index, the matcher and the results pane's query pipeline.

#include "screens/search/search_results_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

StreamItem item(const QString &name, const QString &categoryId = {}, const QString &type = QStringLiteral("movie"))
{
    StreamItem i;
    i.id = name;
    i.name = name;
    i.categoryId = categoryId;
    i.type = type;
    return i;
}

} // namespace

TEST(SearchIndex, NormalisesAsTheFoldingTableSays)
{
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Crème Brûlée"), QStringLiteral("creme brulee")},
        {QStringLiteral("creme brulee"), QStringLiteral("creme brulee")},
        {QStringLiteral("Straße"), QStringLiteral("strasse")},
        {QStringLiteral("Ærø"), QStringLiteral("aero")},
        {QStringLiteral("Łódź"), QStringLiteral("od")},
        {QStringLiteral("  HD+ (2020)  "), QStringLiteral("hd 2020")},
        {QStringLiteral("?!... --"), QString()},
        {QStringLiteral("ĞÜNEŞ Şölen"), QStringLiteral("gunes solen")},
        // Dotted capital I: its lower case carries a combining dot, which is dropped.
        {QStringLiteral("İSTANBUL ıı"), QStringLiteral("istanbul ii")},
        // Arabic vowel marks, the superscript alef and a tatweel inside a word vanish.
        {QStringLiteral("مُسَلْسَل"), QStringLiteral("مسلسل")},
        {QStringLiteral("مســلسل"), QStringLiteral("مسلسل")},
        {QStringLiteral("هٰذا ٣٤"), QStringLiteral("هذا ٣٤")},
        // Outside the basic plane: a break, never half a surrogate pair.
        {QStringLiteral("news\U0001F4FAsport"), QStringLiteral("news sport")},
        {QStringLiteral("Tab\tand\nnewline"), QStringLiteral("tab and newline")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeSearchText(c.text), c.expected) << qPrintable(c.text);
}

TEST(SearchIndex, NormalisingIgnoresTheProcessLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(normalizeSearchText(QStringLiteral("TITANIC")), QStringLiteral("titanic"));
    QLocale::setDefault(saved);
}

TEST(SearchIndex, TokensMatchAnywhereInAnyOrder)
{
    struct Case {
        const char *haystack;
        const char *query;
        bool matches;
    };
    const Case cases[] = {
        {"sports news", "news sport", true},
        {"sports news", "new", true},
        {"sports news", "weather", false},
        {"sports news", "news weather", false},
        {"", "news", false},
        {"sports news", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matchesAllTokens(QString::fromUtf8(c.haystack), QString::fromUtf8(c.query)), c.matches)
            << c.haystack << " / " << c.query;
}

TEST(SearchIndex, HaystackHoldsTheCategoryNameAndMatchingStopsAtEighty)
{
    QList<StreamItem> items{item("Channel One", "7"), item("Other", "9"), item("Orphan", "")};
    items[0].year = "2020";
    items[0].genre = "Drama";
    items[0].num = "12";
    const QList<Category> categories{{"7", "Sports"}, {"7", "Shadowed"}, {"", "Empty id"}};
    const QStringList haystacks = searchHaystack(items, categories);
    EXPECT_EQ(haystacks, QStringList({"Channel One 2020 Drama 12 Sports", "Other    ", "Orphan    "}));
    const QStringList normalised = normalizeHaystacks({haystacks, {}, {}}).live;
    EXPECT_EQ(matchScope(normalised, QStringLiteral("sports")), QList<int>({0}));

    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("movie %1").arg(i);
    const QList<int> hits = matchScope(many, QStringLiteral("movie"));
    ASSERT_EQ(hits.size(), 80);
    EXPECT_EQ(hits.first(), 0);
    EXPECT_EQ(hits.last(), 79);
}

TEST(SearchIndex, HitsFromPositionsSkipThoseOutsideTheList)
{
    SearchIndex index;
    index.movies = {item("a"), item("b"), item("c")};
    const SearchHits hits = hitsFromIndices(index, {{5}, {2, -1, 0, 3}, {}});
    EXPECT_TRUE(hits.live.isEmpty());
    ASSERT_EQ(hits.movies.size(), 2);
    EXPECT_EQ(hits.movies[0].name, "c");
    EXPECT_EQ(hits.movies[1].name, "a");
    EXPECT_EQ(hits.total(), 2);
}

namespace {

// Runs jobs where the real runner would, but records where each asked to
// run, and holds them while `hold` is set until the test releases them.
struct RunnerScript {
    QList<bool> onWorker;
    bool hold = false;
    QList<std::function<void()>> held;
};

QCoro::Task<void> runScripted(std::shared_ptr<RunnerScript> script, std::function<void()> job, bool onWorker)
{
    script->onWorker << onWorker;
    if (script->hold) {
        auto released = std::make_shared<QObject>();
        script->held << [released, job] {
            job();
            released->setObjectName(QStringLiteral("released"));
        };
        co_await qCoro(released.get(), &QObject::objectNameChanged);
        co_return;
    }
    QCoro::Task<void> real = defaultSearchJobRunner()(std::move(job), onWorker);
    co_await std::move(real);
}

struct ScriptedRunner {
    std::shared_ptr<RunnerScript> shared = std::make_shared<RunnerScript>();
    SearchJobRunner runner()
    {
        auto script = shared;
        return [script](std::function<void()> job, bool onWorker) { return runScripted(script, std::move(job), onWorker); };
    }
};

SearchCatalogue catalogueOf(int live, int movies, int series)
{
    SearchCatalogue c;
    for (int i = 0; i < live; ++i)
        c.live << item(QStringLiteral("news channel %1").arg(i), {}, "live");
    for (int i = 0; i < movies; ++i)
        c.movies << item(QStringLiteral("movie %1").arg(i));
    for (int i = 0; i < series; ++i)
        c.series << item(QStringLiteral("series %1").arg(i), {}, "series");
    return c;
}

} // namespace

TEST(SearchResults, IndexAndQueriesRunOnAWorkerFromFifteenHundredItems)
{
    struct Case {
        int live, movies, series;
        bool onWorker;
    };
    const Case cases[] = {{500, 500, 499, false}, {500, 500, 500, true}, {0, 0, 0, false}};
    for (const Case &c : cases) {
        ScriptedRunner runner;
        SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
        runTask(state.buildSearchIndex(catalogueOf(c.live, c.movies, c.series)));
        runTask(state.runSearch(QStringLiteral("movie 1")));
        EXPECT_EQ(runner.shared->onWorker, QList<bool>({c.onWorker, c.onWorker})) << c.live + c.movies + c.series;
        // "movie 1", "movie 10".. and "movie 100".. match: more than a list gives.
        EXPECT_EQ(state.movieCount(), c.movies == 0 ? 0 : 80) << c.movies;
    }
}

TEST(SearchResults, TypingRunsOneSearchWithTheWholeTextAfterTheDebounce)
{
    auto clock = std::make_shared<FakeClock>();
    ScriptedRunner runner;
    SearchResultsState state(clock, runner.runner());
    runTask(state.buildSearchIndex(catalogueOf(3, 3, 3)));
    const int afterIndex = int(runner.shared->onWorker.size());
    state.onQueryChanged("m");
    clock->advance(100);
    state.onQueryChanged("mo");
    clock->advance(100);
    state.onQueryChanged("mov");
    clock->advance(299);
    EXPECT_EQ(runner.shared->onWorker.size(), afterIndex);
    clock->advance(1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.query() == "mov"; }, 2000));
    EXPECT_EQ(runner.shared->onWorker.size(), afterIndex + 1);
    EXPECT_EQ(state.movieCount(), 3);
    EXPECT_EQ(state.statusKey(), "search_found");
}

TEST(SearchResults, QueriesBeforeTheIndexWaitAndOnlyTheLastIsAnswered)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    runTask(state.runSearch("series"));
    runTask(state.runSearch("news"));
    EXPECT_EQ(state.pendingQuery(), std::optional<QString>("news"));
    EXPECT_TRUE(state.query().isEmpty());
    runTask(state.buildSearchIndex(catalogueOf(2, 2, 2)));
    EXPECT_EQ(state.query(), "news");
    EXPECT_EQ(state.liveCount(), 2);
    EXPECT_EQ(state.seriesCount(), 0);
    EXPECT_EQ(runner.shared->onWorker.size(), 2); // the index, then one query
}

TEST(SearchResults, ASlowResultIsDroppedOnceANewerQueryOrAClearHasStarted)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    runTask(state.buildSearchIndex(catalogueOf(2, 2, 2)));

    runner.shared->hold = true;
    auto slow = state.runSearch("movie");
    runner.shared->hold = false;
    runTask(state.runSearch("series"));
    EXPECT_EQ(state.query(), "series");
    ASSERT_EQ(runner.shared->held.size(), 1);
    runner.shared->held.takeFirst()();
    runTask(std::move(slow));
    EXPECT_EQ(state.query(), "series");
    EXPECT_EQ(state.movieCount(), 0);
    EXPECT_EQ(state.seriesCount(), 2);

    // Clear while a search runs: the result is dropped and the status is empty.
    runner.shared->hold = true;
    auto running = state.runSearch("movie");
    state.clear();
    runner.shared->held.takeFirst()();
    runTask(std::move(running));
    EXPECT_EQ(state.totalCount(), 0);
    EXPECT_EQ(state.statusKey(), "search_empty");

    // An unmounted pane applies nothing.
    runner.shared->hold = false;
    state.unmount();
    runTask(state.runSearch("movie"));
    EXPECT_EQ(state.totalCount(), 0);
}

TEST(SearchResults, StatusAndScope)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    runTask(state.buildSearchIndex(catalogueOf(2, 2, 0)));
    EXPECT_EQ(state.statusKey(), "search_empty");
    runTask(state.runSearch("zzz"));
    EXPECT_EQ(state.statusKey(), "search_none");
    runTask(state.runSearch("!!!"));
    EXPECT_EQ(state.statusKey(), "search_empty");
    EXPECT_EQ(state.query(), "!!!");
    runTask(state.runSearch("movie"));
    state.setScope(SearchScope::live);
    // Switching scope keeps the hits: the status still reports the movies.
    EXPECT_EQ(state.liveCount(), 0);
    EXPECT_EQ(state.movieCount(), 2);
    EXPECT_EQ(state.statusKey(), "search_found");
    EXPECT_EQ(searchScopeText(state.scope()), "SearchScope.live");
}
