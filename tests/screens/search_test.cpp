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

// The id is the name, so titles used together in a list should differ. Without a category the
// haystack simply has no category name.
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

// What the cases have in common: letters are lower-cased and lose their accents, some become two
// (ß gives ss, æ gives ae), and a run of anything else becomes a single space with none at the
// ends. Text without a letter or digit therefore gives an empty string.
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
        // Letters outside the table are kept as letters (ł), their accents dropped (ó, ź).
        {QStringLiteral("Łódź"), QStringLiteral("łodz")},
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
    // The default locale belongs to the whole process, so it is put back at the end. The checks in
    // between are EXPECTs, which don't leave the test early and skip that.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(normalizeSearchText(QStringLiteral("TITANIC")), QStringLiteral("titanic"));
    EXPECT_EQ(normalizeSearchText(QStringLiteral("İSTANBUL ıı")), QStringLiteral("istanbul ii"));
    // The same list serves as haystack and as titles; the capitals must meet the lower-case query
    // at position 0.
    const QStringList dizi{normalizeSearchText(QStringLiteral("DIZI"))};
    EXPECT_EQ(matchScope(dizi, dizi, QStringLiteral("dizi")).positions, QList<int>{0});
    QLocale::setDefault(saved);
}

// A token counts wherever it occurs, also inside a word ("new" in "news"), and all tokens of the
// query must be found. An empty query matches nothing, although it has no token that could fail.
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

TEST(SearchIndex, HaystackHoldsTheCategoryNameAndEightyOfTheMatchesAreListed)
{
    // One item with a known category, one whose id "9" isn't in the list and one with no id at
    // all; the last two must come out without a category name.
    QList<StreamItem> items{item("Channel One", "7"), item("Other", "9"), item("Orphan", "")};
    items[0].year = "2020";
    items[0].genre = "Drama";
    items[0].num = "12";
    // The id "7" occurs twice and the first name wins. The entry with the empty id must not be
    // given to "Orphan", whose own id is empty too.
    const QList<Category> categories{{"7", "Sports"}, {"7", "Shadowed"}, {"", "Empty id"}};
    const QStringList haystacks = searchHaystack(StreamItemList(items), categories);
    // The fields are name, year, genre, number and category, joined by single spaces. Empty ones
    // keep their separator, so "Other" ends in four spaces; normalising removes them.
    EXPECT_EQ(haystacks, QStringList({"Channel One 2020 Drama 12 Sports", "Other    ", "Orphan    "}));
    EXPECT_EQ(searchTitles(StreamItemList(items)), QStringList({"Channel One", "Other", "Orphan"}));
    // The three slots are treated alike, so one list in the first slot is enough, and its result
    // is read back from there.
    const QStringList normalised = normalizeHaystacks({haystacks, {}, {}}).live;
    const QStringList titles = normalizeHaystacks({searchTitles(StreamItemList(items)), {}, {}}).live;
    // "Sports" stands only in the category, not in the title, and still finds item 0. The second
    // value is the total.
    EXPECT_EQ(matchScope(normalised, titles, QStringLiteral("sports")), (SearchMatches{{0}, 1}));

    // Already in normalised form, so it can go to the matcher directly, as haystack and as titles.
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("movie %1").arg(i);
    const SearchMatches hits = matchScope(many, many, QStringLiteral("movie"));
    EXPECT_EQ(hits.total, 200);
    ASSERT_EQ(hits.positions.size(), 80);
    // All 200 titles start with the query and rank alike, so the catalogue order decides and the
    // list holds positions 0 to 79.
    EXPECT_EQ(hits.positions.first(), 0);
    EXPECT_EQ(hits.positions.last(), 79);
}

namespace {

// Titles as providers write them: accents, Arabic with marks, years, quality
// tags, country prefixes, punctuation; category names that hold words too.
QList<StreamItem> mixedTitles(int count, quint32 seed)
{
    // Includes an empty word, which gives doubled spaces and sometimes an empty title, and two
    // spellings of the same Arabic word that fold to one. "news" is in the list twice and so is
    // drawn more often.
    const QStringList words{"news", "sport", "Crème", "Brûlée", "Straße", "Ærø", "Łódź", "HD+", "FHD", "(2020)",
                            "UK:", "ÇAĞRI", "مُسَلْسَل", "أفلام", "مســلسل", "Café", "night", "sports", "Ñandú", "4K",
                            "|AR|", "Die", "Stadt", "family", "drama", "İstanbul", "kids", "2019", "the", "",
                            "Москва", "東京", "ＢＢＣ", "أخبار", "اخبار", "Αθήνα", "ΟΔΟΣ", "ｶﾞｲﾄﾞ", "서울", "news"};
    QList<StreamItem> items;
    // A small generator of its own, so that a seed gives the same titles on every run and a
    // failure can be repeated. The unsigned arithmetic wraps round by definition, and the shift
    // drops the low bits, which repeat soonest.
    quint32 x = seed;
    auto next = [&x] { x = x * 1664525u + 1013904223u; return x >> 8; };
    for (int i = 0; i < count; ++i) {
        StreamItem it;
        it.id = QString::number(i);
        // One to four words.
        const int n = int(next() % 4) + 1;
        for (int w = 0; w < n; ++w)
            it.name += (w ? QStringLiteral(" ") : QString()) + words[int(next() % words.size())];
        // About a third of the items get a year, from 1990 to 2024. Each draw moves the same
        // sequence on, so adding or removing one changes all the items after it.
        if (next() % 3 == 0)
            it.year = QString::number(1990 + next() % 35);
        if (next() % 4 == 0)
            it.genre = words[int(next() % words.size())];
        it.num = next() % 2 ? QString::number(i) : QString();
        // Ids 0 to 5, while the test below names only 0 to 3: the rest are items whose category is
        // unknown.
        it.categoryId = QString::number(next() % 6);
        items << it;
    }
    return items;
}

} // namespace

// Two ways to the same answer: plain string lists, which serve as the reference, and the single
// buffer with its offsets. The buffer must give the same text, the same slices and the same
// matches for every query tried.
TEST(SearchIndex, TheBufferMatcherAnswersAsTheTextMatcher)
{
    const QList<StreamItem> items = mixedTitles(6000, 7);
    const QList<Category> categories{{"0", "Sports"}, {"1", "Actualités"}, {"2", "أخبار"}, {"3", "Kids & Family"}};
    const StreamItemList list(items);
    const QStringList reference = normalizeHaystacks({searchHaystack(list, categories), {}, {}}).live;
    const QStringList titles = normalizeHaystacks({searchTitles(list), {}, {}}).live;
    // The last argument is the number of parts the work is split into. One and four must give
    // identical text and offsets, so that the split can't be noticed in the results.
    const SearchHaystackBuffer one = buildHaystackBuffer(list, categories, 1);
    const SearchHaystackBuffer parts = buildHaystackBuffer(list, categories, 4);
    // An ASSERT, because the loop below reads both by the same index.
    ASSERT_EQ(one.size(), reference.size());
    EXPECT_EQ(parts.text, one.text);
    EXPECT_EQ(parts.starts, one.starts);
    EXPECT_EQ(parts.titleEnds, one.titleEnds);
    // The title and the rest normalised apart give the whole haystack normalised at once.
    for (qsizetype i = 0; i < reference.size(); ++i) {
        // The buffer holds UTF-8, so its slices are measured in bytes and have to be decoded
        // before they can be compared with the reference.
        ASSERT_EQ(QString::fromUtf8(one.at(i).data(), qsizetype(one.at(i).size())), reference[i]) << i;
        ASSERT_EQ(QString::fromUtf8(one.titleAt(i).data(), qsizetype(one.titleAt(i).size())), titles[i]) << i;
    }

    // Besides ordinary words there are single letters, which match far more than can be listed,
    // parts from inside a word ("ndu" in "Ñandú"), repeated tokens, swapped tokens and one query
    // that finds nothing.
    const char *queries[] = {"news", "new", "sport news", "news sport", "creme", "brulee cafe", "strasse", "aero",
                             "od", "hd", "2020 hd", "مسلسل", "أفلام", "actualites", "kids family", "istanbul",
                             "zzz", "a", "s", "s t", "ndu", "night 4k the", "2019 drama", "cagri", "e e e",
                             "москва", "東京", "bbc", "اخبار", "αθηνα", "οδος", "カイト", "서울", "news news", "ł"};
    for (const char *q : queries) {
        const QString normalised = normalizeSearchText(QString::fromUtf8(q));
        // Compares the listed positions in their order and the total, so a difference in ranking
        // fails as well as a missed item.
        EXPECT_EQ(matchScope(one, normalised), matchScope(reference, titles, normalised)) << q;
    }
    // The two empty ends: no query over a full buffer, and a query over a buffer without items.
    EXPECT_EQ(matchScope(one, QString()), SearchMatches());
    EXPECT_EQ(matchScope(SearchHaystackBuffer(), QStringLiteral("news")), SearchMatches());
}

// The normalised text is a key for comparing and not a correct spelling: "ガイド" loses its voiced
// marks and becomes "カイト". That does no harm to a search, because the titles and the query are
// folded in the same way.
TEST(SearchIndex, EveryScriptKeepsItsLettersAndDigits)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        // Cyrillic, Greek (accent dropped, the final sigma folded), CJK, Hangul, Thai.
        {"МОСКВА 24", "москва 24"},
        {"Αθήνα ΟΔΟΣ οδος", "αθηνα οδοσ οδοσ"},
        {"東京 ニュース", "東京 ニュース"},
        {"서울 뉴스", "서울 뉴스"},
        {"ข่าว", "ขาว"},
        // Full-width and half-width forms become their plain form; the
        // half-width voiced mark goes like the one inside a precomposed kana.
        {"ＢＢＣ　Ｏｎｅ！", "bbc one"},
        {"ｶﾞｲﾄﾞ ガイド", "カイト カイト"},
        // Ligatures, circled and superscript figures, a fraction's slash breaks.
        {"ﬁlm ①② x² ½", "film 12 x2 1 2"},
        // The marks of every script are dropped, never a break inside a word.
        {"हिन्दी समाचार", "हनद समचर"},
        {"cafe\u0301 Ýý", "cafe yy"},
        // The alef forms: hamza above and below, madda, wasla; and the
        // presentation forms of Arabic letters.
        {"أخبار إذاعة آسيا ٱلقدس", "اخبار اذاعة اسيا القدس"},
        {"ﻻ ﺍﻟﻌﺮﺑﻴﺔ", "لا العربية"},
        // Arabic punctuation breaks words; Arabic-Indic digits stay.
        {"أخبار،رياضة ٢٠٢٤", "اخبار رياضة ٢٠٢٤"},
        // Symbols and emoji of any plane are breaks.
        {"news\u2605sport\U0001F3C6hd", "news sport hd"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeSearchText(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// The title and the typed text differ in case, width, accents or letter form, and meet only after
// both are normalised. The string matcher and the buffer have to agree on each of them.
TEST(SearchIndex, TitlesOfEveryScriptAreFoundAndTheIndexAgreesWithTheReference)
{
    struct Case {
        const char *title;
        const char *typed;
    };
    const Case cases[] = {
        {"Москва 24", "москва"},
        {"Первый канал", "ПЕРВЫЙ"},
        {"ＢＢＣ Ｗｏｒｌｄ", "bbc world"},
        {"BBC World", "ＢＢＣ"},
        {"東京物語", "東京"},
        {"أخبار اليوم", "اخبار"},
        {"اخبار الرياضة", "أخبار"},
        {"إذاعة القرآن", "اذاعة"},
        {"Αθήνα TV", "αθηνα"},
        {"Łódź Kino", "ŁODZ"},
        {"서울 드라마", "드라마"},
        {"ｶﾞｲﾄﾞ", "ガイド"},
    };
    QList<StreamItem> items;
    // Case i becomes item i, so the loop below can use the index of the case as the expected
    // position. The unrelated title comes last, at 12.
    for (const Case &c : cases)
        items << item(QString::fromUtf8(c.title));
    items << item(QStringLiteral("Unrelated"));
    const StreamItemList list(items);
    const QStringList haystacks = normalizeHaystacks({searchHaystack(list, {}), {}, {}}).live;
    const QStringList titles = normalizeHaystacks({searchTitles(list), {}, {}}).live;
    const SearchHaystackBuffer buffer = buildHaystackBuffer(list, {}, 1);
    for (qsizetype i = 0; i < std::ssize(cases); ++i) {
        const Case &c = cases[i];
        const QString q = normalizeSearchText(QString::fromUtf8(c.typed));
        // A script whose letters were taken for breaks would leave nothing of the query, and an
        // empty query finds nothing.
        ASSERT_FALSE(q.isEmpty()) << c.typed << ": a query of letters is never empty";
        const SearchMatches reference = matchScope(haystacks, titles, q);
        // Asks only whether the position is among the hits, since the titles overlap: "bbc world"
        // finds the full-width title and the plain one.
        EXPECT_TRUE(reference.positions.contains(int(i))) << c.typed << " finds " << c.title;
        // Guards against a matcher that reaches the right title by returning all of them.
        EXPECT_FALSE(reference.positions.contains(int(items.size() - 1))) << c.typed;
        EXPECT_EQ(matchScope(buffer, q), reference) << c.typed;
    }
}

TEST(SearchIndex, EveryMatchIsCountedAndWholeTitlesThenPrefixesAreListedFirst)
{
    // 200 titles hold "movie"; the whole title "Movie" and a title starting
    // with it come late in the catalogue, after more than 80 other matches.
    QList<StreamItem> items;
    for (int i = 0; i < 200; ++i)
        items << item(QStringLiteral("The Movie %1").arg(i));
    // Each insert moves everything behind it up by one, so the order of these four lines fixes the
    // positions expected below. "The Movie 19" ends up at 20, "The Movie 119" at 121 and "The
    // Movie 190" at 194.
    items.insert(10, item(QStringLiteral("Unrelated")));
    items.insert(120, item(QStringLiteral("Movie Night")));
    // Written in capitals: the whole-title rank is decided on the normalised text.
    items.insert(150, item(QStringLiteral("MOVIE")));
    // A prefix is taken by letters, not by whole words, so "movies" counts as starting with
    // "movie".
    items.insert(160, item(QStringLiteral("Movies of the week")));
    const StreamItemList list(items);
    const QStringList haystacks = normalizeHaystacks({searchHaystack(list, {}), {}, {}}).live;
    const QStringList titles = normalizeHaystacks({searchTitles(list), {}, {}}).live;
    const SearchHaystackBuffer buffer = buildHaystackBuffer(list, {}, 1);

    // The total counts every match and listed is what remains after the cut to 80. firstPositions
    // gives only the head of the expected order.
    struct Case {
        const char *query;
        int total;
        QList<int> firstPositions;
        int listed;
    };
    const Case cases[] = {
        // Whole title, then the two prefixes in catalogue order, then the rest.
        {"movie", 203, {150, 120, 160, 0, 1}, 80},
        {"movie night", 1, {120}, 1},
        // Tokens anywhere: 19, 119 and 190-199; the whole title, its ten
        // prefixes, then "The Movie 119".
        {"the movie 19", 12, {20, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 121}, 12},
        {"night movie", 1, {120}, 1},
        {"zzz", 0, {}, 0},
    };
    for (const Case &c : cases) {
        const QString q = normalizeSearchText(QString::fromLatin1(c.query));
        const SearchMatches reference = matchScope(haystacks, titles, q);
        EXPECT_EQ(reference.total, c.total) << c.query;
        EXPECT_EQ(reference.positions.size(), c.listed) << c.query;
        // Only as many positions as the case names are compared; the rest of the list is covered
        // by the comparison of the two matchers.
        EXPECT_EQ(reference.positions.mid(0, c.firstPositions.size()), c.firstPositions) << c.query;
        EXPECT_EQ(matchScope(buffer, q), reference) << c.query;
    }
    // The title comes first and the query second, both normalised already.
    EXPECT_EQ(searchRank(u"movie", u"movie"), SearchRank::wholeTitle);
    EXPECT_EQ(searchRank(u"movie night", u"movie"), SearchRank::titlePrefix);
    EXPECT_EQ(searchRank(u"the movie", u"movie"), SearchRank::other);
}

TEST(SearchIndex, HitsFromPositionsSkipThoseOutsideTheList)
{
    SearchIndex index;
    // Only the movies are filled, so the live position 5 below points into an empty list.
    index.movies = StreamItemList{item("a"), item("b"), item("c")};
    // Each list gets its positions and its total. Of the movies, 2 and 0 are valid and keep that
    // order, while -1 and 3, one past the last, are skipped: "c", then "a".
    const SearchHits hits = hitsFromIndices(index, {{{5}, 1}, {{2, -1, 0, 3}, 4}, {}});
    EXPECT_TRUE(hits.live.isEmpty());
    ASSERT_EQ(hits.movies.size(), 2);
    EXPECT_EQ(hits.movies[0].name, "c");
    EXPECT_EQ(hits.movies[1].name, "a");
    // The counts are the matcher's totals, not what could be listed.
    EXPECT_EQ(hits.liveCount, 1);
    EXPECT_EQ(hits.movieCount, 4);
    // 1 + 4 + 0, again from the totals and not from the two movies that could be listed.
    EXPECT_EQ(hits.total(), 5);
}

namespace {

// Runs jobs where the real runner would, but records where each asked to
// run, and holds them while `hold` is set until the test releases them.
struct RunnerScript {
    // One entry per job in the order they were started: true for a worker, false for the calling
    // thread. Its size is the number of jobs so far.
    QList<bool> onWorker;
    bool hold = false;
    QList<std::function<void()>> held;
};

// A signal is something a coroutine can await. This one resumes runScripted once the test has let
// the held job run.
class Release : public QObject {
    Q_OBJECT
signals:
    void released();
};

// The arguments are taken by value because the function can suspend for as long as the test likes,
// and its frame has to own the script and the job until then.
QCoro::Task<void> runScripted(std::shared_ptr<RunnerScript> script, std::function<void()> job, bool onWorker)
{
    // Recorded before the job is held or run, so a held job is counted already.
    script->onWorker << onWorker;
    // Asked once per job, when it starts: setting hold to false later lets new jobs through but
    // doesn't free one already held.
    if (script->hold) {
        auto release = std::make_shared<Release>();
        // The job comes before the signal, so its result is there when the waiting search resumes.
        // The closure and the coroutine frame both own the release object, whichever ends first.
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
    // Shared with the runner that is handed to the state, so the test can still set hold and read
    // the record afterwards.
    std::shared_ptr<RunnerScript> shared = std::make_shared<RunnerScript>();
    SearchJobRunner runner()
    {
        auto script = shared;
        // The lambda isn't a coroutine itself. It passes a copy of the pointer to one, so that
        // nothing running depends on the captures of a lambda that may be gone.
        return [script](std::function<void()> job, bool onWorker) { return runScripted(script, std::move(job), onWorker); };
    }
};

// Each kind has words of its own, so "channel", "movie" or "series" finds hits in just one list.
// The numbers start at 0.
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

// The limit is on the sum of the three lists: 500 + 500 + 499 = 1499 items stay on the calling
// thread, and one more sends the work to a worker.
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
        // Two entries, the index and then the query, which follow the same choice. An empty
        // catalogue takes both steps too.
        EXPECT_EQ(runner.shared->onWorker, QList<bool>({c.onWorker, c.onWorker})) << c.live + c.movies + c.series;
        // Every movie whose number holds a 1 matches (the tokens "movie" and
        // "1" anywhere): 176 of 500, more than a list shows.
        EXPECT_EQ(state.movieCount(), c.movies == 0 ? 0 : 176) << c.movies;
        // The list is cut to 80. The 176 matches are the 100 numbers from 100 to 199 and 19 in
        // each of the other four hundreds.
        EXPECT_EQ(state.movieHits()->rowCount(), c.movies == 0 ? 0 : 80) << c.movies;
    }
}

TEST(SearchResults, TypingRunsOneSearchWithTheWholeTextAfterTheDebounce)
{
    auto clock = std::make_shared<FakeClock>();
    ScriptedRunner runner;
    SearchResultsState state(clock, runner.runner());
    runTask(state.buildSearchIndex(catalogueOf(3, 3, 3)));
    // Building the index was a job as well; searches are counted from here on.
    const int afterIndex = int(runner.shared->onWorker.size());
    state.onQueryChanged("m");
    clock->advance(100);
    state.onQueryChanged("mo");
    clock->advance(100);
    state.onQueryChanged("mov");
    // 499 ms after the first key but only 299 after the last, so nothing may have run.
    clock->advance(299);
    EXPECT_EQ(runner.shared->onWorker.size(), afterIndex);
    clock->advance(1);
    // The timer only starts the search; its answer arrives once the event loop has turned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.query() == "mov"; }, 2000));
    EXPECT_EQ(runner.shared->onWorker.size(), afterIndex + 1);
    EXPECT_EQ(state.movieCount(), 3);
    EXPECT_EQ(state.statusKey(), "search_found");
}

TEST(SearchResults, QueriesBeforeTheIndexWaitAndOnlyTheLastIsAnswered)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    // Without an index the query is just noted and the task ends at once, so waiting for it can't
    // hang.
    runTask(state.runSearch("series"));
    runTask(state.runSearch("news"));
    // There is one place for a waiting query, and the later one took it.
    EXPECT_EQ(state.pendingQuery(), std::optional<QString>("news"));
    EXPECT_TRUE(state.query().isEmpty());
    // Building the index also answers the waiting query before the task ends, which is why the
    // result can be read directly afterwards.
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

    // Held only while the first search starts. Its job waits in the list, and the second one runs
    // straight through and overtakes it.
    runner.shared->hold = true;
    auto slow = state.runSearch("movie");
    runner.shared->hold = false;
    runTask(state.runSearch("series"));
    EXPECT_EQ(state.query(), "series");
    // An ASSERT, since taking the first of an empty list would crash.
    ASSERT_EQ(runner.shared->held.size(), 1);
    runner.shared->held.takeFirst()();
    // Waits until the late result has been dealt with; checking sooner would prove nothing, as it
    // might still have been applied afterwards.
    runTask(std::move(slow));
    // The released job did find two movies, but its search was no longer the latest, so query and
    // counts stay those of "series".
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
    // The counts are 0 already after the clear above. The next search would find two movies, so a
    // total that stays 0 shows that nothing was applied.
    state.unmount();
    runTask(state.runSearch("movie"));
    EXPECT_EQ(state.totalCount(), 0);
}

TEST(SearchResults, StatusAndScope)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    runTask(state.buildSearchIndex(catalogueOf(2, 2, 0)));
    // The index is there but nothing has been asked yet, which gives the same status as a cleared
    // field.
    EXPECT_EQ(state.statusKey(), "search_empty");
    runTask(state.runSearch("zzz"));
    EXPECT_EQ(state.statusKey(), "search_none");
    // Marks alone normalise to nothing, so this counts as no search and not as one without hits.
    // The query itself is kept as it was typed.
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

TEST(SearchResults, TheCountsAreEveryMatchWhileEightyAreListedBestFirst)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    // None of the 200 titles "movie 0" to "movie 199" is the query itself, but all start with it,
    // so only rank can bring the title added at the end to the front.
    SearchCatalogue catalogue = catalogueOf(0, 200, 0);
    QList<StreamItem> movies = catalogue.movies.toList();
    movies << item(QStringLiteral("Movie"));
    catalogue.movies = StreamItemList(movies);
    runTask(state.buildSearchIndex(catalogue));
    runTask(state.runSearch(QStringLiteral("Movie")));
    EXPECT_EQ(state.movieCount(), 201);
    EXPECT_EQ(state.totalCount(), 201);
    // Label and count are joined by two spaces, as on the chips of the screen.
    EXPECT_EQ(state.chipText(QStringLiteral("Movies"), state.movieCount()), QStringLiteral("Movies  201"));
    ASSERT_EQ(state.movieHits()->rowCount(), 80);
    // The whole title comes first although it is the last of the catalogue.
    EXPECT_EQ(state.movieHits()->index(0).data(StreamItemListModel::NameRole).toString(), QStringLiteral("Movie"));
    EXPECT_EQ(state.hits().movies.first().name, QStringLiteral("Movie"));
    // The "all" list's header counts every match; its posters are the 80 listed.
    SearchAllModel *rows = state.allRows();
    ASSERT_GT(rows->rowCount(), 0);
    EXPECT_EQ(rows->index(0).data(SearchAllModel::CountRole).toInt(), 201);
    // One header and 80 / 4 = 20 rows of posters; the 201 in the header adds no rows.
    EXPECT_EQ(rows->rowCount(), 1 + 20);
}

TEST(SearchResults, TheAllScopeListsHeadersLiveRowsAndRowsOfFourPosters)
{
    ScriptedRunner runner;
    SearchResultsState state(std::make_shared<FakeClock>(), runner.runner());
    // Attached before the first search, so it watches every change of the rows in this test.
    // Signals that don't fit the data end the run at once.
    QAbstractItemModelTester tester(state.allRows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    runTask(state.buildSearchIndex(catalogueOf(2, 9, 0)));
    struct Case {
        const char *query;
        // kind (0 header, 1 live, 2 posters), scope, first hit row, count
        QList<std::array<int, 4>> rows;
    };
    // Nine movies make a header with the count 9 and rows of 4, 4 and 1 posters, which start at
    // hit rows 0, 4 and 8. Channels get a row each. A kind without hits has no header, so a search
    // that finds nothing leaves the list empty.
    const Case cases[] = {
        {"channel", {{0, 1, 0, 2}, {1, 1, 0, 1}, {1, 1, 1, 1}}},
        {"movie", {{0, 2, 0, 9}, {2, 2, 0, 4}, {2, 2, 4, 4}, {2, 2, 8, 1}}},
        {"zzz", {}},
    };
    SearchAllModel *model = state.allRows();
    for (const Case &c : cases) {
        // The same model goes from one result to the next, so the step from rows to no rows is
        // covered too.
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
    // A window onto the hit model: its row 0 is the source's row given as first, and count limits
    // its length.
    SearchHitRange cards;
    QAbstractItemModelTester rangeTester(&cards, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cards.setHits(state.movieHits());
    // Both values are read before the next search runs; that search changes the rows, and the
    // index taken from them must not be used any more.
    cards.setFirst(last.data(SearchAllModel::HitRowRole).toInt());
    cards.setCount(last.data(SearchAllModel::CountRole).toInt());
    ASSERT_EQ(cards.rowCount(), 1);
    EXPECT_EQ(cards.index(0).data(StreamItemListModel::NameRole).toString(), "movie 8");
    EXPECT_EQ(cards.first(), 8);
    // A new search that leaves fewer hits shortens the range with it.
    runTask(state.runSearch("zzz"));
    // First and count were not set again and still ask for row 8, which no longer exists; the
    // range follows its source and becomes empty.
    EXPECT_EQ(cards.rowCount(), 0);
}

#include "search_test.moc"
