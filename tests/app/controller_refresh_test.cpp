/*
 * Checks how a refresh turns scripted device, backend and catalogue answers into the controller's
 * visible state: gate route, status, playlists, lists and loading flags. The usual path is to
 * build a Fixture, set the modes and replies of its fakes, drive the refresh coroutine to its end
 * with runTask and read the controller. First and later runs follow different rules, so several
 * tests refresh once before the run they judge. The overlap and disposal tests hold the backend at
 * a Gate to fix the order of events, and the last test checks how notifications of the
 * controller's parts are passed on.
 */
#include "app/app_controller.h"
#include "app/root_app_state.h"
#include "core/app_log.h"
#include "tests/support/fake_services.h"
#include "tests/support/test_support.h"

#include "core/prefs_store.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The members' order matters: the preferences and fakes are built before the controller and, as
// members die in reverse order, outlive it. The fakes are shared with the controller, so a test
// can change their script between two refreshes.
struct Fixture {
    ScopedPrefs prefs;
    std::shared_ptr<ScriptedDeviceId> deviceId = std::make_shared<ScriptedDeviceId>();
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    std::unique_ptr<AppController> controller;

    Fixture()
    {
        AppControllerDeps deps;
        deps.deviceId = deviceId;
        deps.backend = backend;
        deps.catalogue = catalogue;
        controller = std::make_unique<AppController>(deps);
    }
    // Scripts a successful status. For "upload" the body is
    // {"playlists":[{"id":"p1"}],"route":"upload"}; as it lists a playlist, the refresh has no
    // need to fetch the playlists separately.
    void answer(const char *route)
    {
        backend->mode = Mode::answer;
        backend->reply = QByteArray(R"({"playlists":[{"id":"p1"}],"route":")") + route + "\"}";
    }
};

// The switch has no default, so a compiler can warn when a route is added; the empty text is
// reached only by a value outside the enumerators.
const char *routeName(GateRoute r)
{
    switch (r) {
    case GateRoute::home:
        return "home";
    case GateRoute::upload:
        return "upload";
    case GateRoute::maintenance:
        return "maintenance";
    }
    return "";
}

} // namespace

TEST(ControllerRefresh, InitialStateBeforeTheFirstLoad)
{
    Fixture f;
    AppController &c = *f.controller;
    // Loading is already true although no refresh is running: it stands for "nothing loaded yet",
    // while refreshing follows an actual run.
    EXPECT_TRUE(c.loading());
    EXPECT_FALSE(c.initialised());
    EXPECT_FALSE(c.refreshing());
    EXPECT_EQ(c.gateRoute(), GateRoute::home);
    EXPECT_EQ(c.deviceStatus().deviceKey, QStringLiteral("8142"));
    EXPECT_EQ(c.deviceStatus().playlistName, QStringLiteral("\u2014"));
    EXPECT_EQ(c.playerSurface(), PlayerSurface::home);
}

// Stage rules: the first run takes the status's route (home on failure); a
// later run moves only away from upload or maintenance, and a failed later run
// leaves the stage alone.
TEST(ControllerRefresh, StageRulesTable)
{
    struct Case {
        std::optional<GateRoute> firstStage; // none: the table row is a first run
        GateRoute statusRoute;
        bool ok;
        GateRoute expected;
    };
    using R = GateRoute;
    const Case cases[] = {
        {std::nullopt, R::home, true, R::home},
        {std::nullopt, R::upload, true, R::upload},
        {std::nullopt, R::maintenance, true, R::maintenance},
        {std::nullopt, R::upload, false, R::home},
        {std::nullopt, R::maintenance, false, R::home},
        {R::home, R::maintenance, true, R::home},
        {R::home, R::upload, true, R::home},
        {R::home, R::home, false, R::home},
        {R::upload, R::home, true, R::home},
        {R::upload, R::maintenance, true, R::maintenance},
        {R::upload, R::home, false, R::upload},
        {R::maintenance, R::upload, true, R::upload},
        {R::maintenance, R::home, true, R::home},
        {R::maintenance, R::home, false, R::maintenance},
    };
    // Every row needs a new fixture, because a controller that has refreshed once can't have a
    // first run again.
    for (const Case &c : cases) {
        Fixture f;
        std::string label = std::string(c.firstStage ? "later from " : "first") +
                            (c.firstStage ? routeName(*c.firstStage) : "") + " status " + routeName(c.statusRoute) +
                            (c.ok ? " ok" : " fail");
        // For a later-run row, a successful first run brings the stage to its starting point. The
        // assertion ends the test if that fails, since the rest of the row would then prove
        // nothing.
        if (c.firstStage) {
            f.answer(routeName(*c.firstStage));
            runTask(f.controller->refresh());
            ASSERT_EQ(f.controller->gateRoute(), *c.firstStage) << label;
        }
        f.answer(routeName(c.statusRoute));
        if (!c.ok)
            f.backend->mode = Mode::fail;
        // Created after the preparing run, so the notifications counted below come from the judged
        // run alone.
        QSignalSpy spy(f.controller.get(), &AppController::changed);
        runTask(f.controller->refresh());
        EXPECT_EQ(f.controller->gateRoute(), c.expected) << label;
        EXPECT_TRUE(f.controller->initialised()) << label;
        EXPECT_FALSE(f.controller->loading()) << label;
        EXPECT_FALSE(f.controller->refreshing()) << label;
        EXPECT_GE(spy.count(), 2) << label;
        // A failed run puts home into the status even when the stage stays. In the row that starts
        // from upload and fails, gateRoute() is still upload while deviceStatus().route has become
        // home.
        if (!c.ok) {
            EXPECT_EQ(f.controller->deviceStatus().route, GateRoute::home) << label;
        }
    }
}

TEST(ControllerRefresh, FirstRunWithoutNetworkLandsHomeWithBuiltInRadios)
{
    Fixture f;
    f.backend->mode = Mode::fail;
    runTask(f.controller->refresh());
    const AppController &c = *f.controller;
    EXPECT_EQ(c.gateRoute(), GateRoute::home);
    // The device id was never stored in the status, so it is resolved again.
    EXPECT_EQ(f.deviceId->calls, 2);
    EXPECT_EQ(c.deviceStatus().deviceId, QStringLiteral("AA:BB:CC:DD:EE:01"));
    // The failed backend still leaves a filled radio list, while the live list stays empty.
    ASSERT_EQ(c.radios().size(), 1);
    EXPECT_EQ(c.radios()[0].id, QStringLiteral("builtin-1"));
    EXPECT_TRUE(c.liveItems().isEmpty());
    EXPECT_FALSE(c.loading());
    EXPECT_TRUE(c.initialised());
}

TEST(ControllerRefresh, LaterFailureKeepsTheCatalogue)
{
    Fixture f;
    runTask(f.controller->refresh());
    ASSERT_EQ(f.controller->liveItems().size(), 1);
    const int radioCallsBefore = f.catalogue->radioCalls;
    // Only the catalogue lists are made to fail; the radio mode is left alone. The failing run
    // asks for the radios once more, hence the count plus one, and the live item of the first run
    // must survive.
    f.catalogue->catalogueMode = Mode::fail;
    runTask(f.controller->refresh());
    EXPECT_EQ(f.controller->liveItems().size(), 1);
    EXPECT_EQ(f.catalogue->radioCalls, radioCallsBefore + 1);
}

// A list over the reply bound stops the load there (the later lists are not
// asked for), is logged with the list's name, and is reported by kind so the
// user hears which list could not be loaded; the lists before it stay.
TEST(ControllerRefresh, AListTooLargeToLoadIsNamedAndTheListsBeforeItStay)
{
    struct Case {
        CatalogueStep step;
        CatalogueKind kind;
        const char *action;
    } cases[] = {
        {CatalogueStep::liveItems, CatalogueKind::live, "get_live_streams"},
        {CatalogueStep::vodItems, CatalogueKind::movie, "get_vod_streams"},
        {CatalogueStep::seriesCategories, CatalogueKind::series, "get_series_categories"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        Fixture f;
        f.catalogue->tooLargeAt = c.step;
        // The log is shared by the whole process, so without this an error left by an earlier row
        // could satisfy the search below.
        AppLog::instance().clear();
        QSignalSpy tooLarge(f.controller.get(), &AppController::catalogueListTooLarge);
        runTask(f.controller->refresh());
        ASSERT_EQ(tooLarge.size(), 1);
        EXPECT_EQ(tooLarge[0][0].value<CatalogueKind>(), c.kind);
        // The step's number is its zero-based place in the load order, so a step numbered n is
        // call n + 1, and a higher count would mean that the load went on after the refusal.
        EXPECT_EQ(f.catalogue->partCalls, int(c.step) + 1);
        // When the live list itself is too large nothing is stored for it; when a step after it is
        // refused, its one item has already been stored.
        EXPECT_EQ(f.controller->liveItems().size(), int(c.step) > int(CatalogueStep::liveItems) ? 1 : 0);
        EXPECT_TRUE(f.controller->initialised());
        bool named = false;
        for (const LogEntry &e : AppLog::instance().entries())
            named |= e.level == DiagLevel::error && e.message.contains(QLatin1String(c.action));
        EXPECT_TRUE(named);
    }
    // Any other failure is no such notice.
    Fixture f;
    f.catalogue->catalogueMode = Mode::fail;
    QSignalSpy tooLarge(f.controller.get(), &AppController::catalogueListTooLarge);
    runTask(f.controller->refresh());
    EXPECT_EQ(tooLarge.size(), 0);
}

TEST(ControllerRefresh, TheTooLargeNoticeNamesTheListInTheUsersLanguage)
{
    // The text comes from a static function, so no controller is needed; in both languages the
    // list's name stands before the colon.
    EXPECT_EQ(RootAppState::listTooLargeText(QStringLiteral("en"), CatalogueKind::movie),
              QStringLiteral("Movies: the list is too large to load"));
    EXPECT_EQ(RootAppState::listTooLargeText(QStringLiteral("ar"), CatalogueKind::live),
              QStringLiteral("البث المباشر: القائمة أكبر من أن يتم تحميلها"));
}

// The reset flag follows the playlist id the run resolved (the argument, else
// the stored selection): set on every later run that has one.
TEST(ControllerRefresh, ResetFlagForAResolvedPlaylistAfterStartUp)
{
    // A reset shows in what the load leaves as the current item: the first
    // live item in place of the one that was current.
    struct Case {
        const char *name;
        QString stored;
        QList<QString> arguments; // one refresh each
        QList<bool> resets;
    };
    // In the first row, p9 causes no reset because it is the first run, the empty argument
    // resolves to nothing because none is stored, and p2 resets. The middle result also shows that
    // an argument isn't remembered as the selection: p9 would otherwise have been resolved again.
    const Case cases[] = {
        {"nothing stored", "", {"p9", "", "p2"}, {false, false, true}},
        {"a stored playlist on a later run", "p5", {"", ""}, {false, true}},
        {"a stored playlist and an argument", "p5", {"p9", "p2"}, {false, true}},
    };
    for (const Case &c : cases) {
        Fixture f;
        // Written before the first refresh, and skipped for an empty value so that the key stays
        // absent.
        if (!c.stored.isEmpty())
            f.prefs.store().setString(QStringLiteral("tarvelion.tv.playlist"), c.stored);
        StreamItem old;
        old.id = QStringLiteral("old");
        QList<bool> resets;
        for (const QString &argument : c.arguments) {
            // Put back before every refresh, so that a changed id below can only come from the run
            // just made and not from an earlier reset.
            f.controller->setCurrentItem(old);
            runTask(f.controller->refresh(argument));
            ASSERT_TRUE(f.controller->currentItem().has_value()) << c.name;
            resets << (f.controller->currentItem()->id != old.id);
        }
        EXPECT_EQ(resets, c.resets) << c.name;
        // The backend must be asked for the same id that decides the reset: p2 in the third row,
        // where the argument wins over the stored p5, and p5 in the second, where the argument is
        // empty.
        EXPECT_EQ(f.backend->lastPlaylistId, c.arguments.last().isEmpty() ? c.stored : c.arguments.last()) << c.name;
    }
}

TEST(ControllerRefresh, PlaylistsFromTheReplyOrFetched)
{
    struct Case {
        const char *name;
        QByteArray reply;
        QList<QList<DevicePlaylist>> fetchAnswers;
        int expectedFetches;
        QStringList expectedIds;
    };
    // The outer list of fetchAnswers holds one entry per fetch, the inner one the playlists of
    // that answer. An empty list in the reply leads to one fetch. A missing list leads to a fetch
    // and, if that is empty too, to a second and last one, so the final row ends with two fetches
    // and no playlists.
    const Case cases[] = {
        {"listed in the reply", R"({"playlists":[{"id":"a"},{"id":"b"}]})", {}, 0, {"a", "b"}},
        {"empty list in the reply: fetched once more", R"({"playlists":[]})", {{DevicePlaylist{"f1"}}}, 1, {"f1"}},
        {"no list: fetched", R"({"route":"home"})", {{DevicePlaylist{"f1"}}}, 1, {"f1"}},
        {"no list and the fetch is empty: fetched again", R"({})", {{}, {DevicePlaylist{"f2"}}}, 2, {"f2"}},
        {"not an object: treated as empty", R"([1,2])", {{}, {}}, 2, {}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.backend->reply = c.reply;
        f.backend->fetchAnswers = c.fetchAnswers;
        runTask(f.controller->refresh());
        EXPECT_EQ(f.backend->fetchCalls, c.expectedFetches) << c.name;
        QStringList ids;
        for (const DevicePlaylist &p : f.controller->devicePlaylists())
            ids << p.id;
        EXPECT_EQ(ids, c.expectedIds) << c.name;
    }
}

TEST(ControllerRefresh, FailingFailureHandlingStillEndsTheLoadAndPropagates)
{
    Fixture f;
    f.backend->mode = Mode::fail;
    // The failure path of a refresh loads the radios, so failing them as well makes the error
    // handling itself throw. The exception must reach the caller, yet the flags must be settled,
    // or the controller would stay in its loading state.
    f.catalogue->radioMode = Mode::fail;
    EXPECT_THROW(runTask(f.controller->refresh()), std::runtime_error);
    EXPECT_TRUE(f.controller->initialised());
    EXPECT_FALSE(f.controller->loading());
    EXPECT_FALSE(f.controller->refreshing());
}

TEST(ControllerRefresh, NowNextTimerStartsOnceOnTheFirstRun)
{
    Fixture f;
    EXPECT_FALSE(f.controller->guide()->nowNextTimerActive());
    runTask(f.controller->refresh());
    EXPECT_TRUE(f.controller->guide()->nowNextTimerActive());
}

TEST(ControllerRefresh, StoredAspectAndEngineAreAppliedOnTheFirstRun)
{
    Fixture f;
    // Both values are written after the controller was built, so they take effect only if the run
    // reads them. The stored texts differ from the enumerators' names: "cover" becomes widescreen,
    // and " LibMPV ", with its blanks and mixed case, becomes vlc.
    f.prefs.store().setString(QStringLiteral("tarvelion.tv.aspect"), QStringLiteral("cover"));
    f.prefs.store().setString(QStringLiteral("default_player_engine"), QStringLiteral(" LibMPV "));
    runTask(f.controller->refresh());
    EXPECT_EQ(f.controller->aspectMode(), AspectMode::widescreen);
    EXPECT_EQ(f.controller->playerEngine(), PlayerEngine::vlc);
}

// An older run that answers after a newer one has started stores nothing.
TEST(ControllerRefresh, OverlappingRunsTheNewerWins)
{
    Fixture f;
    // Uses up the first run, so both overlapping runs are later ones.
    runTask(f.controller->refresh());

    Gate gate;
    f.backend->mode = Mode::hang;
    f.backend->gate = &gate;
    f.backend->reply = R"({"route":"maintenance","name":"old","playlists":[{"id":"old"}]})";
    f.catalogue->marker = QStringLiteral("old");
    // A QCoro task starts at once, so this run is already under way when the call returns, and the
    // newer one can be started without awaiting it.
    QCoro::Task<void> older = f.controller->refresh();
    EXPECT_TRUE(f.controller->refreshing());

    f.backend->mode = Mode::answer;
    f.backend->reply = R"({"route":"home","name":"new","playlists":[{"id":"new"}]})";
    f.catalogue->marker = QStringLiteral("new");
    runTask(f.controller->refresh());
    // The older run is still waiting here, so the flag has to follow the newest run and not the
    // number of unfinished ones.
    EXPECT_FALSE(f.controller->refreshing());

    // Opened only after the newer run has ended, so that the older answer comes last, which is the
    // order that could overwrite newer state.
    gate.open();
    runTask(std::move(older));
    spinFor(20);
    EXPECT_EQ(f.controller->deviceStatus().playlistName, QStringLiteral("new"));
    ASSERT_EQ(f.controller->devicePlaylists().size(), 1);
    EXPECT_EQ(f.controller->devicePlaylists()[0].id, QStringLiteral("new"));
    ASSERT_EQ(f.controller->liveItems().size(), 1);
    EXPECT_EQ(f.controller->liveItems()[0].name, QStringLiteral("new"));
    EXPECT_FALSE(f.controller->refreshing());
}

// Disposing and destroying the controller while a load waits on the backend:
// when the backend answers later nothing touches the dead controller (run
// under the sanitizer build to see a use after free).
TEST(ControllerRefresh, DisposeDuringAPendingRefresh)
{
    Fixture f;
    Gate gate;
    f.backend->mode = Mode::hang;
    f.backend->gate = &gate;
    QCoro::Task<void> pending = f.controller->refresh();
    f.controller->dispose();
    // Only the controller goes away. The fixture still holds the backend and the catalogue, so the
    // suspended call can finish and the counters can be read.
    f.controller.reset();
    gate.open();
    runTask(std::move(pending));
    spinFor(20);
    // The resumed load must stop before its next stage: neither a catalogue list nor the radios
    // may be requested for a disposed controller.
    EXPECT_EQ(f.catalogue->partCalls, 0);
    EXPECT_EQ(f.catalogue->radioCalls, 0);
}

TEST(ControllerRefresh, DisposeRightAfterConstructionIsHarmless)
{
    Fixture f;
    f.controller->dispose();
    // The second call checks that disposing twice is allowed.
    f.controller->dispose();
    EXPECT_TRUE(f.controller->isDisposed());
    EXPECT_FALSE(f.controller->guide()->nowNextTimerActive());
}

// The parts notify on their own; each of their notifications reaches the
// controller's listeners as exactly one `changed`, and none after dispose.
TEST(ControllerParts, EachPartNotificationIsOneChanged)
{
    ScopedPrefs prefs;
    AppController c{AppControllerDeps{}};
    StreamItem channel;
    channel.id = QStringLiteral("1");
    channel.type = QStringLiteral("live");
    // The steps share one controller and run in order: the guide step applies a listing for
    // channel "1", which the session step has presented before.
    const struct {
        const char *name;
        std::function<void()> act;
    } steps[] = {
        {"surface", [&] { c.setPlayerSurface(PlayerSurface::browse); }},
        {"session", [&] { c.presentItem(channel); }},
        {"controls", [&] { runTask(c.changeVolume(-5)); }},
        {"guide", [&] { c.guide()->applyNowNext(EpgListing::empty(QStringLiteral("1"))); }},
    };
    for (const auto &s : steps) {
        // A new spy for each step keeps the counts apart.
        QSignalSpy spy(&c, &AppController::changed);
        s.act();
        EXPECT_EQ(spy.count(), 1) << s.name;
    }
    // The parts can still be called directly after this; what must have ended is the forwarding of
    // their notifications to the controller's listeners.
    c.dispose();
    QSignalSpy spy(&c, &AppController::changed);
    c.playback()->presentItem(channel);
    c.guide()->applyNowNext(std::nullopt);
    EXPECT_EQ(spy.count(), 0);
}
