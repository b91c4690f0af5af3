// The details screen: its rules as tables (resume time, stars, script
// direction, the series' resume target), the state's load and watch flows
// with scripted provider replies and a scripted prompt, the real resume
// prompt driven by keys, the player page's surface hand-over, and the page
// itself offscreen.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/watch_history_store.h"
#include "screens/details/details_logic.h"
#include "screens/details/details_screen_state.h"
#include "screens/details/resume_prompt.h"
#include "tests/support/catalogue_generator.h"
#include "components/app_keys.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QAbstractItemModelTester>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// ---- fixtures ----

// Details replies as the provider sends them; a call can be held until the
// test opens its gate, or fail.
class ScriptedDetails : public CatalogueLoader {
public:
    // The default is an empty JSON object, so a test that scripts no reply still gets a document
    // to parse.
    QByteArray reply = "{}";
    bool fail = false;
    // Calls (1-based) that wait until `release` is set.
    QList<int> held;
    // The gate is shared rather than a plain flag, because a waiting call keeps its own copy of
    // the pointer and goes on polling that same flag whatever happens to this member.
    std::shared_ptr<bool> release = std::make_shared<bool>(false);
    // Counts the calls as they begin, including those that are then held or fail, so a test can
    // tell a repeated request from a single one.
    int calls = 0;

    // An empty part that only echoes its step: the tests here script the details reply, not the
    // catalogue itself.
    QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials) override
    {
        CataloguePart part;
        part.step = step;
        co_return part;
    }
    QCoro::Task<QList<StreamItem>> loadRadios() override { co_return QList<StreamItem>{}; }
    QCoro::Task<JsonDoc> fetchDetailsReply(ProviderCredentials, StreamItem) override
    {
        // Everything scripted is copied before the first suspension. A test may change the reply
        // or the failure flag while a call is held, and that changes later calls only.
        const int call = ++calls;
        const std::shared_ptr<bool> gate = release;
        const QByteArray body = reply;
        const bool failing = fail;
        // Whether a call is held is decided once, by its number. A held call polls every 5 ms and
        // ends only when the test sets the flag, so a test that holds a call also has to open the
        // gate.
        if (held.contains(call)) {
            while (!*gate)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        // The failure comes after the gate, so one call can be both held and failing.
        if (failing)
            throw std::runtime_error("provider unreachable");
        co_return JsonDoc::parse(body);
    }
};

// A series-info reply: seasons numbered from 1, with this many episodes each.
// Episode ids are "<season><nn>" (season 2, episode 3: "203").
QByteArray seriesReply(const QList<int> &episodesPerSeason, const QString &name = QStringLiteral("The Series"))
{
    // The name goes into the JSON unescaped, so it must not contain a quote or a backslash.
    QByteArray out = R"({"info":{"name":")" + name.toUtf8() + R"(","plot":"A plot.","rating":"7.5","rating_5based":3.7},"episodes":{)";
    // Seasons count from 1 while the list counts from 0. For {3, 4} this writes season "1" with
    // episodes 101 to 103 and season "2" with 201 to 204.
    for (int s = 1; s <= episodesPerSeason.size(); ++s) {
        if (s > 1)
            out += ',';
        out += '"' + QByteArray::number(s) + "\":[";
        for (int e = 1; e <= episodesPerSeason[s - 1]; ++e) {
            if (e > 1)
                out += ',';
            // Each arg() fills every place of the lowest marker left, so %2 goes into both the id
            // and the title. It is padded to at least two digits: season 1, episode 3 gives "103"
            // and "Episode 03", while episode 130 gives "1130". The episode_num stays unpadded.
            out += QStringLiteral(R"({"id":"%1%2","episode_num":%3,"title":"Episode %2","container_extension":"mkv","info":{"duration":"00:42:00"}})")
                       .arg(s)
                       .arg(e, 2, 10, QLatin1Char('0'))
                       .arg(e)
                       .toUtf8();
        }
        out += ']';
    }
    out += "}}";
    return out;
}

// The id matches the "7" that the movie tests give their item. The container is mkv because the
// fallback without a reply is mp4, which lets a test tell where the extension came from.
QByteArray movieReply()
{
    return R"({"info":{"name":"The Movie","plot":"Plot.","genre":"Drama","duration":"01:40:00"},)"
           R"("movie_data":{"stream_id":7,"container_extension":"mkv"}})";
}

// Year, rating and poster are filled in because the screen falls back to them when the details
// cannot be loaded. The poster address is on the local machine, so the tests ask no outside host
// for an image.
StreamItem makeItem(const QString &type, const QString &id, const QString &name = QStringLiteral("Item"))
{
    StreamItem s;
    s.type = type;
    s.id = id;
    s.name = name;
    s.year = QStringLiteral("2021");
    s.rating = QStringLiteral("6.1");
    s.poster = QStringLiteral("http://127.0.0.1:9/poster.jpg");
    return s;
}

// The last time, `at`, orders the entries: the one with the highest value is the latest. For an
// episode the series id has to be the item's id, or the entry does not belong to that series; a
// movie leaves it empty.
WatchEntry entry(WatchStreamType kind, const QString &id, qint64 positionMs, qint64 durationMs, qint64 at,
                 const QString &seriesId = {})
{
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.positionMs = positionMs;
    e.durationMs = durationMs;
    e.updatedAtMs = at;
    return e;
}

// The choice is taken by value, so it is copied into the coroutine's frame and does not depend on
// the caller's variable.
QCoro::Task<std::optional<ResumeChoice>> answerWith(std::optional<ResumeChoice> choice)
{
    co_return choice;
}

// Stands for a playback that ends at once, so a watch flow runs to its end without a player.
QCoro::Task<void> nothing()
{
    co_return;
}

// Free coroutines: GCC 12 does not resume a coroutine lambda reliably.
QCoro::Task<void> loadAndMark(DetailsScreenState *state, bool *done)
{
    // The state and the flag are borrowed pointers, so both have to outlive this coroutine; the
    // caller waits for the flag before they go out of scope. If the load throws, the flag stays
    // false.
    auto loaded = state->loadDetails();
    co_await std::move(loaded);
    *done = true;
}

QCoro::Task<void> openAndMark(DetailsScreenState *state, PageAction::Fn action, bool *done)
{
    // The flag turns true only when openPlayer() has run to its end, which is how a test sees
    // whether the player is still being waited for.
    auto opened = state->openPlayer(std::move(action));
    co_await std::move(opened);
    *done = true;
}

// A controller over scripted details and a fresh preferences store, and the
// state of one details screen with a scripted prompt and a recorded start.
struct DetailsRig {
    // Declared first, so the fresh store is in place before the controller is built and goes away
    // after it.
    ScopedPrefs prefs;
    std::shared_ptr<ScriptedDetails> provider = std::make_shared<ScriptedDetails>();
    std::unique_ptr<AppController> controller;
    // Declared after the controller it points to, so it is destroyed before it.
    DetailsScreenState state;
    // Read when the prompt is asked, not when the rig is built, so a test can set it at any time
    // before the watch flow. No value means the prompt was dismissed.
    std::optional<ResumeChoice> answer = ResumeChoice::resume;
    QList<qint64> prompts;
    // Runs in step with `prompts`: the season that was selected when each prompt was asked. It
    // shows that the switch of season comes before the question.
    QStringList seasonAtPrompt;
    QList<DetailsScreenState::PlayRequest> started;

    // Settings and history are loaded to the end before the state sees the controller, so the
    // state starts from a loaded store. The two callbacks capture the rig's address, so a rig has
    // to stay where it was built.
    explicit DetailsRig(const StreamItem &item)
    {
        AppControllerDeps deps;
        deps.catalogue = provider;
        controller = std::make_unique<AppController>(deps);
        runTask(controller->settings()->load());
        runTask(controller->history()->load());
        state.setController(controller.get());
        state.setItem(item);
        state.setResumeAsker([this](qint64 positionMs) {
            prompts << positionMs;
            seasonAtPrompt << state.selectedSeason();
            return answerWith(answer);
        });
        // Playback is only recorded. The size of this list tells whether anything was played, and
        // its entries tell with which options.
        state.setPlaybackStarter([this](DetailsScreenState::PlayRequest request) {
            started << request;
            return nothing();
        });
    }
    // The body of a destructor runs before the members are destroyed, so the controller is
    // disposed of while the state, the provider and the store still exist.
    ~DetailsRig() { controller->dispose(); }
    // Runs the write to its end, so the entry is in the history when the call returns and the next
    // watch flow can find it.
    void remember(const WatchEntry &e) { runTask(controller->history()->upsert(e)); }
};

// Season 1 has episodes 101 to 103 and season 2 has 201 to 204; the expected ids in the rules
// below rely on this.
ContentDetails twoSeasons()
{
    StreamItem series = makeItem(QStringLiteral("series"), QStringLiteral("77"));
    return ContentDetails::fromSeriesInfo(JsonDoc::parse(seriesReply({3, 4})).root(), series);
}

} // namespace

// ---- rules ----

TEST(DetailsRules, ResumeTimeText)
{
    // Milliseconds are cut off, not rounded: 20999 gives 00:20. Hours appear from 3600000 on and
    // are not padded: 3725000 ms is 3725 s, that is 1 h, 2 min and 5 s, so 1:02:05. Negative times
    // count as zero.
    const std::pair<qint64, const char *> cases[] = {
        {3725000, "1:02:05"}, {59000, "00:59"},   {0, "00:00"},      {-5000, "00:00"},    {20999, "00:20"},
        {309000, "05:09"},    {3909000, "1:05:09"}, {3600000, "1:00:00"}, {36000000, "10:00:00"}, {3599999, "59:59"},
    };
    for (const auto &[ms, text] : cases)
        EXPECT_EQ(formatResumeTime(ms), QString::fromLatin1(text)) << ms;
}

TEST(DetailsRules, FilledStars)
{
    // Halves round up (2.5 gives 3, 2.49 gives 2) and the result is kept between 0 and 5. Infinity
    // is treated like NaN and gives 0, not the upper limit of 5.
    const std::pair<double, int> cases[] = {
        {2.5, 3}, {2.49, 2}, {3.5, 4}, {-1.0, 0}, {-0.5, 0}, {7.0, 5}, {5.0, 5}, {0.0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto &[value, filled] : cases)
        EXPECT_EQ(filledStarCount(value), filled) << value;
}

TEST(DetailsRules, ArabicScriptDecidesTheTitleDirection)
{
    // One Arabic character anywhere is enough, as the mixed title shows. The single characters
    // test the edges of the extra blocks, where a wrong range limit would show.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("The Movie"), false},
        {QString::fromUtf8("المسلسل"), true},
        {QString::fromUtf8("Season 2 - الموسم"), true},
        {QString(QChar(0x0750)), true},   // Arabic Supplement
        {QString(QChar(0x08A0)), true},   // Arabic Extended-A
        {QString(QChar(0x08FF)), true},
        {QString(QChar(0x0700)), false},  // Syriac, between the blocks
        {QString::fromUtf8("שלום"), false}, // Hebrew is right to left too, but not looked for
        {QString(), false},
    };
    for (const auto &[text, rtl] : cases)
        EXPECT_EQ(hasArabicScript(text), rtl) << text.toStdString();
}

TEST(DetailsRules, EpisodeTileLabelAndMetaLine)
{
    // A number of zero or less is left out, and so is an empty title; with neither, the tile falls
    // back to the episode's id so that it is never blank.
    const struct {
        int number;
        const char *title;
        const char *label;
    } episodes[] = {{3, "Pilot", "E3  Pilot"}, {3, "", "E3"}, {0, "Pilot", "Pilot"}, {0, "", "ep-9"}, {-1, "", "ep-9"}};
    for (const auto &c : episodes) {
        EpisodeInfo e;
        e.id = QStringLiteral("ep-9");
        e.number = c.number;
        e.title = QString::fromLatin1(c.title);
        EXPECT_EQ(episodeTileLabel(e), QString::fromLatin1(c.label)) << c.label;
    }
    ContentDetails d;
    d.year = QStringLiteral("2020");
    d.duration = QStringLiteral("01:40:00");
    EXPECT_EQ(detailsMetaLine(d), QStringLiteral("2020  01:40:00")); // no genres: no gap left for them
    // The genres stand between year and duration. With the year missing, the line starts with them
    // and has no leading gap.
    d.genres = QStringLiteral("Drama  Crime");
    d.year.clear();
    EXPECT_EQ(detailsMetaLine(d), QStringLiteral("Drama  Crime  01:40:00"));
}

TEST(DetailsRules, SeriesResumeTarget)
{
    const ContentDetails details = twoSeasons();
    const WatchStreamType ep = WatchStreamType::seriesEpisode;
    // A saved entry wins only if it is resumable and still listed, and then it wins over the
    // selected season. Position 590000 of 600000 is about 98 %, which counts as finished, and
    // 14000 ms is below the 15 s minimum; both fall back to the first episode of the selected
    // season.
    const struct Case {
        const char *name;
        std::optional<WatchEntry> latest;
        const char *selected;
        const char *target;
    } cases[] = {
        {"no resume point: first of the selected season", std::nullopt, "1", "101"},
        {"no resume point, season 2 selected", std::nullopt, "2", "201"},
        {"latest in progress, in another season", entry(ep, "203", 60000, 600000, 5), "1", "203"},
        {"latest finished", entry(ep, "203", 590000, 600000, 5), "1", "101"},
        {"latest under 15 s", entry(ep, "203", 14000, 600000, 5), "1", "101"},
        {"latest no longer listed", entry(ep, "999", 60000, 600000, 5), "2", "201"},
        {"nothing selected yet", std::nullopt, "", "101"},
    };
    for (const Case &c : cases) {
        const std::optional<EpisodeInfo> target = resumeTarget(details, QString::fromLatin1(c.selected), c.latest);
        ASSERT_TRUE(target) << c.name;
        EXPECT_EQ(target->id, QString::fromLatin1(c.target)) << c.name;
    }
    // Without details, or with details that list no season, there is no target, and callers have
    // to expect that.
    EXPECT_FALSE(resumeTarget(std::nullopt, QStringLiteral("1"), std::nullopt));
    EXPECT_FALSE(resumeTarget(ContentDetails{}, QString(), std::nullopt)) << "no seasons";

    // The season of an episode: where it is listed, else the current one.
    const std::tuple<const char *, const char *, const char *> seasons[] = {
        {"203", "1", "2"}, {"101", "2", "1"}, {"999", "2", "2"}, {"999", "7", "1"}};
    // The last row is the double fallback: episode 999 is in no season and season 7 does not
    // exist, so the first season is taken.
    for (const auto &[episode, selected, season] : seasons) {
        const SeasonInfo *s = seasonOfEpisode(details, QString::fromLatin1(selected), QString::fromLatin1(episode));
        ASSERT_TRUE(s) << episode;
        EXPECT_EQ(s->label, QString::fromLatin1(season)) << episode << " with " << selected << " selected";
    }
}

// ---- the state's flows ----

TEST(DetailsState, AFailedLoadShowsTheItemAlone)
{
    const StreamItem movie = makeItem(QStringLiteral("movie"), QStringLiteral("5"), QStringLiteral("Fallback Film"));
    DetailsRig rig(movie);
    rig.provider->fail = true;
    // A screen counts as loading from the start, before any load was asked for.
    EXPECT_TRUE(rig.state.loading());
    runTask(rig.state.loadDetails());
    EXPECT_FALSE(rig.state.loading());
    ASSERT_TRUE(rig.state.details());
    // The failed load still leaves details behind, built from the item alone, so title, year,
    // rating and poster come from makeItem().
    EXPECT_EQ(rig.state.title(), QStringLiteral("Fallback Film"));
    EXPECT_EQ(rig.state.metaLine(), QStringLiteral("2021"));
    EXPECT_EQ(rig.state.ratingText(), QStringLiteral("6.1"));
    // The fallback has the rating as text only; the 6.1 does not fill any stars.
    EXPECT_EQ(rig.state.filledStars(), 0);
    EXPECT_EQ(rig.state.posterUrl(), movie.poster);
    EXPECT_EQ(rig.state.backdropUrl(), movie.poster);
    EXPECT_TRUE(rig.state.plot().isEmpty());
    EXPECT_FALSE(rig.state.hasSeasons());

    // Watching after it still plays, with the fallback's container.
    runTask(rig.state.watchFlow(std::nullopt));
    // An ASSERT rather than an EXPECT, because the lines after it read the first entry of the
    // list.
    ASSERT_EQ(rig.started.size(), 1);
    EXPECT_EQ(rig.started[0].options.containerExtension, QStringLiteral("mp4"));
    EXPECT_EQ(rig.started[0].item.id, movie.id);
}

TEST(DetailsState, AFailedSecondLoadKeepsWhatTheFirstBrought)
{
    DetailsRig rig(makeItem(QStringLiteral("series"), QStringLiteral("77")));
    rig.provider->reply = seriesReply({2});
    runTask(rig.state.loadDetails());
    rig.provider->fail = true;
    runTask(rig.state.loadDetails());
    // The item's own name is "Item", so this title proves that the first reply's details are still
    // there and were not replaced by the fallback.
    EXPECT_EQ(rig.state.title(), QStringLiteral("The Series"));
    EXPECT_TRUE(rig.state.hasSeasons());
}

TEST(DetailsState, WatchDuringTheFirstLoadWaitsForASecondLoad)
{
    DetailsRig rig(makeItem(QStringLiteral("movie"), QStringLiteral("7")));
    rig.provider->reply = movieReply();
    // Only the first call waits. The second one, made by the watch flow, gets its reply at once.
    rig.provider->held = {1};
    bool firstDone = false;
    // The load runs up to the closed gate before this returns, so the state is loading and call 1
    // is taken when the watch flow begins.
    spawnGuarded(loadAndMark(&rig.state, &firstDone));
    ASSERT_TRUE(rig.state.loading());

    runTask(rig.state.watchFlow(std::nullopt));
    EXPECT_EQ(rig.provider->calls, 2);
    EXPECT_FALSE(firstDone) << "the first load is still held";
    // The second load has ended the loading state, although the first is still waiting.
    EXPECT_FALSE(rig.state.loading());
    ASSERT_EQ(rig.started.size(), 1);
    EXPECT_EQ(rig.started[0].options.containerExtension, QStringLiteral("mkv")) << "from the second load's details";

    *rig.provider->release = true;
    // The first load still uses the rig and the flag, so the test must not return before it has
    // finished.
    while (!firstDone)
        spinFor(5);
}

TEST(DetailsState, ResumePromptDecidesTheStart)
{
    const WatchStreamType movie = WatchStreamType::movie;
    const struct Case {
        const char *name;
        // The two limits are tested at their edges: 14999 is one millisecond short of 15 s, and
        // 570000 of 600000 is exactly 95 %, which already counts as finished. Neither leads to a
        // prompt.
        std::optional<WatchEntry> saved;
        std::optional<ResumeChoice> answer;
        bool prompted;
        std::optional<qint64> start; // none: nothing plays
    } cases[] = {
        {"no resume point", std::nullopt, ResumeChoice::resume, false, 0},
        {"under 15 s", entry(movie, "7", 14999, 600000, 1), ResumeChoice::resume, false, 0},
        {"at 95 %", entry(movie, "7", 570000, 600000, 1), ResumeChoice::resume, false, 0},
        {"dismissed", entry(movie, "7", 61000, 600000, 1), std::nullopt, true, std::nullopt},
        {"start over", entry(movie, "7", 61000, 600000, 1), ResumeChoice::startOver, true, 0},
        {"resume", entry(movie, "7", 61000, 600000, 1), ResumeChoice::resume, true, 61000},
        {"another movie's point", entry(movie, "8", 61000, 600000, 1), ResumeChoice::resume, false, 0},
    };
    for (const Case &c : cases) {
        // A new rig for each case, so that a resume point saved by one does not reach the next.
        DetailsRig rig(makeItem(QStringLiteral("movie"), QStringLiteral("7")));
        rig.provider->reply = movieReply();
        runTask(rig.state.loadDetails());
        if (c.saved)
            rig.remember(*c.saved);
        rig.answer = c.answer;
        runTask(rig.state.watchFlow(std::nullopt));
        EXPECT_EQ(!rig.prompts.isEmpty(), c.prompted) << c.name;
        // A failed EXPECT does not stop the test, so the list is checked again before its first
        // entry is read.
        if (c.prompted && !rig.prompts.isEmpty()) {
            EXPECT_EQ(rig.prompts[0], c.saved->positionMs) << c.name;
        }
        // This asks whether a start is expected at all, not whether it is nonzero: a start of 0
        // still means one playback, from the beginning.
        ASSERT_EQ(rig.started.size(), c.start ? 1 : 0) << c.name;
        if (c.start) {
            EXPECT_EQ(rig.started[0].options.startPositionMs, *c.start) << c.name;
        }
    }
}

TEST(DetailsState, SeriesPlaysItsResumeTargetAfterSelectingItsSeason)
{
    const WatchStreamType ep = WatchStreamType::seriesEpisode;
    const struct Case {
        const char *name;
        // In the third case episode 203 has the later time, 9 against 4, and is finished at 599000
        // of 600000. The older entry for 202 is not used in its place, so the series starts at 101
        // without a prompt.
        QList<WatchEntry> saved;
        std::optional<QString> tile; // an episode tile instead of the watch button
        const char *episode;
        int season;
        int number;
        const char *seasonAtPrompt; // empty: no prompt
        qint64 start;
    } cases[] = {
        {"first episode without history", {}, std::nullopt, "101", 1, 1, "", 0},
        {"in progress in season 2", {entry(ep, "203", 90000, 600000, 5, "77")}, std::nullopt, "203", 2, 3, "2", 90000},
        {"latest finished, older in progress",
         {entry(ep, "202", 90000, 600000, 4, "77"), entry(ep, "203", 599000, 600000, 9, "77")}, std::nullopt, "101", 1, 1,
         "", 0},
        {"latest no longer listed", {entry(ep, "999", 90000, 600000, 5, "77")}, std::nullopt, "101", 1, 1, "", 0},
        {"a tile of season 2", {entry(ep, "202", 90000, 600000, 5, "77")}, QStringLiteral("202"), "202", 2, 2, "2", 90000},
    };
    for (const Case &c : cases) {
        DetailsRig rig(makeItem(QStringLiteral("series"), QStringLiteral("77")));
        rig.provider->reply = seriesReply({3, 4});
        runTask(rig.state.loadDetails());
        // Season 1 has to be selected at the start, or the cases in season 2 would not show that
        // the flow switches the season.
        ASSERT_EQ(rig.state.selectedSeason(), QStringLiteral("1")) << c.name;
        for (const WatchEntry &e : c.saved)
            rig.remember(e);
        std::optional<EpisodeInfo> tile;
        if (c.tile) {
            for (const SeasonInfo &s : rig.state.details()->seasons)
                for (const EpisodeInfo &e : s.episodes)
                    if (e.id == *c.tile)
                        tile = e;
        }
        runTask(rig.state.watchFlow(tile));
        ASSERT_EQ(rig.started.size(), 1) << c.name;
        const AppController::PlayOptions &o = rig.started[0].options;
        // The item stays the series; which episode plays is carried by the options alone.
        EXPECT_EQ(rig.started[0].item.id, QStringLiteral("77")) << c.name;
        EXPECT_EQ(o.episodeId, QString::fromLatin1(c.episode)) << c.name;
        EXPECT_EQ(o.season, c.season) << c.name;
        EXPECT_EQ(o.episode, c.number) << c.name;
        EXPECT_EQ(o.containerExtension, QStringLiteral("mkv")) << c.name;
        EXPECT_EQ(o.startPositionMs, c.start) << c.name;
        EXPECT_FALSE(o.zapList.has_value()) << c.name;
        // Without a prompt the list is empty and value(0) gives an empty string, which equals the
        // empty text in the case table.
        EXPECT_EQ(rig.seasonAtPrompt.value(0), QString::fromLatin1(c.seasonAtPrompt)) << c.name;
        EXPECT_EQ(rig.state.selectedSeason(), QString::number(c.season)) << c.name;
    }
}

TEST(DetailsState, SeriesWithoutEpisodesPlaysNothing)
{
    DetailsRig rig(makeItem(QStringLiteral("series"), QStringLiteral("77")));
    rig.provider->reply = R"({"info":{"name":"Empty"},"episodes":{}})";
    runTask(rig.state.loadDetails());
    runTask(rig.state.watchFlow(std::nullopt));
    EXPECT_EQ(rig.provider->calls, 2) << "the series is asked for again before giving up";
    EXPECT_TRUE(rig.started.isEmpty());
    EXPECT_TRUE(rig.prompts.isEmpty());
}

TEST(DetailsState, ListsEveryEpisodeOfTheSeasonWithProgressAndFollowsTheSeason)
{
    DetailsRig rig(makeItem(QStringLiteral("series"), QStringLiteral("77")));
    // Season 1 is long and season 2 short, so selecting the other season later has to shrink the
    // list from 55 rows to 2.
    rig.provider->reply = seriesReply({55, 2});
    // The models keep to the rules views rely on through every change below.
    QAbstractItemModelTester tilesTester(rig.state.episodes(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Both testers are attached before the load, so they also watch the models being filled. In
    // fatal mode a broken model rule ends the test program instead of only logging a warning.
    QAbstractItemModelTester chipsTester(rig.state.seasons(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    runTask(rig.state.loadDetails());
    EpisodeTileModel *tiles = rig.state.episodes();
    // Every episode of a long season, the 41st and later included.
    ASSERT_EQ(tiles->rowCount(), 55);
    // Rows count from 0, so row 40 is the 41st episode, with id 141, and row 54 is the last one.
    EXPECT_EQ(tiles->data(tiles->index(40), EpisodeTileModel::EpisodeIdRole).toString(), QStringLiteral("141"));
    EXPECT_EQ(tiles->data(tiles->index(54), EpisodeTileModel::EpisodeIdRole).toString(), QStringLiteral("155"));
    EXPECT_EQ(tiles->data(tiles->index(0), EpisodeTileModel::LabelRole).toString(), QStringLiteral("E1  Episode 01"));
    EXPECT_EQ(rig.state.seasons()->rowCount(), 2);

    // Watch progress arrives as a change of that row only.
    int changedRow = -1;
    QObject::connect(tiles, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &) { changedRow = from.row(); });
    rig.remember(entry(WatchStreamType::seriesEpisode, "103", 300000, 600000, 1, "77"));
    // The entry was written straight to the history store, so the controller is notified by hand.
    // Episode 103 is the third of its season, hence row 2, and 300000 of 600000 gives a progress
    // of 0.5.
    rig.controller->notify();
    EXPECT_EQ(changedRow, 2);
    EXPECT_DOUBLE_EQ(tiles->data(tiles->index(2), EpisodeTileModel::ProgressRole).toDouble(), 0.5);

    rig.state.selectSeason(QStringLiteral("2"));
    EXPECT_EQ(tiles->rowCount(), 2);
    // Both chips are checked: selecting one season also has to clear the mark on the other.
    EXPECT_TRUE(rig.state.seasons()->data(rig.state.seasons()->index(1), SeasonChipModel::SelectedRole).toBool());
    EXPECT_FALSE(rig.state.seasons()->data(rig.state.seasons()->index(0), SeasonChipModel::SelectedRole).toBool());
}

TEST(DetailsState, FavouriteFollowsTheSettings)
{
    DetailsRig rig(makeItem(QStringLiteral("movie"), QStringLiteral("7")));
    EXPECT_FALSE(rig.state.favourite());
    rig.state.toggleFavourite();
    // The toggle takes effect through the settings and may not be done when the call returns, so
    // the test waits up to two seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.state.favourite(); }, 2000));
    EXPECT_TRUE(rig.controller->settings()->isVodFavourite(QStringLiteral("7")));
    rig.state.toggleFavourite();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.state.favourite(); }, 2000));
}

// ---- the resume prompt ----

TEST(ResumePrompt, KeysChooseAndEscapeDismisses)
{
    ScopedPrefs prefs;
    ScreenView view(QSize(1280, 720));
    // A bare page that has the focus is enough for the prompt to open over.
    ASSERT_TRUE(view.loadQml("import QtQuick\nRectangle { color: \"#000000\"; focus: true }")) << qPrintable(view.error());
    // The host belongs to the engine, so this one pointer serves every case on the same view.
    DialogHost *host = DialogHost::forEngine(view.window().engine());
    const struct Case {
        const char *name;
        QList<int> keys;
        std::optional<ResumeChoice> choice;
    } cases[] = {
        {"OK on the focused resume row", {Qt::Key_Return}, ResumeChoice::resume},
        {"down to start over", {Qt::Key_Down, Qt::Key_Return}, ResumeChoice::startOver},
        {"Escape", {Qt::Key_Escape}, std::nullopt},
    };
    for (const Case &c : cases) {
        // The task is kept and not waited for yet: it finishes only when the prompt is answered,
        // and the keys that answer it are sent further down.
        auto flow = showResumePrompt(view.root(), 3725000);
        ASSERT_TRUE(view.waitUntil([&] { return host->openCount() == 1 && host->topLabel() == "resume"; })) << c.name;
        // Keys go to the item with the focus, so they must not be sent before the prompt's first
        // row has it.
        ASSERT_TRUE(view.waitUntil([&] { return view.focusedName() == "resumeFrom"; })) << c.name;
        QQuickItem *row = view.find("resumeFrom");
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->property("label").toString().contains("1:02:05")) << qPrintable(row->property("label").toString());
        if (QString(c.name) == "Escape") {
            QTest::qWait(250);
            if (!qEnvironmentVariableIsEmpty("TARVELION_SCREENSHOT_DIR") && view.waitForFrame())
                view.grab().save(qEnvironmentVariable("TARVELION_SCREENSHOT_DIR") + "/resume-prompt.png");
        }
        for (int k : c.keys)
            view.key(k);
        // The flow ends with the choice, or with no value after Escape.
        EXPECT_EQ(runTask(std::move(flow)), c.choice) << c.name;
        // The next case waits for exactly one open dialog, so this one has to be gone first.
        ASSERT_TRUE(view.waitUntil([&] { return host->openCount() == 0; })) << c.name;
    }
    EXPECT_EQ(resumeChoiceText(ResumeChoice::startOver), QStringLiteral("ResumeChoice.startOver"));
}

// ---- the player page and the video surface ----

namespace {

// A stand-in for the player page: runs its start action once shown.
const char *kPlayerStandIn = R"(
import QtQuick
import Tarvelion
Item {
    required property AppController controller
    property bool embedded: true
    property PageAction startAction: null
    Component.onCompleted: if (startAction) startAction.run()
}
)";

// Records the order in which the video surface changes hands, so that a test can compare the whole
// sequence and not just the final state.
struct SurfaceLog {
    QList<PlayerSurface> seen;
    // The surface at the start, then each change.
    explicit SurfaceLog(AppController &c) : seen{c.playerSurface()}
    {
        QObject::connect(&c, &AppController::changed, [this, &c] {
            // The signal is raised for other changes too, so a surface equal to the last one is
            // not recorded again.
            if (seen.isEmpty() || seen.last() != c.playerSurface())
                seen << c.playerSurface();
        });
    }
};

// Notes which surface was current at the moment the start action ran. The pointers are borrowed
// and have to stay valid until then.
QCoro::Task<void> markRun(bool *ran, AppController *c, PlayerSurface *at)
{
    *ran = true;
    *at = c->playerSurface();
    co_return;
}

} // namespace

TEST(DetailsPlayer, TheSurfaceGoesToThePlayerAndBackAlsoWhenThePushFails)
{
    QTemporaryDir dir;
    const QString standIn = dir.filePath("PlayerStandIn.qml");
    {
        // The inner block closes the file, and so writes it out, before the QML engine reads it.
        QFile f(standIn);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPlayerStandIn);
    }
    const struct Case {
        const char *name;
        PlayerSurface from;
        bool pageExists;
        // Each hand-over passes through none, so the old owner gives the surface up before the new
        // one takes it. Starting from none, the first step changes nothing and is missing from the
        // log, and the way back ends at browse.
        QList<PlayerSurface> seen;
    } cases[] = {
        {"from browse", PlayerSurface::browse, true,
         {PlayerSurface::browse, PlayerSurface::none, PlayerSurface::player, PlayerSurface::none, PlayerSurface::browse}},
        {"none counts as browse", PlayerSurface::none, true,
         {PlayerSurface::none, PlayerSurface::player, PlayerSurface::none, PlayerSurface::browse}},
        {"from home", PlayerSurface::home, true,
         {PlayerSurface::home, PlayerSurface::none, PlayerSurface::player, PlayerSurface::none, PlayerSurface::home}},
        {"the page cannot be pushed", PlayerSurface::browse, false,
         {PlayerSurface::browse, PlayerSurface::none, PlayerSurface::player, PlayerSurface::none, PlayerSurface::browse}},
    };
    for (const Case &c : cases) {
        ScopedPrefs prefs;
        AppController controller{AppControllerDeps{}};
        // Declared after the controller, so the page is destroyed before the controller it points
        // to.
        ScreenView view(QSize(1280, 720));
        const StreamItem movie = makeItem(QStringLiteral("movie"), QStringLiteral("7"), QStringLiteral("Pushed"));
        ASSERT_TRUE(view.loadPage(QUrl("qrc:/Tarvelion/screens/details/DetailsScreen.qml"),
                                  {{"controller", QVariant::fromValue(&controller)}, {"item", QVariant::fromValue(movie)}}))
            << qPrintable(view.error());
        auto *state = view.root()->findChild<DetailsScreenState *>();
        ASSERT_TRUE(state);
        ASSERT_TRUE(view.waitUntil([&] { return !state->loading(); })) << c.name;
        // The second address names a page that does not exist, which makes the push fail.
        state->setPlayerPage(c.pageExists ? QUrl::fromLocalFile(standIn)
                                          : QUrl("qrc:/Tarvelion/screens/player/NoSuchPlayer.qml"));
        // Set before the log is created, so the starting surface is the log's first entry.
        controller.setPlayerSurface(c.from);
        SurfaceLog log(controller);

        bool ran = false;
        PlayerSurface ranOn = PlayerSurface::none;
        bool finished = false;
        // The lambda is an ordinary function that returns the task of markRun(), not a coroutine
        // itself. It captures locals by reference, so the test waits for `finished` before leaving
        // the loop body.
        spawnGuarded(openAndMark(state, [&] { return markRun(&ran, &controller, &ranOn); }, &finished));

        if (c.pageExists) {
            ASSERT_TRUE(view.waitUntil([&] { return view.pageDepth() == 2 && ran; }, 5000)) << c.name;
            EXPECT_EQ(ranOn, PlayerSurface::player) << c.name;
            EXPECT_EQ(controller.currentItem().value_or(StreamItem{}).id, movie.id) << "presented before the push";
            // While the player page is shown, openPlayer() has not finished; it goes on when the
            // page is popped.
            EXPECT_FALSE(finished) << c.name;
            EXPECT_TRUE(popPage(view.root()));
        }
        // Both ways end here: after the pop, or directly after the failed push. Either way the
        // details page is the only one left and the surface has been given back.
        ASSERT_TRUE(view.waitUntil([&] { return finished; }, 5000)) << c.name;
        EXPECT_EQ(view.pageDepth(), 1) << c.name;
        EXPECT_EQ(log.seen, c.seen) << c.name;
        EXPECT_EQ(controller.playerSurface(), c.from == PlayerSurface::none ? PlayerSurface::browse : c.from) << c.name;
        controller.dispose();
    }
}

// ---- the page ----

namespace {
void shot(ScreenView &view, const char *name)
{
    // Pictures are saved only when the variable names a folder; otherwise the test does not even
    // wait for a frame.
    const QString dir = qEnvironmentVariable("TARVELION_SCREENSHOT_DIR");
    if (!dir.isEmpty() && view.waitForFrame())
        view.grab().save(dir + u'/' + QLatin1String(name) + QStringLiteral(".png"));
}

// Walks the tree of visual children, without the root itself. isVisible() also takes hidden
// parents into account, but not scrolling, so an item outside the viewport still counts. The
// prefix "episode_" does not match "episodeProgress" because of its underscore.
int countItemsNamed(QQuickItem *root, const QString &prefix)
{
    int n = 0;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName().startsWith(prefix) && child->isVisible())
            ++n;
        n += countItemsNamed(child, prefix);
    }
    return n;
}
} // namespace

TEST(DetailsView, ADemoSeriesShowsItsSeasonsAndTheWatchButtonHasTheFocus)
{
    ScopedPrefs prefs;
    auto provider = std::make_shared<ScriptedDetails>();
    CatalogueShape shape;
    const QString seriesId = QString::number(kGeneratedSeriesIdBase + 4);
    provider->reply = generateSeriesInfo(shape, seriesId);
    AppControllerDeps deps;
    deps.catalogue = provider;
    AppController controller(deps);
    runTask(controller.settings()->load());
    runTask(controller.history()->load());
    StreamItem series = makeItem(QStringLiteral("series"), seriesId, QStringLiteral("Demo series"));
    // The expected seasons are read from the same reply by the same parser, so the test does not
    // depend on how many the generator makes.
    const ContentDetails expected = ContentDetails::fromSeriesInfo(JsonDoc::parse(provider->reply).root(), series);
    ASSERT_FALSE(expected.seasons.isEmpty());
    // One entry, for the second episode of the first season, at a third of its length: exactly one
    // tile should show progress.
    runTask(controller.history()->upsert(entry(WatchStreamType::seriesEpisode, expected.seasons[0].episodes[1].id,
                                               200000, 600000, 1, seriesId)));

    // The controller and its history are shared by both languages; only the view is new each time.
    for (const char *language : {"en", "ar"}) {
        ScreenView view;
        view.setLanguage(QString::fromLatin1(language));
        ASSERT_TRUE(view.loadPage(QUrl("qrc:/Tarvelion/screens/details/DetailsScreen.qml"),
                                  {{"controller", QVariant::fromValue(&controller)}, {"item", QVariant::fromValue(series)}}))
            << qPrintable(view.error());
        auto *state = view.root()->findChild<DetailsScreenState *>();
        ASSERT_TRUE(state);
        ASSERT_TRUE(view.waitUntil([&] { return !state->loading(); }));
        EXPECT_TRUE(view.waitUntil([&] { return view.focusedName() == "watchButton"; }));
        EXPECT_EQ(countItemsNamed(view.root(), "season_"), expected.seasons.size());
        EXPECT_EQ(countItemsNamed(view.root(), "episode_"), expected.seasons[0].episodes.size());
        EXPECT_EQ(countItemsNamed(view.root(), "episodeProgress"), 1) << "one episode has progress";
        EXPECT_FALSE(view.find("loadingVeil")->isVisible());
        shot(view, language == QLatin1String("en") ? "details-series-en" : "details-series-ar");

        // A season chip selects its season and lists its episodes.
        if (expected.seasons.size() > 1) {
            QQuickItem *chip = view.find("season_" + expected.seasons[1].label);
            ASSERT_TRUE(chip);
            // The click needs the chip's final position, so a frame is awaited to let the layout
            // settle.
            ASSERT_TRUE(view.waitForFrame());
            view.click(chip);
            EXPECT_TRUE(view.waitUntil([&] { return state->selectedSeason() == expected.seasons[1].label; }));
            EXPECT_EQ(countItemsNamed(view.root(), "episode_"), expected.seasons[1].episodes.size());
        }
    }
    // Both views are gone by now, so no page is still using the controller.
    controller.dispose();
}

TEST(DetailsView, EveryEpisodeOfALongSeasonIsListedAndReachedWithTheArrows)
{
    struct Case {
        int episodes;
        const char *lastId;
    };
    // The ids follow seriesReply(): two digits are a minimum, so episode 130 of season 1 is
    // "1130".
    const Case cases[] = {{3, "103"}, {55, "155"}, {130, "1130"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.episodes);
        // The rig is here for its controller and provider. The page creates its own state, which
        // is the one tested; the rig's state is never loaded.
        DetailsRig rig(makeItem(QStringLiteral("series"), QStringLiteral("77")));
        rig.provider->reply = seriesReply({c.episodes});
        ScreenView view(QSize(1280, 720));
        ASSERT_TRUE(view.loadPage(QUrl("qrc:/Tarvelion/screens/details/DetailsScreen.qml"),
                                  {{"controller", QVariant::fromValue(rig.controller.get())},
                                   {"item", QVariant::fromValue(makeItem(QStringLiteral("series"), QStringLiteral("77")))}}))
            << qPrintable(view.error());
        auto *state = view.root()->findChild<DetailsScreenState *>();
        ASSERT_TRUE(view.waitUntil([&] { return state && !state->loading(); }));
        ASSERT_TRUE(view.waitUntil([&] { return view.focusedName() == "watchButton"; }));
        EXPECT_EQ(state->episodes()->rowCount(), c.episodes);

        // Down from the watch button: the season chip, then tile after tile
        // to the last one, each scrolled into view as it takes the focus.
        const QString last = QStringLiteral("episode_") + QString::fromLatin1(c.lastId);
        QQuickItem *scroller = view.find("detailsScroller");
        ASSERT_TRUE(scroller);
        // An arrow the page leaves goes, as in the app's root view, to the
        // app's key handler, which moves the focus spatially.
        AppKeys keys;
        auto down = [&] {
            view.key(Qt::Key_Down);
            keys.handle(view.window().activeFocusItem(), Qt::Key_Down, Qt::NoModifier);
        };
        // Reaching the last tile takes one press per episode and one for the season chip; a few
        // are spare. The limit ends the loop if the focus never gets there.
        for (int press = 0; press < c.episodes + 4 && view.focusedName() != last; ++press) {
            const QString before = view.focusedName();
            down();
            // Every press has to move the focus, so a tile where it gets stuck is reported by
            // name.
            ASSERT_TRUE(view.waitUntil([&] { return view.focusedName() != before; })) << qPrintable(before);
            ASSERT_TRUE(view.waitForFrame());
        }
        ASSERT_EQ(view.focusedName(), last);
        QQuickItem *tile = view.find(last);
        ASSERT_TRUE(tile);
        // Scrolling may still be under way, so this waits until the whole tile, from its top to
        // its bottom edge, lies within the scroller's height.
        EXPECT_TRUE(view.waitUntil([&] {
            const QPointF top = tile->mapToItem(scroller, QPointF(0, 0));
            return top.y() >= 0 && top.y() + tile->height() <= scroller->height();
        }));
        EXPECT_EQ(countItemsNamed(view.root(), "episode_"), c.episodes);
        // The end of the season: Down goes nowhere further.
        down();
        // The focus stays on the last tile.
        EXPECT_EQ(view.focusedName(), last);
        if (c.episodes > 100)
            shot(view, "details-series-scrolled");
    }
}

TEST(DetailsView, AnArabicTitleIsLaidOutRightToLeftInAnyLanguage)
{
    // The four cases cross both scripts with both languages: the side follows the title's own
    // script and never the language of the app.
    const struct Case {
        const char *title;
        const char *language;
        Qt::Alignment alignment;
    } cases[] = {
        {"الفيلم الطويل", "en", Qt::AlignRight},
        {"The Long Film", "en", Qt::AlignLeft},
        {"الفيلم الطويل", "ar", Qt::AlignRight},
        {"The Long Film", "ar", Qt::AlignLeft},
    };
    for (const Case &c : cases) {
        DetailsRig rig(makeItem(QStringLiteral("movie"), QStringLiteral("7"), QString::fromUtf8(c.title)));
        rig.provider->fail = true; // the item's own name is the title
        ScreenView view;
        view.setLanguage(QString::fromLatin1(c.language));
        ASSERT_TRUE(view.loadPage(QUrl("qrc:/Tarvelion/screens/details/DetailsScreen.qml"),
                                  {{"controller", QVariant::fromValue(rig.controller.get())},
                                   {"item", QVariant::fromValue(rig.state.item())}}))
            << qPrintable(view.error());
        QQuickItem *title = view.find("detailsTitle");
        ASSERT_TRUE(title);
        // The title is known only after the failed load has fallen back to the item, so the
        // alignment is read after that.
        ASSERT_TRUE(view.waitUntil([&] { return title->property("text").toString() == QString::fromUtf8(c.title); }));
        // The effective alignment includes any mirroring of the layout, so it is the side where
        // the text really stands; the plain property would not show that in Arabic.
        const auto effective = Qt::Alignment(title->property("effectiveHorizontalAlignment").toInt());
        EXPECT_EQ(effective, c.alignment) << c.title << " in " << c.language;
        if (QString::fromLatin1(c.language) == "en" && c.alignment == Qt::AlignRight)
            shot(view, "details-movie-arabic-title");
    }
}
