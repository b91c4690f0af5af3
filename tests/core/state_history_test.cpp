/*
 * Checks the watch history from its JSON form up to the store that keeps it in the preferences.
 * The first tests cover encoding, tolerant decoding and the progress rules of a single entry; the
 * later ones run a WatchHistoryStore against the preferences held by a ScopedPrefs. A store must
 * be loaded before it may write: an upsert before that throws but stays in memory and is merged by
 * the later load. To see what was really written, tests open a second store or decode the stored
 * text instead of asking the store that wrote it.
 */
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/watch_history_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds a movie entry with position and duration in milliseconds. The update time is passed in
// rather than read from a clock, so tests decide which entry is newest.
WatchEntry movie(const QString &id, qint64 pos, qint64 dur, qint64 at)
{
    WatchEntry e;
    e.id = id;
    e.kind = WatchStreamType::movie;
    e.title = QStringLiteral("Movie ") + id;
    e.positionMs = pos;
    e.durationMs = dur;
    e.updatedAtMs = at;
    return e;
}

// The fixed position is 60000 of 1200000 ms, a progress of 0.05. That is past the 15 seconds an
// entry needs to count as in progress and far from finished.
WatchEntry episode(const QString &id, const QString &series, qint64 at)
{
    WatchEntry e;
    e.id = id;
    e.kind = WatchStreamType::seriesEpisode;
    e.seriesId = series;
    e.positionMs = 60000;
    e.durationMs = 1200000;
    e.updatedAtMs = at;
    return e;
}

QStringList idsOf(const QList<WatchEntry> &list)
{
    QStringList out;
    for (const WatchEntry &e : list)
        out << e.id;
    return out;
}

} // namespace

// Fixes the stored text byte for byte, member order included, since saved histories must stay
// readable. Position, duration and update time are each written under two names with the same
// value, and the key joins the kind and the id.
TEST(StateHistory, EncodedEntryIsPinned)
{
    WatchEntry e;
    e.id = QStringLiteral("501");
    e.kind = WatchStreamType::seriesEpisode;
    e.seriesId = QStringLiteral("77");
    // The accented letter and the quotes show that non-ASCII text is written as it is, while
    // quotes are escaped.
    e.title = QStringLiteral("S\u00e9rie \"one\"");
    e.posterUrl = QStringLiteral("http://img/p.jpg");
    e.season = 2;
    e.episode = 5;
    e.positionMs = 61000;
    e.durationMs = 1500000;
    e.updatedAtMs = 1700000000123;
    WatchHistoryMap map;
    map.put(e);
    // An entry full of zeros and empty texts shows that such members are written out and not left
    // away.
    map.put(movie(QStringLiteral("9"), 0, 0, 5));
    EXPECT_EQ(QString::fromUtf8(encodeWatchHistory(map)),
              QStringLiteral(
                  R"({"episode:501":{"stream_id":"501","stream_type":"series_episode","type":"series","series_id":"77",)"
                  R"("title":"S)" "\u00e9" R"(rie \"one\"","poster_url":"http://img/p.jpg","season_num":2,"episode_num":5,)"
                  R"("episode_id":"501","position_ms":61000,"duration_ms":1500000,"last_position_ms":61000,)"
                  R"("total_duration_ms":1500000,"last_watched_timestamp":1700000000123,"updated_at":1700000000123},)"
                  R"("movie:9":{"stream_id":"9","stream_type":"movie","type":"movie","series_id":"","title":"Movie 9",)"
                  R"("poster_url":"","season_num":0,"episode_num":0,"episode_id":"","position_ms":0,"duration_ms":0,)"
                  R"("last_position_ms":0,"total_duration_ms":0,"last_watched_timestamp":5,"updated_at":5}})"));
    // And it reads back the same.
    const WatchHistoryMap back = decodeWatchHistory(QString::fromUtf8(encodeWatchHistory(map)));
    // Comparing the values after a round trip also covers fields that the checks elsewhere do not
    // read.
    EXPECT_EQ(back.values(), map.values());
}

// The decoder accepts numbers as texts, texts as numbers and alternative member names. The outer
// names in the document are ignored and the keys rebuilt from kind and id, so "whatever" becomes
// "episode:31".
TEST(StateHistory, LenientReads)
{
    const QString doc = QStringLiteral(R"({
        "whatever": {"episode_id":" 31 ","type":"Series","position_ms":"20000","duration_ms":60000.9,
                     "last_watched_timestamp":12,"season_num":"3","episode_num":3.0},
        "b": {"stream_id":"7","stream_type":null,"type":"series_episode","season_num":"three",
              "last_position_ms":null,"position_ms":" +16000 ","updated_at":"9.5","series_id":44},
        "c": {"stream_id":"","episode_id":"ignored"},
        "d": [1,2],
        "e": {"stream_id":"m","season_num":true,"last_position_ms":-1e300}
    })");
    const WatchHistoryMap map = decodeWatchHistory(doc);
    // Entry "c" is dropped because its "stream_id" is present but empty, and "episode_id" does not
    // step in; "d" is dropped because it is a list. ASSERT guards the pointers from find(), which
    // are dereferenced without a check below.
    ASSERT_EQ(map.order, (QStringList{QStringLiteral("episode:31"), QStringLiteral("episode:7"), QStringLiteral("movie:m")}));
    const WatchEntry *a = map.find(QStringLiteral("episode:31"));
    EXPECT_EQ(a->kind, WatchStreamType::seriesEpisode);
    EXPECT_EQ(a->positionMs, 20000);
    // The fraction of 60000.9 is cut off, not rounded.
    EXPECT_EQ(a->durationMs, 60000);
    EXPECT_EQ(a->updatedAtMs, 12);
    EXPECT_EQ(a->season, 3);
    EXPECT_EQ(a->episode, 3);
    const WatchEntry *b = map.find(QStringLiteral("episode:7"));
    EXPECT_EQ(b->season, 0);
    // The null "last_position_ms" counts as missing, so "position_ms" is read, with its blanks and
    // plus sign accepted.
    EXPECT_EQ(b->positionMs, 16000);
    EXPECT_EQ(b->updatedAtMs, 0); // "9.5" is not a decimal integer
    EXPECT_EQ(b->seriesId, QStringLiteral("44"));
    // Without any type member an entry counts as a movie. Its boolean season and its hugely
    // negative position both become 0.
    const WatchEntry *m = map.find(QStringLiteral("movie:m"));
    EXPECT_EQ(m->season, 0);
    EXPECT_EQ(m->positionMs, 0);

    // Blank, broken, truncated or wrongly shaped documents give an empty history and no exception,
    // so a damaged preference cannot stop a load.
    for (const char *bad : {"", "   ", "not json", "[1]", "\"text\"", "{\"a\":"})
        EXPECT_TRUE(decodeWatchHistory(QString::fromUtf8(bad)).isEmpty()) << bad;
}

// A text must be a plain integer with at most one sign directly before the digits; otherwise the
// result is 0. A JSON number is treated differently: -7.9 is cut to -7, while the text "3.5" gives
// 0.
TEST(StateHistory, ParseLooseIntTakesOneSignAtMost)
{
    struct Case {
        const char *json;
        qint64 expected;
    } cases[] = {
        {R"(" +16000 ")", 16000}, {R"("-3")", -3}, {R"("+3")", 3},   {R"("+-3")", 0}, {R"("-+3")", 0},
        {R"("--3")", 0},          {R"("++3")", 0}, {R"("+")", 0},    {R"("+ 3")", 0}, {R"("3.5")", 0},
        {"-7.9", -7},             {"12", 12},      {"null", 0},      {R"("")", 0},
    };
    for (const Case &c : cases) {
        const JsonDoc doc = JsonDoc::parse(QByteArray(c.json));
        EXPECT_EQ(parseLooseInt(doc.root()), c.expected) << c.json;
    }
}

// An entry is in progress from 15000 ms until it reaches 95% of its duration: 94900 of 100000
// still counts, 95000 does not. Without a duration nothing can be finished, so only the lower
// bound applies and the progress is 0.
TEST(StateHistory, InProgressAndProgressBoundaries)
{
    struct Case {
        qint64 pos;
        qint64 dur;
        bool inProgress;
        // Not tied to inProgress: at 14999 of 100000 the entry is too early to resume but still
        // reports 0.14999. From 95% on it drops to 0.
        double progress;
        qint64 storedPos; // after resetIfFinished
    } cases[] = {
        {14999, 100000, false, 0.14999, 14999},
        {15000, 100000, true, 0.15, 15000},
        {94900, 100000, true, 0.949, 94900},
        {95000, 100000, false, 0.0, 0},
        {96000, 100000, false, 0.0, 0},
        {15000, 0, true, 0.0, 15000}, // no duration reported
        {14999, 0, false, 0.0, 14999},
        {0, 100000, false, 0.0, 0},
        {120000, 100000, false, 0.0, 0},
    };
    for (const Case &c : cases) {
        const WatchEntry e = movie(QStringLiteral("x"), c.pos, c.dur, 1);
        EXPECT_EQ(e.isInProgress(), c.inProgress) << c.pos << "/" << c.dur;
        EXPECT_DOUBLE_EQ(e.progress(), c.progress) << c.pos << "/" << c.dur;
        const WatchEntry r = e.resetIfFinished();
        EXPECT_EQ(r.positionMs, c.storedPos) << c.pos << "/" << c.dur;
        // Only the position starts over; the duration survives the reset.
        EXPECT_EQ(r.durationMs, c.dur);
    }
}

TEST(StateHistory, UpsertWritesTheWholeDocumentAndAFinishedEntryStartsOver)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    runTask(store.load());
    runTask(store.upsert(movie(QStringLiteral("1"), 30000, 100000, 10)));
    runTask(store.upsert(movie(QStringLiteral("2"), 96000, 100000, 11)));
    runTask(store.upsert(movie(QStringLiteral("1"), 40000, 100000, 12))); // keeps its place

    // A fresh store has nothing in memory, so what it shows after its load must come from the
    // preferences.
    WatchHistoryStore reread;
    runTask(reread.load());
    EXPECT_EQ(reread.entries().order, (QStringList{QStringLiteral("movie:1"), QStringLiteral("movie:2")}));
    EXPECT_EQ(reread.movieEntry(QStringLiteral("1"))->positionMs, 40000);
    // 96000 of 100000 is past the 95% mark, so the upsert stored position 0. The entry itself
    // remains, but the zero position keeps it out of the list of movies to continue.
    EXPECT_EQ(reread.movieEntry(QStringLiteral("2"))->positionMs, 0);
    EXPECT_EQ(reread.movieEntry(QStringLiteral("2"))->durationMs, 100000);
    EXPECT_DOUBLE_EQ(reread.progressFor(QStringLiteral("movie"), QStringLiteral("2")), 0.0);
    EXPECT_DOUBLE_EQ(reread.progressFor(QStringLiteral("movie"), QStringLiteral("1")), 0.4);
    EXPECT_EQ(idsOf(reread.continueMovies()), QStringList{QStringLiteral("1")});
}

// The history holds 300 entries and makes room by update time. Movie "150" has time 1 and the
// others 1000 or more, so it goes, while "0", the first one inserted, stays.
TEST(StateHistory, TheThreeHundredAndFirstTitleDropsTheOldest)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    runTask(store.load());
    // Update times deliberately not in insertion order: the oldest is "150".
    for (int i = 0; i < 300; ++i)
        runTask(store.upsert(movie(QString::number(i), 20000, 100000, i == 150 ? 1 : 1000 + i)));
    EXPECT_EQ(store.entries().size(), 300);
    runTask(store.upsert(movie(QStringLiteral("new"), 20000, 100000, 5000)));
    EXPECT_EQ(store.entries().size(), 300);
    EXPECT_FALSE(store.movieEntry(QStringLiteral("150")).has_value());
    EXPECT_TRUE(store.movieEntry(QStringLiteral("0")).has_value());
    EXPECT_EQ(store.entries().order.last(), QStringLiteral("movie:new"));

    WatchHistoryStore reread;
    runTask(reread.load());
    EXPECT_EQ(reread.entries().size(), 300);
    // The list of movies to continue has its own limit of 20, newest first, although all 300
    // entries are in progress.
    EXPECT_EQ(store.continueMovies().size(), 20);
    EXPECT_EQ(store.continueMovies().first().id, QStringLiteral("new"));
}

// Episode "e2" is saved after "e3" but carries the older time, so the choice within a series must
// follow the update time and not the order of saving.
TEST(StateHistory, ContinueSeriesShowsTheNewestEpisodeOfEachSeries)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    runTask(store.load());
    runTask(store.upsert(episode(QStringLiteral("e1"), QStringLiteral("S"), 100)));
    runTask(store.upsert(episode(QStringLiteral("e3"), QStringLiteral("S"), 300)));
    runTask(store.upsert(episode(QStringLiteral("e2"), QStringLiteral("S"), 200)));
    runTask(store.upsert(episode(QStringLiteral("x1"), QStringLiteral("T"), 250)));
    runTask(store.upsert(episode(QStringLiteral("lone"), QString(), 50)));
    WatchEntry finished = episode(QStringLiteral("f"), QStringLiteral("U"), 400);
    // A position at the end counts as finished; the upsert resets it to 0, which leaves series U
    // without anything to continue.
    finished.positionMs = finished.durationMs;
    runTask(store.upsert(finished));
    runTask(store.upsert(movie(QStringLiteral("m"), 20000, 0, 500)));

    // Ordered by time: 300, 250, 50. An episode without a series id is not merged into a group and
    // appears by itself.
    EXPECT_EQ(idsOf(store.continueSeries()), (QStringList{QStringLiteral("e3"), QStringLiteral("x1"), QStringLiteral("lone")}));
    EXPECT_EQ(idsOf(store.continueMovies()), QStringList{QStringLiteral("m")});
    // The latest entry of a series counts finished ones too.
    EXPECT_EQ(store.latestForSeries(QStringLiteral("U"))->id, QStringLiteral("f"));
    EXPECT_EQ(store.latestForSeries(QStringLiteral("S"))->id, QStringLiteral("e3"));
    // An empty series id matches nothing, even though "lone" is stored with one.
    EXPECT_FALSE(store.latestForSeries(QString()).has_value());
    // For a series the progress is that of its latest episode, here 60000 / 1200000.
    EXPECT_DOUBLE_EQ(store.progressFor(QStringLiteral("series"), QStringLiteral("S")), 0.05);
    EXPECT_DOUBLE_EQ(store.progressFor(QStringLiteral("live"), QStringLiteral("S")), 0.0);
    EXPECT_TRUE(store.episodeEntry(QStringLiteral("e2")).has_value());
    // Movies and episodes have separate keys, so an episode's id finds nothing among the movies.
    EXPECT_FALSE(store.movieEntry(QStringLiteral("e2")).has_value());
}

// The player's position is given in microseconds and stored in milliseconds. The returned flag
// tells whether anything was saved.
TEST(StateHistory, SaveResumePoint)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    runTask(store.load());
    ResumeTarget target;
    target.kind = WatchStreamType::seriesEpisode;
    target.id = QStringLiteral("e9");
    target.seriesId = QStringLiteral("S");
    target.season = 1;
    target.episode = 2;

    EXPECT_FALSE(runTask(store.saveResumePoint(target, 0, 0, 1))); // never started
    EXPECT_FALSE(prefs.store().contains(PrefKeys::watchHistory));
    ResumeTarget live;
    live.id = QStringLiteral("ch1");
    // Five seconds of playback are not saved either when the target's kind is left unset, as it is
    // for this live channel.
    EXPECT_FALSE(runTask(store.saveResumePoint(live, 5'000'000, 0, 1)));

    EXPECT_TRUE(runTask(store.saveResumePoint(target, 61'999'999, 0, 77)));
    const auto e = store.episodeEntry(QStringLiteral("e9"));
    ASSERT_TRUE(e.has_value());
    // 61,999,999 microseconds are 61999 ms with the rest cut off. The unknown duration stays 0.
    EXPECT_EQ(e->positionMs, 61999);
    EXPECT_EQ(e->durationMs, 0);
    EXPECT_EQ(e->updatedAtMs, 77);
    EXPECT_EQ(e->episode, 2);
    EXPECT_TRUE(prefs.store().contains(PrefKeys::watchHistory));
}

// A damaged document loads as an empty history. The load still counts, so the next upsert may
// write and replaces the broken text with a valid document of one entry.
TEST(StateHistory, MalformedStoredHistoryIsReplacedOnTheNextUpsert)
{
    ScopedPrefs prefs;
    prefs.store().setString(PrefKeys::watchHistory, QStringLiteral("{broken"));
    WatchHistoryStore store;
    runTask(store.load());
    EXPECT_TRUE(store.entries().isEmpty());
    runTask(store.upsert(movie(QStringLiteral("1"), 20000, 0, 1)));
    EXPECT_EQ(decodeWatchHistory(*prefs.store().getString(PrefKeys::watchHistory)).size(), 1);
}

// Writing without having read would replace the stored history with the few entries in memory. The
// early upsert therefore throws and leaves both stored entries untouched.
TEST(StateHistory, NothingIsWrittenBeforeALoadAndEarlierUpdatesSurviveIt)
{
    ScopedPrefs prefs;
    WatchHistoryMap stored;
    stored.put(movie(QStringLiteral("old"), 20000, 100000, 1));
    stored.put(movie(QStringLiteral("both"), 20000, 100000, 2));
    prefs.store().setString(PrefKeys::watchHistory, QString::fromUtf8(encodeWatchHistory(stored)));

    WatchHistoryStore store;
    EXPECT_THROW(runTask(store.upsert(movie(QStringLiteral("both"), 50000, 100000, 3))), PrefsWriteError);
    EXPECT_EQ(decodeWatchHistory(*prefs.store().getString(PrefKeys::watchHistory)).size(), 2);

    runTask(store.load());
    EXPECT_EQ(store.movieEntry(QStringLiteral("old"))->positionMs, 20000);
    // The update made before the load, with time 3, replaces the stored one with time 2, while
    // "old", which was not updated, comes from the preferences.
    EXPECT_EQ(store.movieEntry(QStringLiteral("both"))->positionMs, 50000);
    runTask(store.upsert(movie(QStringLiteral("new"), 20000, 100000, 4)));
    EXPECT_EQ(decodeWatchHistory(*prefs.store().getString(PrefKeys::watchHistory)).size(), 3);
}

// Updates waiting for a load are kept by key and capped like the history itself. The 144 saves of
// "long" thus count once, and the wait cannot grow without limit.
TEST(StateHistory, UpdatesBeforeALoadKeepOnePerKey)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    // Twelve minutes of one movie saved every 5 s, and more distinct titles
    // than the history keeps, all while the stored history is unread.
    for (int i = 1; i <= 144; ++i)
        EXPECT_THROW(runTask(store.upsert(movie(QStringLiteral("long"), 20000 + i * 5000, 10000000, i))),
                     PrefsWriteError);
    EXPECT_EQ(store.unsavedCount(), 1);
    for (int i = 0; i < 310; ++i)
        EXPECT_THROW(runTask(store.upsert(movie(QStringLiteral("t%1").arg(i), 20000, 100000, 1000 + i))),
                     PrefsWriteError);
    // The 310 titles and "long" make 311 keys, more than may be kept.
    EXPECT_EQ(store.unsavedCount(), WatchHistoryStore::maxEntries);

    runTask(store.load());
    // The load takes over the waiting updates, so none is left to be merged a second time.
    EXPECT_EQ(store.unsavedCount(), 0);
    EXPECT_EQ(store.entries().size(), WatchHistoryStore::maxEntries);
    EXPECT_TRUE(store.movieEntry(QStringLiteral("t309")).has_value());
    // Its newest time is 144, older than any of the other titles, which start at 1000, so it is
    // among the first to go.
    EXPECT_FALSE(store.movieEntry(QStringLiteral("long")).has_value());
}

// A write error reaches the caller, yet the new entry stays in memory, so the running session
// still shows it.
TEST(StateHistory, AFailedWriteFailsTheUpsertAndKeepsTheUpdateInMemory)
{
    ScopedPrefs prefs;
    WatchHistoryStore store;
    runTask(store.load());
    runTask(store.upsert(movie(QStringLiteral("1"), 20000, 100000, 1)));
    // The store's file turns into a folder: it can neither be read nor replaced.
    const QString path = prefs.store().filePath();
    // The file has to go first, since a folder cannot be created at a path that a file occupies.
    QFile::remove(path);
    // Without the folder in place the next write could succeed and the test would prove nothing,
    // so it stops here.
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_THROW(runTask(store.upsert(movie(QStringLiteral("2"), 30000, 100000, 2))), PrefsWriteError);
    EXPECT_TRUE(store.movieEntry(QStringLiteral("2")).has_value());
    EXPECT_EQ(store.entries().size(), 2);
}
