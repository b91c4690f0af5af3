// The search index, the matcher and the results pane's query pipeline.

#include "screens/search/search_results_state.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroSignal>
#include <QAbstractItemModelTester>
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
    EXPECT_EQ(normalizeSearchText(QStringLiteral("İSTANBUL ıı")), QStringLiteral("istanbul ii"));
    EXPECT_EQ(matchScope(QStringList{normalizeSearchText(QStringLiteral("DIZI"))}, QStringLiteral("dizi")),
              QList<int>{0});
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
    const QStringList haystacks = searchHaystack(StreamItemList(items), categories);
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

namespace {

// Titles as providers write them: accents, Arabic with marks, years, quality
// tags, country prefixes, punctuation; category names that hold words too.
QList<StreamItem> mixedTitles(int count, quint32 seed)
{
    const QStringList words{"news", "sport", "Crème", "Brûlée", "Straße", "Ærø", "Łódź", "HD+", "FHD", "(2020)",
                            "UK:", "ÇAĞRI", "مُسَلْسَل", "أفلام", "مســلسل", "Café", "night", "sports", "Ñandú", "4K",
                            "|AR|", "Die", "Stadt", "family", "drama", "İstanbul", "kids", "2019", "the", ""};
    QList<StreamItem> items;
    quint32 x = seed;
    auto next = [&x] { x = x * 1664525u + 1013904223u; return x >> 8; };
    for (int i = 0; i < count; ++i) {
        StreamItem it;
        it.id = QString::number(i);
        const int n = int(next() % 4) + 1;
        for (int w = 0; w < n; ++w)
            it.name += (w ? QStringLiteral(" ") : QString()) + words[int(next() % words.size())];
        if (next() % 3 == 0)
            it.year = QString::number(1990 + next() % 35);
        if (next() % 4 == 0)
            it.genre = words[int(next() % words.size())];
        it.num = next() % 2 ? QString::number(i) : QString();
        it.categoryId = QString::number(next() % 6);
        items << it;
    }
    return items;
}

} // namespace

TEST(SearchIndex, TheBufferMatcherAnswersAsTheTextMatcher)
{
    const QList<StreamItem> items = mixedTitles(6000, 7);
    const QList<Category> categories{{"0", "Sports"}, {"1", "Actualités"}, {"2", "أخبار"}, {"3", "Kids & Family"}};
    const StreamItemList list(items);
    const QStringList reference = normalizeHaystacks({searchHaystack(list, categories), {}, {}}).live;
    const SearchHaystackBuffer one = buildHaystackBuffer(list, categories, 1);
    const SearchHaystackBuffer parts = buildHaystackBuffer(list, categories, 4);
    ASSERT_EQ(one.size(), reference.size());
    EXPECT_EQ(parts.text, one.text);
    EXPECT_EQ(parts.starts, one.starts);
    for (qsizetype i = 0; i < reference.size(); i += 97)
        EXPECT_EQ(QString::fromUtf8(one.at(i).data(), qsizetype(one.at(i).size())), reference[i]) << i;

    const char *queries[] = {"news", "new", "sport news", "news sport", "creme", "brulee cafe", "strasse", "aero",
                             "od", "hd", "2020 hd", "مسلسل", "أفلام", "actualites", "kids family", "istanbul",
                             "zzz", "a", "s", "s t", "ndu", "night 4k the", "2019 drama", "cagri", "e e e"};
    for (const char *q : queries) {
        const QString normalised = normalizeSearchText(QString::fromUtf8(q));
        EXPECT_EQ(matchScope(one, normalised), matchScope(reference, normalised)) << q;
    }
    EXPECT_TRUE(matchScope(one, QString()).isEmpty());
    EXPECT_TRUE(matchScope(SearchHaystackBuffer(), QStringLiteral("news")).isEmpty());
}

TEST(SearchIndex, HitsFromPositionsSkipThoseOutsideTheList)
{
    SearchIndex index;
    index.movies = StreamItemList{item("a"), item("b"), item("c")};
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

class Release : public QObject {
    Q_OBJECT
signals:
    void released();
};

QCoro::Task<void> runScripted(std::shared_ptr<RunnerScript> script, std::function<void()> job, bool onWorker)
{
    script->onWorker << onWorker;
    if (script->hold) {
        auto release = std::make_shared<Release>();
        script->held << [release, job] {
            job();
            emit release->released();
        };
        co_await qCoro(release.get(), &Release::released);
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
    QList<StreamItem> l, m, s;
    for (int i = 0; i < live; ++i)
        l << item(QStringLiteral("news channel %1").arg(i), {}, "live");
    for (int i = 0; i < movies; ++i)
        m << item(QStringLiteral("movie %1").arg(i));
    for (int i = 0; i < series; ++i)
        s << item(QStringLiteral("series %1").arg(i), {}, "series");
    SearchCatalogue c;
    c.live = StreamItemList(l);
    c.movies = StreamItemList(m);
    c.series = StreamItemList(s);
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

TEST(SearchResults, TheAllScopeListsHeadersLiveRowsAndRowsOfFourPosters)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    QAbstractItemModelTester tester(state.allRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    runTask(state.buildSearchIndex(catalogueOf(2, 9, 0)));
    struct Case {
        const char *query;
        // kind (0 header, 1 live, 2 posters), scope, first hit row, count
        QList<std::array<int, 4>> rows;
    };
    const Case cases[] = {
        {"channel", {{0, 1, 0, 2}, {1, 1, 0, 1}, {1, 1, 1, 1}}},
        {"movie", {{0, 2, 0, 9}, {2, 2, 0, 4}, {2, 2, 4, 4}, {2, 2, 8, 1}}},
        {"zzz", {}},
    };
    SearchAllModel *model = state.allRows();
    for (const Case &c : cases) {
        runTask(state.runSearch(QString::fromLatin1(c.query)));
        QList<std::array<int, 4>> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex i = model->index(r);
            rows.push_back({i.data(SearchAllModel::KindRole).toInt(), i.data(SearchAllModel::ScopeRole).toInt(),
                            i.data(SearchAllModel::HitRowRole).toInt(), i.data(SearchAllModel::CountRole).toInt()});
        }
        EXPECT_EQ(rows, c.rows) << c.query;
    }
    runTask(state.runSearch("movie"));
    // The last posters row shows hit row 8 alone, read through its range of the hit model.
    const QModelIndex last = model->index(3);
    SearchHitRange cards;
    QAbstractItemModelTester rangeTester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cards.setHits(state.movieHits());
    cards.setFirst(last.data(SearchAllModel::HitRowRole).toInt());
    cards.setCount(last.data(SearchAllModel::CountRole).toInt());
    ASSERT_EQ(cards.rowCount(), 1);
    EXPECT_EQ(cards.index(0).data(StreamItemListModel::NameRole).toString(), "movie 8");
    EXPECT_EQ(cards.first(), 8);
    // A new search that leaves fewer hits shortens the range with it.
    runTask(state.runSearch("zzz"));
    EXPECT_EQ(cards.rowCount(), 0);
}

#include "search_test.moc"
