// The catalogue load, the details request and the radio list against the
// fake backend: the six actions in order with their exact queries, what a
// failure at each step leaves behind, and the radio sources and their merge.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/prefs_store.h"
#include "services/api_client.h"
#include "services/catalogue_loader.h"
#include "services/http_client.h"
#include "services/logging_http_client.h"
#include "services/provider_credentials.h"
#include "tests/support/fake_provider.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings and the fake provider are given the same two paths, so the client asks exactly
// where the fake answers.
const QString kApiPath = QStringLiteral("/player_api.php");
const QString kRadioPath = QStringLiteral("/api/radios");
// The blank, the plus sign and the slash must be percent-encoded in a query, so these values show
// up as "user%20one" and "p%2Bw%2Fx" in the expected targets.
const QString kUser = QStringLiteral("user one");
const QString kPassword = QStringLiteral("p+w/x");

// The second station shares its URL with the first entry of the directory set in SetUp, which
// gives the merge one duplicate to drop: 2 + 2 - 1 = 3 radios.
const char *kBuiltInRadios = R"j([
    {"id":"b1","name":"Built-in One","url":"http://radio.test/one.mp3","countrycode":"FR"},
    {"id":"b2","name":"Built-in Two","url":"http://radio.test/shared.aac","countrycode":"US"}])j";

// Runs the real controller, loader and API client over a local HTTP server. A test shapes the
// fake's replies, runs a load to its end, then compares the controller's lists with `shape` and
// the requests with what the server and the provider logged.
class ProviderCatalogue : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the scoped settings and preferences outlast the
    // client, the loader and the controller declared below them.
    ScopedBuildSettings settings;
    ScopedPrefs prefs;
    FakeBackend server;
    std::unique_ptr<FakeProvider> provider;
    QTemporaryDir dir;
    QString radiosPath;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<ProviderCatalogueLoader> loader;
    std::unique_ptr<AppController> controller;
    // Holds the sizes the tests expect as well as those the fake serves. A test that changes it
    // must pass it to setCatalogue again before loading.
    CatalogueShape shape;

    void SetUp() override
    {
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1")));
        settings.onlyOrigin(server.baseUrl(), [](BuildSettings &s) {
            s.providerApiPath = kApiPath;
            s.radioDirectoryPath = kRadioPath;
        });

        provider = std::make_unique<FakeProvider>(server, kApiPath, kRadioPath);
        provider->setAccount(kUser, kPassword);
        // The six counts all differ, and none is 0 or 1, the sizes of an emptied list and of one
        // filled by fillWithEarlierValues. A size alone therefore tells which list was stored and
        // whether it is fresh.
        shape.liveCount = 25;
        shape.movieCount = 40;
        shape.seriesCount = 12;
        shape.liveCategories = 5;
        shape.movieCategories = 6;
        shape.seriesCategories = 3;
        provider->setCatalogue(shape);
        provider->setRadioDirectory(FakeReply::json(
            R"j([{"id":"d1","name":"Directory One","url":"http://radio.test/shared.aac"},
                 {"id":"d2","name":"Directory Two","url":"http://radio.test/two.ogg"}])j"));

        radiosPath = dir.filePath(QStringLiteral("radios.json"));
        writeBuiltIn(kBuiltInRadios);

        api = std::make_shared<ApiClient>();
        loader = std::make_shared<ProviderCatalogueLoader>(api, radiosPath);
        AppControllerDeps deps;
        deps.catalogue = loader;
        controller = std::make_unique<AppController>(deps);
        // The same account as the provider's, because the load takes its credentials from the
        // device status.
        DeviceStatus status;
        status.deviceId = QStringLiteral("00:11:22:33:44:55");
        status.username = kUser;
        status.password = kPassword;
        controller->setDeviceStatus(status);
    }

    void TearDown() override
    {
        // The controller goes first, so it is no longer there to use the client when that is
        // closed.
        controller.reset();
        api->close();
    }

    // Replaces the whole file. A fatal assertion returns only from the function it stands in, and
    // that function must return void, so a failure here ends this helper but not its caller by
    // itself.
    void writeBuiltIn(const char *text)
    {
        QFile f(radiosPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Runs a load under the controller's current generation, which makes its results count;
    // StaleLoadStoresNothing passes another number to get the opposite. It returns only when the
    // load has ended, so the lists can be checked straight away.
    void load(bool reset) { runTask(controller->loadCatalogue(reset, controller->loadGeneration())); }

    // Keeps the list's order, so comparing the names also checks which source comes first.
    QStringList radioNames() const
    {
        QStringList names;
        for (const StreamItem &s : controller->radios())
            names << s.name;
        return names;
    }

    // Lists that a failed load must either keep or empty.
    void fillWithEarlierValues()
    {
        // Each list gets exactly one entry, so afterwards a size of 1 means kept, 0 means emptied
        // and a count from `shape` means replaced.
        StreamItem old;
        old.id = QStringLiteral("old");
        old.type = QStringLiteral("live");
        controller->setLiveCategories({{QStringLiteral("oc"), QStringLiteral("Old")}});
        controller->setLiveItems({old});
        controller->setVodCategories({{QStringLiteral("oc"), QStringLiteral("Old")}});
        controller->setVodItems({old});
        controller->setSeriesCategories({{QStringLiteral("oc"), QStringLiteral("Old")}});
        controller->setSeriesItems({old});
        controller->setCurrentItem(old);
    }
};

// The position of an action is also its step number: the tests cast it to CatalogueStep and use it
// to index the arrays of list sizes. Reordering this list breaks both.
const QStringList kActions = {"get_live_categories", "get_live_streams", "get_vod_categories",
                              "get_vod_streams", "get_series_categories", "get_series"};

TEST_F(ProviderCatalogue, SixActionsInOrderWithExactQueries)
{
    load(false);
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join(QLatin1Char('\n')).toStdString();

    const QList<FakeRequest> requests = server.requests();
    // Six actions and one radio request. This must stop the test on a mismatch, because the checks
    // below index up to requests[6].
    ASSERT_EQ(requests.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(requests[i].method, QByteArray("GET"));
        EXPECT_EQ(requests[i].target,
                  "/player_api.php?username=user%20one&password=p%2Bw%2Fx&action=" + kActions[i].toLatin1());
        EXPECT_EQ(requests[i].header("Accept"), QByteArray("application/json"));
    }
    // The radio directory is asked for last, and its target carries no username or password.
    EXPECT_EQ(requests[6].target, QByteArray("/api/radios"));

    EXPECT_EQ(controller->liveCategories().size(), shape.liveCategories);
    EXPECT_EQ(controller->liveItems().size(), shape.liveCount);
    EXPECT_EQ(controller->vodCategories().size(), shape.movieCategories);
    EXPECT_EQ(controller->vodItems().size(), shape.movieCount);
    EXPECT_EQ(controller->seriesCategories().size(), shape.seriesCategories);
    EXPECT_EQ(controller->seriesItems().size(), shape.seriesCount);
    EXPECT_EQ(controller->vodItems().first().type, QStringLiteral("movie"));
    EXPECT_EQ(controller->seriesItems().first().type, QStringLiteral("series"));
    // No item was current before this load, so the first live item became it.
    ASSERT_TRUE(controller->currentItem().has_value());
    EXPECT_EQ(controller->currentItem()->id, controller->liveItems().first().id);

    // The category index that came with each list files every item.
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movie, CatalogueKind::series}) {
        const StreamItemList &items = controller->catalogue()->items(kind);
        const CategoryIndex &index = controller->catalogue()->index(kind);
        // Counts the items of each category independently of the index, as the reference to
        // compare it with.
        QHash<QString, qsizetype> counted;
        for (const StreamItem &s : items)
            ++counted[s.categoryId];
        // Items without a category are counted under the empty id, which the index does not list.
        // contains() yields 0 or 1, so with five named categories and some items without one, 6 -
        // 1 = 5 ids are expected.
        EXPECT_EQ(QSet<QString>(index.ids().begin(), index.ids().end()).size(), counted.size() - counted.contains(QString()));
        for (auto it = counted.constBegin(); it != counted.constEnd(); ++it) {
            if (!it.key().isEmpty())
                EXPECT_EQ(index.count(it.key()), it.value()) << it.key().toStdString();
        }
    }

    // The built-in list first; the directory's copy of a shared URL is dropped.
    EXPECT_EQ(radioNames(), (QStringList{"Built-in One", "Built-in Two", "Directory Two"}));
}

TEST_F(ProviderCatalogue, CredentialsFallBackToDeviceIdAndDefaultPassword)
{
    // The password must be set before the account below is built from it, since the fake is to
    // expect exactly the build's default.
    settings.change([](BuildSettings &s) { s.defaultApiPassword = QStringLiteral("build-default"); });
    const BuildSettings &s = BuildSettings::current();
    // Username and password stay unset here. The provider is then told to expect the device id and
    // the default password, so the load fills its lists only if both fallbacks are used.
    DeviceStatus status;
    status.deviceId = QStringLiteral("00:11:22:33:44:55");
    controller->setDeviceStatus(status);
    provider->setAccount(status.deviceId, s.defaultApiPassword);
    load(false);
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(controller->liveItems().size(), shape.liveCount);
}

TEST_F(ProviderCatalogue, FailureAtEachStepResetsOrKeeps)
{
    // Each step fails in turn, in one of the ways a reply can fail.
    const std::pair<const char *, FakeReply> failures[] = {
        {"status 500", FakeReply::json("[]", 500)},
        {"status 404 with a list", FakeReply::json(R"j([{"stream_id":1}])j", 404)},
        {"invalid JSON", FakeReply::json("[{\"stream_id\":")},
        {"dropped connection", FakeReply::drop()},
        {"status 401", FakeReply::json("{}", 401)},
        {"garbage", FakeReply::garbage()},
    };
    // The step number picks the failure as well, so each step is paired with one kind of failure
    // and run with and without reset: 12 loads in all.
    for (int step = 0; step < 6; ++step) {
        for (bool reset : {false, true}) {
            SCOPED_TRACE(kActions[step].toStdString() + (reset ? " with reset, " : " without reset, ")
                         + failures[step].first);
            provider->setCatalogue(shape);
            provider->setActionReply(kActions[step], failures[step].second);
            fillWithEarlierValues();
            // Emptied in each round, so that the three radios found at the end come from this load
            // and not from the round before.
            controller->setRadios({});
            load(reset);
            // Without this the reply would stay in place and the next step's round would already
            // fail here.
            provider->clearActionReply(kActions[step]);

            // No later action was asked for (the platform client may resend
            // a request once on a connection that was dropped).
            const QStringList asked = provider->actions();
            ASSERT_FALSE(asked.isEmpty());
            EXPECT_EQ(asked.last(), kActions[step]);
            // Counts distinct actions, so that a resent request does not matter. A failure at step
            // 3 must leave four: steps 0 to 2 and the failed one.
            EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), step + 1);
            // The log runs on across loads, so it is emptied before the next round counts its
            // actions.
            provider->clearLog();

            const qsizetype counts[6] = {controller->liveCategories().size(), controller->liveItems().size(),
                                         controller->vodCategories().size(), controller->vodItems().size(),
                                         controller->seriesCategories().size(), controller->seriesItems().size()};
            // In the same order as kActions, so that index i means the same list in both arrays.
            const qsizetype fresh[6] = {shape.liveCategories, shape.liveCount, shape.movieCategories,
                                        shape.movieCount, shape.seriesCategories, shape.seriesCount};
            // Without reset the lists before the failed step are fresh and the rest keep their one
            // old entry: a failure at step 2 gives 5, 25, 1, 1, 1, 1. With reset even the lists
            // already loaded end up empty.
            for (int i = 0; i < 6; ++i) {
                if (reset)
                    EXPECT_EQ(counts[i], 0) << "list " << i;
                else
                    EXPECT_EQ(counts[i], i < step ? fresh[i] : 1) << "list " << i;
            }
            // Without reset the current item stays, even when the live list it came from has been
            // replaced by a fresh one.
            if (reset)
                EXPECT_FALSE(controller->currentItem().has_value());
            else
                EXPECT_EQ(controller->currentItem()->id, QStringLiteral("old"));
            // The radio list is loaded in every case.
            EXPECT_EQ(controller->radios().size(), 3);

        }
    }
}

// The lists a load hands over, and the actions the provider had been asked
// for at each hand-over.
struct HandOvers {
    QList<CatalogueStep> steps;
    // Parallel to `steps`: entry i is the provider's log at the moment list i was handed over.
    QList<QStringList> askedBefore;
    // The text of the exception that ended the load, or empty when the load ended normally.
    std::optional<std::string> failure;
};

// Turns a failed load into a value the test can inspect. The loader, credentials and sink are
// taken by value, so the coroutine's frame keeps them alive while it is suspended; `out` is only
// pointed to and must outlive the run, which it does because runTask returns first.
QCoro::Task<void> loadInto(std::shared_ptr<CatalogueLoader> loader, ProviderCredentials creds, CatalogueSink sink,
                           HandOvers *out)
{
    // Both the call and the await stand inside the try, so an exception from either is recorded.
    try {
        QCoro::Task<void> loading = loader->loadParts(creds, std::move(sink));
        co_await std::move(loading);
    } catch (const std::exception &e) {
        out->failure = e.what();
    }
}

TEST_F(ProviderCatalogue, EachRequestGoesOutBeforeTheListBeforeItIsHandedOver)
{
    // The lists are handed over in step order, but by the time one is, the
    // provider has already been asked for the next: its items are built while
    // the next reply is on its way.
    HandOvers out;
    CatalogueSink sink;
    // Always wanted, so that nothing but a failure can end this load early.
    sink.wanted = [] { return true; };
    sink.store = [&](CataloguePart part) {
        out.steps << part.step;
        out.askedBefore << provider->actions();
    };
    runTask(loadInto(loader, providerCredentials(controller->deviceStatus()), sink, &out));
    // The streamed message is evaluated only when the assertion fails, so the optional is read
    // only when it holds a text.
    ASSERT_FALSE(out.failure.has_value()) << *out.failure;
    ASSERT_EQ(out.steps.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(kActions[i].toStdString());
        EXPECT_EQ(out.steps[i], CatalogueStep(i));
        const QStringList &asked = out.askedBefore[i];
        // At least one request ahead: two asked for at hand-over 0, three at hand-over 1, and from
        // hand-over 4 on all six. It is a lower bound because the log may already be further
        // along.
        EXPECT_GE(asked.size(), qMin(i + 2, 6));
        EXPECT_EQ(asked, kActions.mid(0, asked.size())); // one at a time, in order
    }
    // Exactly the six actions, so none was sent twice or left out.
    EXPECT_EQ(provider->actions(), kActions);
}

TEST_F(ProviderCatalogue, AReplyThatIsNotJsonEndsTheLoadBeforeTheNextRequest)
{
    // Each reply is read as JSON before the next action is asked for, so a
    // broken reply at any step leaves the provider unasked for the rest and
    // the lists before it handed over, in order. A long list is read in runs
    // by several workers, so one broken only in its last run is among them.
    QByteArray longBroken = "[";
    // An entry with a five-digit number takes 68 bytes with its comma, so 20000 entries make well
    // over the 1 MiB checked below.
    for (int i = 0; i < 20000; ++i)
        longBroken += (i ? "," : "") + QByteArray(R"({"stream_id":)") + QByteArray::number(i)
            + R"(,"name":"Channel number )" + QByteArray::number(i) + R"(","category_id":"1"})";
    // Guards the point of this reply: if the entries were shortened, it might no longer count as a
    // long list and the reading in runs would go untested.
    ASSERT_GT(longBroken.size(), 1 << 20);
    // The only broken entry is the last one, which has no value after its colon.
    longBroken += R"(,{"stream_id":}])";
    // A list cut short, an object with a trailing comma, a page of HTML labelled as JSON, and the
    // long list. The object must be broken, because a valid one counts as an empty list and lets
    // the load go on.
    const FakeReply broken[] = {FakeReply::json("[{\"stream_id\":"), FakeReply::json("{\"a\":1,}"),
                                FakeReply::text("<html>busy</html>", "application/json"), FakeReply::json(longBroken)};
    for (int step = 0; step < 6; ++step) {
        for (const FakeReply &reply : broken) {
            // Only the first 60 bytes, which keeps the long list out of the failure message.
            SCOPED_TRACE(kActions[step].toStdString() + ": " + reply.body.left(60).toStdString());
            provider->setActionReply(kActions[step], reply);
            HandOvers out;
            CatalogueSink sink;
            sink.wanted = [] { return true; };
            sink.store = [&](CataloguePart part) { out.steps << part.step; };
            runTask(loadInto(loader, providerCredentials(controller->deviceStatus()), sink, &out));
            provider->clearActionReply(kActions[step]);

            ASSERT_TRUE(out.failure.has_value());
            EXPECT_NE(out.failure->find("invalid JSON"), std::string::npos) << *out.failure;
            // The steps before the broken one: none for step 0, and steps 0, 1 and 2 for step 3.
            QList<CatalogueStep> before;
            for (int i = 0; i < step; ++i)
                before << CatalogueStep(i);
            EXPECT_EQ(out.steps, before);
            // The broken action is the last one asked for, so step 3 leaves exactly the first four
            // actions in the log.
            EXPECT_EQ(provider->actions(), kActions.mid(0, step + 1));
            provider->clearLog();
        }
    }
}

TEST_F(ProviderCatalogue, ALoadNoLongerWantedAsksForNothingMore)
{
    // A newer load started after the second list: nothing more is handed
    // over, nothing later than the request already on its way is asked for,
    // and the load ends without a failure.
    HandOvers out;
    CatalogueSink sink;
    // Turns false by itself once the second list has been stored, which stands in for a newer load
    // taking over at that moment.
    sink.wanted = [&] { return out.steps.size() < 2; };
    sink.store = [&](CataloguePart part) { out.steps << part.step; };
    runTask(loadInto(loader, providerCredentials(controller->deviceStatus()), sink, &out));
    EXPECT_FALSE(out.failure.has_value());
    EXPECT_EQ(out.steps, (QList<CatalogueStep>{CatalogueStep::liveCategories, CatalogueStep::liveItems}));
    const QStringList asked = provider->actions();
    // By the second hand-over at least three actions have been asked for, as the request for the
    // next list goes out first. The bound leaves room for one more, depending on timing.
    EXPECT_LE(asked.size(), 4);
    EXPECT_EQ(asked, kActions.mid(0, asked.size()));
}

TEST_F(ProviderCatalogue, AListTooLargeIsNamedByItsStepWhileTheListBeforeIsStillBuilding)
{
    // The movie list announces more than a catalogue list may hold and fails
    // at its head, typically while the movie categories are still being
    // built: those stay, the failure names the movie list and nothing later
    // is asked for.
    provider->setActionReply(QStringLiteral("get_vod_streams"),
                             FakeReply::headThenHang(200, ReplyLimit::large + 1)
                                 .withHeader("Content-Type", "application/json"));
    // The spy records only signals sent after it is connected, so it has to exist before the load
    // starts.
    QSignalSpy tooLarge(controller.get(), &AppController::catalogueListTooLarge);
    load(false);
    // Exactly one signal is expected, and the test must stop without it because the next line
    // reads the first one.
    ASSERT_EQ(tooLarge.size(), 1);
    EXPECT_EQ(tooLarge[0][0].value<CatalogueKind>(), CatalogueKind::movie);
    EXPECT_EQ(controller->vodCategories().size(), shape.movieCategories);
    EXPECT_EQ(controller->liveItems().size(), shape.liveCount);
    // Empty because this controller held no movies before; a failed load without reset does not
    // touch the list.
    EXPECT_TRUE(controller->vodItems().isEmpty());
    // The first four actions, ending with the movie list that failed; neither series action was
    // sent.
    EXPECT_EQ(provider->actions(), kActions.mid(0, 4));
}

TEST_F(ProviderCatalogue, AStalledActionEndsTheLoadWithinTheInactivityTimeOut)
{
    // A silent server, and one that sends the head of a large list and then
    // nothing: the load ends within the client's inactivity time-out and
    // leaves the lists as any other failure does.
    constexpr int inactivityMs = 400;
    auto stalledApi = std::make_shared<ApiClient>(std::make_shared<LoggingHttpClient>(inactivityMs));
    auto stalledLoader = std::make_shared<ProviderCatalogueLoader>(stalledApi, radiosPath);
    AppControllerDeps deps;
    deps.catalogue = stalledLoader;
    // Copied before the next line replaces the controller it is read from.
    const DeviceStatus status = controller->deviceStatus();
    controller = std::make_unique<AppController>(deps);
    controller->setDeviceStatus(status);
    // Each pair is a position in kActions and the way that action stalls: the live list never
    // answers, and the movie list announces 80 MiB but sends no body.
    const std::pair<int, FakeReply> stalls[] = {
        {1, FakeReply::hang()},
        {3, FakeReply::headThenHang(200, 80 << 20).withHeader("Content-Type", "application/json")},
    };
    for (const auto &[step, reply] : stalls) {
        for (bool reset : {false, true}) {
            SCOPED_TRACE(kActions[step].toStdString() + (reset ? " with reset" : " without reset"));
            provider->setCatalogue(shape);
            provider->setActionReply(kActions[step], reply);
            fillWithEarlierValues();
            controller->setRadios({});
            QElapsedTimer timer;
            timer.start();
            runTask(controller->loadCatalogue(reset, controller->loadGeneration()));
            // The 400 ms time-out plus 1500 ms for the steps before the stall and the radio list
            // after it, which makes 1.9 seconds in all.
            EXPECT_LT(timer.elapsed(), inactivityMs + 1500);
            provider->clearActionReply(kActions[step]);
            EXPECT_EQ(provider->actions().last(), kActions[step]);
            provider->clearLog();

            const qsizetype counts[6] = {controller->liveCategories().size(), controller->liveItems().size(),
                                         controller->vodCategories().size(), controller->vodItems().size(),
                                         controller->seriesCategories().size(), controller->seriesItems().size()};
            const qsizetype fresh[6] = {shape.liveCategories, shape.liveCount, shape.movieCategories,
                                        shape.movieCount, shape.seriesCategories, shape.seriesCount};
            // Without reset a stall at step 3 gives 5, 25, 6 and then 1, 1, 1; with reset all six
            // sizes are 0.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(counts[i], reset ? 0 : i < step ? fresh[i] : 1) << "list " << i;
            EXPECT_EQ(controller->currentItem().has_value(), !reset);
            EXPECT_EQ(controller->radios().size(), 3);
        }
    }
    // TearDown closes only the fixture's own client, so this one is closed here.
    stalledApi->close();
}

TEST_F(ProviderCatalogue, ListsBeyondTheSmallReplyLimitLoadWhole)
{
    // Catalogue lists are the app's largest replies: one of several MiB must
    // pass the client's body limit and arrive whole.
    shape.liveCount = 20000;
    provider->setCatalogue(shape);
    load(false);
    EXPECT_EQ(controller->liveItems().size(), shape.liveCount);
    // The series list is the last step, so its full size shows that the load carried on after the
    // large one.
    EXPECT_EQ(controller->seriesItems().size(), shape.seriesCount);
}

TEST_F(ProviderCatalogue, ObjectInPlaceOfAListIsAnEmptyList)
{
    // Valid JSON of the wrong shape is no failure, unlike broken JSON, which ends the load at its
    // step.
    provider->setActionReply(QStringLiteral("get_vod_streams"), FakeReply::json(R"j({"stream_id":5,"name":"x"})j"));
    load(false);
    EXPECT_TRUE(controller->vodItems().isEmpty());
    EXPECT_EQ(controller->seriesItems().size(), shape.seriesCount); // the load went on
}

TEST_F(ProviderCatalogue, StartupChannel)
{
    // One row of stored preferences and starting state, with the id that must be current after the
    // load.
    struct Case {
        bool startup;
        const char *lastLiveId;
        bool reset;
        bool hadCurrent;
        const char *expected;
    };
    // The generated live list has 25 channels, of which "1" is the first; it contains "7" but not
    // "999".
    const Case cases[] = {
        {true, "7", false, false, "7"},     // the stored channel is listed
        {true, "999", false, false, "1"},   // no longer listed: the first
        {false, "7", false, false, "1"},    // resume switched off
        {true, "", false, false, "1"},
        {true, "7", false, true, "old"},    // a current item stays
        {true, "7", true, true, "1"},       // a reset starts from the first live item
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("startup ") + (c.startup ? "on" : "off") + ", last " + c.lastLiveId
                     + (c.reset ? ", reset" : "") + (c.hadCurrent ? ", current set" : ""));
        prefs.store().setBool(QStringLiteral("tarvelion.tv.startup"), c.startup);
        prefs.store().setString(QStringLiteral("tarvelion.tv.lastLiveId"), QString::fromUtf8(c.lastLiveId));
        // Makes the settings take in the two values just stored, so it has to come after the
        // writes and before the catalogue load.
        runTask(controller->settings()->load());
        StreamItem old;
        old.id = QStringLiteral("old");
        // Set or cleared explicitly in each round, because the round before always leaves a
        // current item.
        controller->setCurrentItem(c.hadCurrent ? std::optional<StreamItem>(old) : std::nullopt);
        load(c.reset);
        ASSERT_TRUE(controller->currentItem().has_value());
        EXPECT_EQ(controller->currentItem()->id, QString::fromUtf8(c.expected));
    }
    // With no live items there is nothing to fall back on, so the pick is empty rather than an
    // invalid item.
    controller->setLiveItems({});
    EXPECT_FALSE(controller->pickStartupChannel().has_value());
}

// Gives the message of a failed details request, or nothing when it succeeded. The item is copied
// into the coroutine's frame, but the controller is only pointed to and must outlive the run.
QCoro::Task<std::optional<std::string>> detailsFailure(AppController *controller, StreamItem item)
{
    try {
        co_await controller->fetchDetails(item);
    } catch (const std::exception &e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

TEST_F(ProviderCatalogue, DetailsRequests)
{
    StreamItem movie;
    // The id of a movie in the generated catalogue, so the fake has details to answer with.
    movie.id = QString::number(kGeneratedMovieIdBase + 3);
    movie.type = QStringLiteral("movie");
    ContentDetails details = runTask(controller->fetchDetails(movie));
    EXPECT_FALSE(details.name.isEmpty());
    EXPECT_FALSE(details.container.isEmpty());
    // A movie's id is sent twice, as vod_id and as stream_id, while a series sends its id once, as
    // series_id.
    EXPECT_EQ(server.requests().last().target,
              "/player_api.php?username=user%20one&password=p%2Bw%2Fx&action=get_vod_info&vod_id=" + movie.id.toLatin1()
                  + "&stream_id=" + movie.id.toLatin1());

    StreamItem series;
    series.id = QString::number(kGeneratedSeriesIdBase + 2);
    series.type = QStringLiteral("series");
    details = runTask(controller->fetchDetails(series));
    EXPECT_FALSE(details.seasons.isEmpty());
    EXPECT_EQ(server.requests().last().target,
              "/player_api.php?username=user%20one&password=p%2Bw%2Fx&action=get_series_info&series_id="
                  + series.id.toLatin1());
    EXPECT_TRUE(provider->violations().isEmpty()) << provider->violations().join(QLatin1Char('\n')).toStdString();

    // Failures reach the caller.
    provider->setActionReply(QStringLiteral("get_series_info"), FakeReply::json("{}", 404));
    EXPECT_TRUE(runTask(detailsFailure(controller.get(), series)).has_value());
    // The two failures differ: the series request gets an error status, and this one a successful
    // reply that is not JSON.
    provider->setActionReply(QStringLiteral("get_vod_info"), FakeReply::json("{oops"));
    EXPECT_TRUE(runTask(detailsFailure(controller.get(), movie)).has_value());
}

TEST_F(ProviderCatalogue, RadioDirectoryShapes)
{
    const std::pair<const char *, FakeReply> shapes[] = {
        {"object with radios", FakeReply::json(R"j({"radios":[{"id":"r","name":"From radios","url":"http://r"}]})j")},
        {"object with stations", FakeReply::json(R"j({"stations":[{"id":"s","name":"From stations","url":"http://s"}]})j")},
        {"M3U", FakeReply::text("#EXTM3U\n#EXTINF:-1 group-title=\"Jazz\",From M3U\nhttp://m3u/stream\n",
                                "audio/x-mpegurl")},
    };
    // Matched to `shapes` by position, so both arrays must be changed together.
    const char *expected[] = {"From radios", "From stations", "From M3U"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(shapes[i].first);
        provider->setRadioDirectory(shapes[i].second);
        runTask(controller->loadRadios(controller->loadGeneration()));
        // Exactly three names, so each round's directory entry replaces that of the round before
        // instead of adding to it.
        EXPECT_EQ(radioNames(), (QStringList{"Built-in One", "Built-in Two", expected[i]}));
    }

    // A directory that fails or answers nonsense leaves the built-in list alone.
    for (const FakeReply &bad : std::initializer_list<FakeReply>{FakeReply::json("{\"radios\":5}"), FakeReply::json("["),
                                                                 FakeReply::json("{}", 500), FakeReply::drop()}) {
        provider->setRadioDirectory(bad);
        runTask(controller->loadRadios(controller->loadGeneration()));
        // The station from the last good directory is gone as well: the radio list is rebuilt from
        // the built-in one, not kept as it was.
        EXPECT_EQ(radioNames(), (QStringList{"Built-in One", "Built-in Two"}));
    }
}

TEST_F(ProviderCatalogue, BrokenAssetGivesTheDirectoryAlone)
{
    // No test writes this file, so the loader finds no built-in list at all.
    auto brokenLoader = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("missing.json")));
    // Asks the loader directly, since the fixture's controller is tied to the loader with the
    // intact file; the result is stored there only so that radioNames can read it.
    controller->setRadios(StreamItemList(runTask(brokenLoader->loadRadios())));
    // "Directory One" appears here because no built-in station with the same URL is there to
    // displace it.
    EXPECT_EQ(radioNames(), (QStringList{"Directory One", "Directory Two"}));

    auto corruptLoader = std::make_shared<ProviderCatalogueLoader>(api, dir.filePath(QStringLiteral("corrupt.json")));
    QFile corrupt(dir.filePath(QStringLiteral("corrupt.json")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("[{\"id\":");
    // Closing flushes QFile's buffer, so the broken text is on disk before the loader reads it.
    corrupt.close();
    controller->setRadios(StreamItemList(runTask(corruptLoader->loadRadios())));
    EXPECT_EQ(radioNames(), (QStringList{"Directory One", "Directory Two"}));
}

TEST_F(ProviderCatalogue, StaleLoadStoresNothing)
{
    // A load whose generation is no longer current leaves the lists alone.
    fillWithEarlierValues();
    // One past the current generation can never match it. Reset is on, so if the load were
    // accepted, the old entries would be gone and the checks below would fail.
    runTask(controller->loadCatalogue(true, controller->loadGeneration() + 1));
    EXPECT_EQ(controller->liveItems().size(), 1);
    EXPECT_EQ(controller->currentItem()->id, QStringLiteral("old"));
}

} // namespace
