// The browse screen: its sections, counts and items over small catalogues,
// the choice of the first entry and the move away from a locked one, the
// texts of rows and tiles, and the page itself on an offscreen window with
// real key events.

#include "app/app_controller.h"
#include "app/now_next_guide.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "components/poster_grid_state.h"
#include "components/toast_host.h"
#include "core/watch_history_store.h"
#include "screens/browse/browse_rows.h"
#include "screens/browse/browse_screen_model.h"
#include "screens/parental/pin_flows.h"
#include "services/epg_types.h"
#include "services/provider_parse.h"
#include "core/json.h"
#include "tests/screens/parental_pin_driver.h"
#include "tests/support/catalogue_generator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A blank name becomes "Channel " plus the id, so live("50", "20") is "Channel 50", the title a
// later test looks for in the first row. An empty num leaves the channel without a number of its
// own, and the page then falls back to the row's position.
StreamItem live(const QString &id, const QString &cat, const QString &name = {}, const QString &num = {})
{
    StreamItem s;
    s.id = id;
    s.categoryId = cat;
    s.type = QStringLiteral("live");
    s.name = name.isEmpty() ? QStringLiteral("Channel ") + id : name;
    s.num = num;
    return s;
}

// Serves both movies and series: type goes into the item and also starts its name, so vod("movie",
// "101", "m1") is called "movie 101". movieNames() builds the same text, so the two have to change
// together.
StreamItem vod(const QString &type, const QString &id, const QString &cat)
{
    StreamItem s;
    s.id = id;
    s.categoryId = cat;
    s.type = type;
    s.name = type + QLatin1Char(' ') + id;
    return s;
}

// Code, country name, region and category are set independently of each other, so a test can leave
// any of them blank or let them disagree, such as two stations with one code but different country
// names and regions.
StreamItem station(const QString &id, const QString &code, const QString &country, const QString &region,
                   const QString &genre = {}, const QString &cat = {})
{
    StreamItem s;
    s.id = id;
    s.type = QStringLiteral("radio");
    s.name = QStringLiteral("Station ") + id;
    s.countryCode = code;
    s.country = country;
    s.region = region;
    s.genre = genre;
    s.categoryId = cat;
    s.url = QStringLiteral("http://127.0.0.1:9/radio/") + id;
    return s;
}

// Keeps the order given and any repeated id. The section tests need both: one passes "all" twice,
// and the position in this list decides which category is tried first.
QList<Category> cats(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<Category> out;
    for (const auto &[id, name] : list)
        out.append(Category{QString::fromUtf8(id), QString::fromUtf8(name)});
    return out;
}

// A controller on a fresh preferences store with a fake player and a fake
// clock; the catalogue is set directly.
struct Fixture {
    // Members are destroyed in reverse order, so the controller goes first and the preferences
    // store last. Keep prefs at the top and controller at the bottom, or the controller could
    // outlive what it works on.
    ScopedPrefs prefs;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // Not owned: the controller's player is held by the unique_ptr the factory returns, and this
    // is a second look at it. It stays null until the controller calls the factory, and it must
    // not be used once the controller is gone.
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> controller;

    Fixture()
    {
        AppControllerDeps deps;
        // The factory captures this, so a Fixture has to stay where it was built. The unique_ptr
        // member and the declared destructor already rule out copying and moving it.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.clock = clock;
        controller = std::make_unique<AppController>(std::move(deps));
        // Settings and history are loaded before the test body starts, so whatever a test records
        // afterwards is added to a loaded store.
        runTask(settings().load());
        runTask(controller->history()->load());
    }
    // Runs before any member is destroyed, so the controller shuts down while the clock and the
    // preferences store still exist.
    ~Fixture() { controller->dispose(); }
    AppSettings &settings() { return *controller->settings(); }

    // Writes the lock straight into the settings, past the PIN flow. Tests that count PIN prompts
    // can therefore prepare a locked category without adding a prompt.
    void lockCategory(const QString &kind, const QString &id) { runTask(settings().setCategoryLocked(kind, id, true)); }
    // An empty seriesId makes the entry a movie; otherwise id is the episode's own id and seriesId
    // names the series the section shows. The position is one minute into an hour, so the entry is
    // neither unstarted nor finished.
    void resume(const QString &id, const QString &seriesId, int season, int episode)
    {
        WatchEntry e;
        e.id = id;
        e.kind = seriesId.isEmpty() ? WatchStreamType::movie : WatchStreamType::seriesEpisode;
        e.seriesId = seriesId;
        e.season = season;
        e.episode = episode;
        e.positionMs = 60000;
        e.durationMs = 3600000;
        // The fake clock need not move between calls, so the numeric id is added to give each
        // entry its own time. A higher id is newer: after resume("102") and resume("103") the
        // second is 1 ms later and comes first in "__continue__". An id that is not a number adds
        // 0.
        e.updatedAtMs = clock->now().toMSecsSinceEpoch() + id.toLongLong();
        runTask(controller->history()->upsert(e));
    }
};

// The model of one page over the fixture's controller.
std::unique_ptr<BrowseScreenModel> page(Fixture &f, const QString &kind)
{
    // Builds the model without a QML page, for tests that call its methods directly. It keeps a
    // plain pointer to the fixture's controller, so the model has to be declared after the Fixture
    // and so be destroyed before it.
    auto m = std::make_unique<BrowseScreenModel>();
    m->setSectionKind(kind);
    m->setController(f.controller.get());
    // There is no window here to deliver a frame, so the wait is replaced by a coroutine that
    // finishes at once. Flows that pause for a frame then run on without one.
    m->setFrameWait([]() -> QCoro::Task<void> { co_return; });
    return m;
}

// Repeated ids are kept, which the radio test relies on: "EG" is listed in two country groups.
QStringList ids(const QList<BrowseSection> &sections)
{
    QStringList out;
    for (const BrowseSection &s : sections)
        out << s.id;
    return out;
}

// The rows are indexes into kindItems(), the whole list of the kind, and not positions within the
// section. For live channels 1 to 4, the rows {0, 3} give "1" and "4".
QStringList itemIds(const BrowseScreenModel &m, const std::vector<int> &rows)
{
    QStringList out;
    for (const int row : rows)
        out << m.kindItems().at(row).id;
    return out;
}

// Joins each id with its count, as in "10=2", so one comparison checks which entries there are,
// their order and their numbers.
QStringList counts(const BrowseScreenModel &m)
{
    QStringList out;
    for (const BrowseSection &s : m.sectionList())
        out << s.id + QLatin1Char('=') + QString::number(s.count);
    return out;
}

} // namespace

// Each case gets its own fixture and checks the list of entries first, then the entry chosen from
// it. The same list is read once more through the item model, which is what the view binds to.
TEST(BrowseSections, LiveSectionListsAndTheInitialEntry)
{
    struct Case {
        const char *name;
        QList<Category> categories;
        QList<StreamItem> channels;
        QStringList sections;
        QString initial;
    };
    const QList<StreamItem> three = {live("1", "10"), live("2", "10"), live("3", "20")};
    // The expected lists show when the built-in "all" is offered: when there are no categories,
    // when the provider names one "all" itself, or when some channel lies in no listed category.
    // With "10" and "20" both listed the three channels are covered, so there is no "all"; with
    // "10" alone, channel 3 of "20" would be out of reach, so there is.
    const QList<Case> cases = {
        {"no categories", {}, three, {"__fav__", "all", "__recent__"}, "all"},
        {"categories without channels while channels exist", cats({{"98", "News"}, {"99", "Kids"}}), three,
         {"__fav__", "all", "__recent__", "98", "99"}, "all"},
        {"the provider's own all and a second one",
         cats({{"10", "Sport"}, {"all", "Everything"}, {"20", "News"}, {"all", "Again"}}), three,
         {"__fav__", "all", "__recent__", "10", "20", "all"}, "10"},
        {"plain categories offer no all", cats({{"20", "News"}, {"10", "Sport"}}), three,
         {"__fav__", "__recent__", "20", "10"}, "20"},
        {"first category empty: the first with channels", cats({{"30", "Empty"}, {"10", "Sport"}, {"20", "News"}}),
         three, {"__fav__", "__recent__", "30", "10", "20"}, "10"},
        // Channels that no listed category holds are reached through "all".
        {"a channel in a category the list does not name", cats({{"10", "Sport"}}), three,
         {"__fav__", "all", "__recent__", "10"}, "10"},
        {"a channel without a category id", cats({{"10", "Sport"}, {"20", "News"}}),
         {live("1", "10"), live("2", ""), live("3", "20")}, {"__fav__", "all", "__recent__", "10", "20"}, "10"},
        {"no channels at all", cats({{"10", "Sport"}}), {}, {"__fav__", "__recent__", "10"}, "10"},
        {"nothing", {}, {}, {"__fav__", "all", "__recent__"}, "all"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.controller->setLiveCategories(c.categories);
        f.controller->setLiveItems(StreamItemList(c.channels));
        auto m = page(f, QStringLiteral("live"));
        EXPECT_EQ(ids(m->sectionList()), c.sections);
        // The choice is the first category that holds channels: with the empty "30" listed first
        // it falls on "10". Without any channels it stays on the first category, and without
        // categories it goes to "all".
        m->chooseInitialCategory();
        EXPECT_EQ(m->categoryId(), c.initial);
        // The selection follows the first shown row and is empty when no row is shown; asking for
        // row 0 of an empty list has to be avoided.
        EXPECT_EQ(m->selectedId(), m->shownRows().empty() ? QString() : m->kindItems().at(m->shownRows()[0]).id);
        // The section list reaches the view as the same entries.
        ASSERT_EQ(m->sections()->rowCount(), c.sections.size());
        // The sizes were asserted equal just above, so i is a valid row in the model as well as in
        // the expected list.
        for (int i = 0; i < c.sections.size(); ++i)
            EXPECT_EQ(m->sections()->index(i).data(BrowseSectionListModel::CategoryIdRole).toString(), c.sections[i]);
    }
}

// The name stored for the chosen entry and the name in the section list are two separate values.
// The first choice stores "All", and refreshCategoryName() then takes over the name the section
// list has.
TEST(BrowseSections, ProviderAllKeepsItsNameUntilRefreshedAndInitialAllIsRenamed)
{
    Fixture f;
    f.controller->setLiveItems(StreamItemList({live("1", "10")}));
    auto m = page(f, QStringLiteral("live"));
    m->chooseInitialCategory();
    EXPECT_EQ(m->categoryName(), QStringLiteral("All"));
    m->refreshCategoryName();
    EXPECT_EQ(m->categoryName(), m->sectionList().at(1).name);
    // Without categories the entries are "__fav__", "all" and "__recent__", so index 1 is the
    // "all" entry compared above.
    EXPECT_EQ(m->sectionList().at(1).id, QStringLiteral("all"));
}

// Fills all three kinds in one controller, with favourites and history shared between them, to
// show that each page picks out only the ids of its own kind.
TEST(BrowseSections, CountsAndItemsPerKind)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "News"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "20"), live("3", "20"), live("4", "10")}));
    f.controller->setVodCategories(cats({{"m1", "Action"}, {"m2", "Drama"}}));
    f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1"), vod("movie", "102", "m2"),
                                              vod("movie", "103", "m2")}));
    f.controller->setSeriesCategories(cats({{"s1", "Crime"}}));
    f.controller->setSeriesItems(StreamItemList({vod("series", "501", "s1"), vod("series", "502", "s1")}));
    runTask(f.settings().recordRecentLive("2"));
    // This id is in no catalogue. It must neither be listed nor counted: three recents are
    // recorded, yet the live page shows "__recent__=2" with "4" before "2", newest first.
    runTask(f.settings().recordRecentLive("gone"));
    runTask(f.settings().recordRecentLive("4"));
    runTask(f.settings().toggleVodFavourite("103"));
    runTask(f.settings().toggleVodFavourite("101"));
    // A series id goes into the same favourites as the two movies. The movie page must count 2 and
    // the series page 1, so the store's size cannot serve as the count.
    runTask(f.settings().toggleVodFavourite("501"));
    f.resume("102", {}, 0, 0);
    // The entry is for episode 9001, but the series page lists the series: "__continue__" there
    // holds "502", not the episode's id.
    f.resume("9001", "502", 1, 4);
    f.resume("103", {}, 0, 0);

    struct Case {
        const char *kind;
        QStringList counts;
        QList<std::pair<QString, QStringList>> items; // entry -> item ids
    };
    // "all" is asked for on the live page though it is not among its entries, because "10" and
    // "20" cover every channel. sectionItemsOf() answers for it all the same.
    const QList<Case> cases = {
        {"live", {"__fav__=0", "__recent__=2", "10=2", "20=2"},
         {{"__fav__", {}}, {"__recent__", {"4", "2"}}, {"10", {"1", "4"}}, {"all", {"1", "2", "3", "4"}}}},
        // Favourites keep the catalogue's order; continue watching the history's (newest first).
        {"movie", {"__fav__=2", "__continue__=2", "m1=1", "m2=2"},
         {{"__fav__", {"101", "103"}}, {"__continue__", {"103", "102"}}, {"m2", {"102", "103"}}}},
        {"series", {"__fav__=1", "__continue__=1", "s1=2"}, {{"__fav__", {"501"}}, {"__continue__", {"502"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        auto m = page(f, QString::fromLatin1(c.kind));
        EXPECT_EQ(counts(*m), c.counts);
        for (const auto &[entry, expected] : c.items)
            EXPECT_EQ(itemIds(*m, m->sectionItemsOf(entry)), expected) << entry.toStdString();
    }
    // The controller's own lists follow the same rules as the page: the unknown recent is dropped,
    // the episode stands for its series, and the live kind has nothing to continue.
    EXPECT_EQ(f.controller->recentLiveChannels().size(), 2);
    EXPECT_EQ(f.controller->continueWatching(QStringLiteral("series")).first().id, QStringLiteral("502"));
    EXPECT_TRUE(f.controller->continueWatching(QStringLiteral("live")).isEmpty());
}

// The items of an entry and its count follow different rules. Items in locked categories are left
// out of the lists, while the counts still include them, so "__recent__" lists one channel and
// shows 2.
TEST(BrowseSections, LockedCategoriesVanishFromTheListsButStayCounted)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "Adult"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "20"), live("3", "20")}));
    f.controller->setVodCategories(cats({{"m1", "Action"}, {"m2", "Adult"}}));
    f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1"), vod("movie", "102", "m2")}));
    runTask(f.settings().recordRecentLive("2"));
    runTask(f.settings().recordRecentLive("1"));
    runTask(f.settings().toggleVodFavourite("102"));
    runTask(f.settings().toggleVodFavourite("101"));
    f.resume("102", {}, 0, 0);
    f.resume("101", {}, 0, 0);
    f.lockCategory(QStringLiteral("live"), QStringLiteral("20"));
    f.lockCategory(QStringLiteral("movie"), QStringLiteral("m2"));
    // A stream locked one by one stays listed (it is gated when it opens).
    runTask(f.settings().setStreamLocked(QStringLiteral("1"), true));

    auto liveModel = page(f, QStringLiteral("live"));
    EXPECT_EQ(itemIds(*liveModel, liveModel->sectionItemsOf("all")), QStringList({"1"}));
    EXPECT_EQ(itemIds(*liveModel, liveModel->sectionItemsOf("__recent__")), QStringList({"1"}));
    EXPECT_EQ(counts(*liveModel), QStringList({"__fav__=0", "__recent__=2", "10=1", "20=2"}));
    // The count still covers all three channels, though sectionItemsOf("all") above gave only the
    // one outside the locked category.
    EXPECT_EQ(liveModel->sectionItemCount("all"), 3);

    auto movieModel = page(f, QStringLiteral("movie"));
    EXPECT_EQ(itemIds(*movieModel, movieModel->sectionItemsOf("__fav__")), QStringList({"101"}));
    EXPECT_EQ(itemIds(*movieModel, movieModel->sectionItemsOf("__continue__")), QStringList({"101"}));
    EXPECT_EQ(counts(*movieModel), QStringList({"__fav__=2", "__continue__=2", "m1=1", "m2=1"}));
    const int lockedTile = movieModel->sections()->indexOf("m2");
    // A missing entry would give a negative row, and the check of the mark below would then fail
    // without saying why.
    ASSERT_GE(lockedTile, 0);
    EXPECT_TRUE(movieModel->sections()->index(lockedTile).data(BrowseSectionListModel::MarkedRole).toBool());

    // Unlocked until the app exits after a correct PIN: the items are back.
    f.settings().unlockCategory(QStringLiteral("movie"), QStringLiteral("m2"));
    // The same model answers differently at once, so the lock is looked up on each call and not
    // kept from when the page was built. The order is the catalogue's, though 102 was made a
    // favourite before 101.
    EXPECT_EQ(itemIds(*movieModel, movieModel->sectionItemsOf("__fav__")), QStringList({"101", "102"}));
}

// Category "30" has no channels in any case, so it is the unlocked but empty candidate the choice
// has to see through.
TEST(BrowseSections, InitialChoiceAvoidsLockedCategories)
{
    struct Case {
        const char *name;
        QStringList locked;
        QList<StreamItem> channels;
        QString initial;
    };
    const QList<StreamItem> both = {live("1", "10"), live("2", "20")};
    // With "10" locked, "20" is the first unlocked category with a channel. With "10" and "20"
    // locked only the empty "30" is left, and since the kind does have channels the choice is
    // "all" rather than an empty page. The same happens when the one channel there is lies in the
    // locked "10".
    const QList<Case> cases = {
        {"first with items locked: the first unlocked", {"10"}, both, "20"},
        {"first unlocked is empty while the kind has items: all", {"10", "20"}, both, "all"},
        {"the first unlocked is empty and nothing else is either", {"10"}, {live("1", "10")}, "all"},
        {"nothing locked", {}, both, "10"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.controller->setLiveCategories(cats({{"10", "A"}, {"20", "B"}, {"30", "C"}}));
        f.controller->setLiveItems(StreamItemList(c.channels));
        for (const QString &id : c.locked)
            f.lockCategory(QStringLiteral("live"), id);
        auto m = page(f, QStringLiteral("live"));
        m->chooseInitialCategory();
        EXPECT_EQ(m->categoryId(), c.initial);
    }
}

// Covers the deferred move: the lock changes the section's mark straight away, but the current
// entry is left only from the event loop. Checks made before processEvents() would still find
// "m1".
TEST(BrowseSections, LockingTheCurrentCategoryMovesToFavouritesAfterTheFrame)
{
    Fixture f;
    f.controller->setVodCategories(cats({{"m1", "Action"}, {"m2", "Drama"}}));
    f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1"), vod("movie", "102", "m2")}));
    auto m = page(f, QStringLiteral("movie"));
    // The testers watch both models for the rest of the test and report signals or indexes that
    // break the item model contract, while the lock, the move and the later selection change them.
    QAbstractItemModelTester sectionsTester(m->sections());
    QAbstractItemModelTester itemsTester(m->items());
    m->chooseInitialCategory();
    ASSERT_EQ(m->categoryId(), QStringLiteral("m1"));
    ASSERT_EQ(m->items()->rowCount(), 1);

    // Locked elsewhere (the parental dialog): the tile gets its mark at once,
    // and the page leaves the entry once the event loop has run.
    f.lockCategory(QStringLiteral("movie"), QStringLiteral("m1"));
    EXPECT_TRUE(m->sections()->index(m->sections()->indexOf("m1")).data(BrowseSectionListModel::MarkedRole).toBool());
    // Needed for the deferred move to run; nothing else in this test turns the event loop between
    // the lock and the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(m->categoryId(), QStringLiteral("__fav__"));
    // Favourites are empty because none was set, so the page really shows another entry's items
    // and not the old list under a new name.
    EXPECT_EQ(m->items()->rowCount(), 0);

    // Once unlocked nothing moves again; leaving an unlocked entry does nothing.
    runTask(f.settings().setCategoryLocked(QStringLiteral("movie"), QStringLiteral("m1"), false));
    // Removing the lock does not bring the page back by itself, so "m1" is selected by hand before
    // the call that must leave it alone.
    m->selectCategory(Category{"m1", "Action"});
    m->leaveLockedCategory();
    EXPECT_EQ(m->categoryId(), QStringLiteral("m1"));
}

// Radio entries come from the stations themselves, not from a category list: regions, genres and
// countries are each gathered from the station fields, in a fixed order of groups.
TEST(BrowseSections, RadioRegionsGenresAndCountryGroups)
{
    Fixture f;
    // Each station tests one rule. 3 shares the code EG with 1 but has another name and region; 4
    // has a region without an entry and no country name; 5 has no code and is grouped by its
    // category c9; 6 has only a region and so adds no country entry.
    f.controller->setRadios(StreamItemList({
        station("1", "EG", "Egypt", "arab", "news"),
        station("2", "FR", "France", "europe", "music"),
        station("3", "EG", "Misr", "americas", "music"),
        station("4", "US", "", "world"),
        station("5", "", "", "", "jazz", "c9"),
        station("6", "", "", "asia"),
        station("7", "AE", "\u00C9mirats", "europe"),
        station("8", "AT", "Austria", "europe"),
        station("9", "ZA", "", "", "talk"),
    }));
    runTask(f.settings().toggleRadioFavourite("3"));
    // Locks the code EG as if it were a category. The checks below still find stations 1 and 3
    // listed.
    f.lockCategory(QStringLiteral("radio"), QStringLiteral("EG"));
    auto m = page(f, QStringLiteral("radio"));
    // Regions only where a station has exactly that region; genres in their
    // fixed order; the Arab, Europe and other groups sorted by name, with EG
    // in the Arab and the other group and named after its last station.
    // Names sort as the language sorts them: "Émirats" before "France", and
    // "c9" before "Misr", where code units would put both last.
    EXPECT_EQ(ids(m->sectionList()),
              QStringList({"__fav__", "all", "__arab__", "__europe__", "__americas__", "__asia__", "__genre_news",
                           "__genre_music", "__genre_talk", "__genre_jazz", "EG", "AT", "AE", "FR", "c9", "EG", "US",
                           "ZA"}));
    const QList<BrowseSection> sections = m->sectionList();
    // EG stands at index 10 in the Arab group and at 15 in the other group. Both carry the name of
    // station 3, "Misr", not the "Egypt" of station 1.
    EXPECT_EQ(sections[10].name, QStringLiteral("Misr"));
    // Station 4 has no country name, so its code serves as the name.
    EXPECT_EQ(sections[16].name, QStringLiteral("US"));
    EXPECT_EQ(sections[12].name, QStringLiteral("\u00C9mirats"));
    EXPECT_EQ(sections[15].name, QStringLiteral("Misr"));
    // An entry is looked up by id alone, so both EG entries give the same two stations, whatever
    // their region.
    EXPECT_EQ(itemIds(*m, m->sectionItemsOf("EG")), QStringList({"1", "3"}));
    EXPECT_EQ(itemIds(*m, m->sectionItemsOf("c9")), QStringList({"5"}));
    EXPECT_EQ(itemIds(*m, m->sectionItemsOf("__genre_music")), QStringList({"2", "3"}));
    EXPECT_EQ(itemIds(*m, m->sectionItemsOf("__europe__")), QStringList({"2", "7", "8"}));
    EXPECT_EQ(itemIds(*m, m->sectionItemsOf("__fav__")), QStringList({"3"}));
    EXPECT_EQ(m->sectionItemCount("__fav__"), 1);
    m->chooseInitialCategory();
    EXPECT_EQ(m->categoryId(), QStringLiteral("all"));
    EXPECT_EQ(m->items()->rowCount(), 9); // radio is never filtered by the parental lock
    EXPECT_EQ(m->selectedId(), QStringLiteral("1"));
}

// Guards against needless work: the controller notifies often during playback, and a rebuild on
// each notice would reset lists that have not changed.
TEST(BrowseSections, PlayerNotificationsRebuildNothing)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "10")}));
    auto m = page(f, QStringLiteral("live"));
    m->chooseInitialCategory();
    // The spies are set up after the first choice, so the signals of building the page are not
    // counted.
    QSignalSpy sectionResets(m->sections(), &QAbstractItemModel::modelReset);
    QSignalSpy sectionChanges(m->sections(), &QAbstractItemModel::dataChanged);
    QSignalSpy itemResets(m->items(), &QAbstractItemModel::modelReset);
    QSignalSpy states(m.get(), &BrowseScreenModel::stateChanged);
    for (int i = 0; i < 50; ++i)
        f.controller->notify();
    EXPECT_EQ(sectionResets.count() + sectionChanges.count() + itemResets.count() + states.count(), 0);

    // A favourite of another kind changes nothing either; a recent does.
    runTask(f.settings().toggleVodFavourite("x"));
    EXPECT_EQ(sectionChanges.count(), 0);
    runTask(f.settings().recordRecentLive("2"));
    // A new recent alters one number, so it must arrive as a single change of data.
    EXPECT_EQ(sectionChanges.count(), 1);
    // Both channels lie in the listed category, so there is no "all" entry and index 1 is
    // "__recent__".
    EXPECT_EQ(m->sectionList().at(1).count, 1);
}

// Checks the text helpers alone, without a controller: each turns provider fields of doubtful
// quality into the short text a row shows, or into nothing.
TEST(BrowseRows, QualityBadgeNumberAndStreamLabels)
{
    struct Badge {
        QString codec, name, expected;
    };
    // A codec is trimmed and upper-cased, so " mp3 " gives MP3. Without one, the name is searched
    // for a quality word standing by itself: "FHD|Sports" has one, while "HDTV" and "HD2" do not
    // count as HD. "1080" reads as FHD and "4K" as UHD.
    const QList<Badge> badges = {
        {"", "beIN Sports HD", "HD"},     {"", "Nile 1080", "FHD"},      {"", "Canal HDTV", ""},
        {"", "Movies 4K", "UHD"},         {"", "UHD: Nature", "UHD"},    {"", "FHD|Sports", "FHD"},
        {"", "Kids sd", "SD"},            {"h264", "News", "H264"},      {" mp3 ", "Radio", "MP3"},
        {"", "AR: MBC HD ", "HD"},        {"", "HD2 Test", ""},          {"", "", ""},
        {"", "\u0642\u0646\u0627\u0629 HD", "HD"},
    };
    for (const Badge &b : badges)
        EXPECT_EQ(streamQualityBadge(b.codec, b.name), b.expected) << b.name.toStdString();

    // The provider's number wins after trimming. An empty one, or the literal text "null", is
    // replaced by the row plus one: row 3 gives "4". A row of -1 would give 0 and is held at "1".
    EXPECT_EQ(channelNumberText(" 12 ", 3), QStringLiteral("12"));
    EXPECT_EQ(channelNumberText("null", 3), QStringLiteral("4"));
    EXPECT_EQ(channelNumberText("", 0), QStringLiteral("1"));
    EXPECT_EQ(channelNumberText("", -1), QStringLiteral("1"));

    // The separator appears only when both parts are there, so a missing bitrate or codec leaves
    // no stray dot.
    EXPECT_EQ(radioStreamInfoLabel("128", "mp3"), QStringLiteral("128k \u00B7 mp3"));
    EXPECT_EQ(radioStreamInfoLabel("", "aac"), QStringLiteral("aac"));
    EXPECT_EQ(radioStreamInfoLabel("64", ""), QStringLiteral("64k"));
    EXPECT_EQ(radioStreamInfoLabel("", ""), QString());

    // The code is lower-cased for the address. A code that is not two letters, an empty host and
    // the code "AR" each give an empty address, so the row asks for no picture.
    EXPECT_EQ(rowFlagUrl("FR", "flags.example"), QStringLiteral("https://flags.example/w80/fr.png"));
    EXPECT_EQ(rowFlagUrl("AR", "flags.example"), QString());
    EXPECT_EQ(rowFlagUrl("USA", "flags.example"), QString());
    EXPECT_EQ(rowFlagUrl("FR", ""), QString());
}

// The tag is found through the history by series id. Each case uses a new fixture, since an entry
// left from the case before would be found under the same series.
TEST(BrowseRows, ContinueEpisodeTag)
{
    struct Case {
        int season, episode;
        bool episodeEntry;
        QString expected;
    };
    // A season or episode below 1 is left out, so {0, 3} gives "E3" and {-1, -1} gives nothing.
    // The last case has valid numbers and a series id but is recorded as a movie, so the kind
    // alone keeps the tag away.
    const QList<Case> cases = {
        {2, 5, true, "S2 E5"}, {0, 3, true, "E3"}, {2, 0, true, "S2"}, {0, 0, true, ""}, {-1, -1, true, ""},
        {2, 5, false, ""},
    };
    for (const Case &c : cases) {
        Fixture f;
        WatchEntry e;
        e.id = QStringLiteral("900");
        e.kind = c.episodeEntry ? WatchStreamType::seriesEpisode : WatchStreamType::movie;
        e.seriesId = QStringLiteral("77");
        e.season = c.season;
        e.episode = c.episode;
        e.positionMs = 60000;
        e.durationMs = 3600000;
        runTask(f.controller->history()->upsert(e));
        EXPECT_EQ(continueEpisodeTag(f.controller->history(), "77"), c.expected) << c.season << " " << c.episode;
    }
    Fixture f;
    EXPECT_EQ(continueEpisodeTag(f.controller->history(), "77"), QString());
}

TEST(BrowseRows, PreviewSlotHeightOnTinyPanes)
{
    BrowseScreenModel m;
    // The height is that of a 16:9 picture at the pane's width, but at most 0.84 of the pane's
    // height. For 1600 x 900 that is the smaller of 900 and 756; for 640 x 900 it is 360, as the
    // limit of 756 is not reached; for 640 x 100 the limit of 84 applies.
    EXPECT_DOUBLE_EQ(m.previewSlotHeight(1600, 900), 756.0);
    EXPECT_DOUBLE_EQ(m.previewSlotHeight(640, 900), 360.0);
    EXPECT_DOUBLE_EQ(m.previewSlotHeight(640, 100), 84.0);
    // 0.84 x 0.5 px lies below the lower bound of 1: a defined value between them.
    const double h = m.previewSlotHeight(640, 0.5);
    EXPECT_GE(h, 0.42);
    EXPECT_LE(h, 1.0);
}

// Runs the lock flows without a page. ScriptedPinUi answers the PIN prompts from its script and
// records them, so the test can tell a flow that refused from one that asked and failed.
TEST(BrowseLocks, LongPressOnSpecialEntriesAndItems)
{
    Fixture f;
    ScriptedPinUi ui;
    // The flows want an object to hang on to; a plain QObject will do, as no window takes part.
    QObject screen;
    for (const char *id : {"__fav__", "all", "__recent__", "__continue__"}) {
        runTask(toggleCategoryLock(&screen, f.controller.get(), QString::fromLatin1(id), QStringLiteral("live")));
    }
    // Neither a radio station nor an item without an id can be locked. Together with the special
    // entries above they must leave no prompt and no stored key.
    runTask(toggleItemLock(&screen, f.controller.get(), station("1", "EG", "Egypt", "arab")));
    runTask(toggleItemLock(&screen, f.controller.get(), live("", "10")));
    EXPECT_TRUE(ui.prompts.isEmpty());
    EXPECT_TRUE(f.settings().parental().lockedKeys.isEmpty());

    // A real category: the PIN is set up on first use, then the lock toggles.
    ui.script = {{{"1357"}}, {{"1357"}}, {{"1357"}}};
    // The script was set once for both toggles: the first call has to set up a PIN before it can
    // lock, since none exists in the fresh store.
    runTask(toggleCategoryLock(&screen, f.controller.get(), QStringLiteral("10"), QStringLiteral("live")));
    EXPECT_TRUE(f.settings().parental().isCategoryLocked(QStringLiteral("live"), QStringLiteral("10")));
    runTask(toggleCategoryLock(&screen, f.controller.get(), QStringLiteral("10"), QStringLiteral("live")));
    EXPECT_FALSE(f.settings().parental().isCategoryMarked(QStringLiteral("live"), QStringLiteral("10")));

    // A locked category asks for the PIN with its name; a wrong PIN keeps it shut.
    f.lockCategory(QStringLiteral("live"), QStringLiteral("20"));
    // Cleared so that the prompt looked at below comes from these two attempts and not from the
    // toggles before.
    ui.prompts.clear();
    ui.script = {{{"0000"}}};
    EXPECT_FALSE(runTask(confirmCategoryAccess(&screen, f.controller.get(), "20", "Adult", "live")));
    ui.script = {{{"1357"}}};
    EXPECT_TRUE(runTask(confirmCategoryAccess(&screen, f.controller.get(), "20", "Adult", "live")));
    ASSERT_FALSE(ui.prompts.isEmpty());
    EXPECT_EQ(ui.prompts.last().subtitle, QStringLiteral("Adult"));
    // A correct PIN does more than answer yes: the category is also no longer locked afterwards.
    EXPECT_FALSE(f.settings().parental().isCategoryLocked(QStringLiteral("live"), QStringLiteral("20")));
}

// ---- the page on a window ----

namespace {

const QUrl kBrowsePage(QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml"));

// Gives null for a missing page and also for a page that has no such model in its "browse"
// property. Waits use that to tell that the page on top really is the browse page.
BrowseScreenModel *modelOf(QQuickItem *page)
{
    return page ? qvariant_cast<BrowseScreenModel *>(page->property("browse")) : nullptr;
}

// Looks in the resources built into the program, where the ":/" form of the path is the one QFile
// understands, unlike the qrc: address used to load a page.
bool pageExists(const char *path)
{
    return QFile::exists(QStringLiteral(":/Tarvelion/") + QString::fromLatin1(path));
}

// Searches the whole log held in memory, so a test has to clear the log first or an entry of an
// earlier case may match.
bool logMentions(const QString &text)
{
    for (const LogEntry &e : AppLog::instance().entries()) {
        if (e.message.contains(text))
            return true;
    }
    return false;
}

// Rows and buttons may be built some frames after the page, so the item is waited for. The key
// goes to whatever has the focus, which is why focus is forced first. The assertion inside ends
// only this helper; the caller carries on and fails at its own next check.
void focusAndActivate(ScreenView &v, const QString &name)
{
    QQuickItem *item = nullptr;
    v.waitUntil([&] { return (item = v.find(name)) != nullptr; });
    ASSERT_TRUE(item) << name.toStdString();
    item->forceActiveFocus();
    v.key(Qt::Key_Return);
}

} // namespace

// Follows one channel through the small preview, the full page and back, and uses the number of
// player commands as proof that the stream was never touched on the way.
TEST(BrowsePage, LivePlaysInPlaceExpandsAndCollapsesWithoutStopping)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "News"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10", "Sport HD"), live("2", "10"), live("3", "20")}));
    f.controller->setPlayerSurface(PlayerSurface::browse);
    // The home screen's preview is still playing when the page opens.
    runTask(f.controller->playItem(live("2", "10")));
    // The check below that the page stops playback would mean nothing if the player had not been
    // running.
    ASSERT_NE(f.controller->status(), PlayerStatus::idle);

    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                         {"sectionKind", "live"}}))
        << v.error().toStdString();
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    // Opening the page stops what was playing, though channel 2 belongs to the very category the
    // page starts on.
    EXPECT_TRUE(v.waitUntil([&] { return f.controller->status() == PlayerStatus::idle; }));
    EXPECT_EQ(m->categoryId(), QStringLiteral("10"));
    EXPECT_EQ(v.focusedName(), QStringLiteral("category_10"));
    QQuickItem *overlay = v.find("previewOverlay");
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(overlay->isVisible());

    focusAndActivate(v, "row_0");
    ASSERT_TRUE(v.waitUntil([&] {
        return f.controller->currentItem() && f.controller->currentItem()->id == QLatin1String("1");
    }));
    EXPECT_EQ(m->previewId(), QStringLiteral("1"));
    // At this point the channel plays in the small preview without having been put among the
    // recents.
    EXPECT_FALSE(f.settings().recentLiveIds().contains(QStringLiteral("1")));
    // The zap list is made from the shown category: channels 1 and 2 of "10", not channel 3 of
    // "20".
    EXPECT_EQ(f.controller->zapList().size(), 2);
    // The video lies exactly over the black slot of the pane.
    QQuickItem *slot = v.find("previewSlot");
    ASSERT_TRUE(slot);
    ASSERT_TRUE(v.waitUntil([&] { return overlay->isVisible(); }));
    // The slot's own position is relative to its parent, so it is mapped into browseStack before
    // it can be compared with the overlay. The half pixel allows for rounding.
    const QRectF slotOnPage = slot->mapRectToItem(v.find("browseStack"), QRectF(0, 0, slot->width(), slot->height()));
    EXPECT_NEAR(overlay->x(), slotOnPage.x(), 0.5);
    EXPECT_NEAR(overlay->y(), slotOnPage.y(), 0.5);
    EXPECT_NEAR(overlay->width(), slotOnPage.width(), 0.5);
    // The page is 1600 wide, so a width under 1000 tells the small preview from the expanded one;
    // the same limit is used after collapsing.
    EXPECT_LT(overlay->width(), 1000);

    // The same row again: the preview fills the page; no new stream opens.
    const qsizetype loads = f.player->commands().size();
    focusAndActivate(v, "row_0");
    ASSERT_TRUE(v.waitUntil([&] { return m->previewExpanded(); }));
    // The flag alone does not show that the picture has its new size, so the overlay's own width
    // is waited for.
    EXPECT_TRUE(v.waitUntil([&] { return overlay->width() >= 1599; }));
    EXPECT_NEAR(overlay->height(), 900, 0.5);

    // Back collapses; the stream goes on and the page stays.
    v.key(Qt::Key_Escape);
    EXPECT_TRUE(v.waitUntil([&] { return !m->previewExpanded(); }));
    EXPECT_TRUE(v.waitUntil([&] { return overlay->width() < 1000; }));
    // The number was taken before expanding, so one comparison covers both changes: neither
    // expanding nor collapsing sent the player anything.
    EXPECT_EQ(f.player->commands().size(), loads);
    EXPECT_EQ(f.controller->currentItem()->id, QStringLiteral("1"));
    EXPECT_NE(f.controller->status(), PlayerStatus::idle);
    // Escape was used up by collapsing the preview and did not also close the page.
    EXPECT_EQ(v.pageDepth(), 1);
}

// Both kinds share the fixture data but are activated differently: the radio case presses Return
// on a named row, the movie case walks the poster grid by keys, so its focus field is empty.
TEST(BrowsePage, RadioAndMovieActivationsPushTheirPages)
{
    struct Case {
        const char *kind;
        const char *focus;
        const char *pagePath;
        QString selected;
    };
    const QList<Case> cases = {
        {"radio", "row_1", "screens/radio/RadioScreen.qml", "2"},
        {"movie", "", "screens/details/DetailsScreen.qml", "102"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Fixture f;
        f.controller->setRadios(StreamItemList({station("1", "EG", "Egypt", "arab"), station("2", "FR", "France", "europe")}));
        f.controller->setVodCategories(cats({{"m1", "Action"}}));
        f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1"), vod("movie", "102", "m1")}));
        // logMentions() looks through all entries, so a push logged by the case before must not be
        // there to be found.
        AppLog::instance().clear();
        ScreenView v;
        ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                             {"sectionKind", QString::fromLatin1(c.kind)}}));
        BrowseScreenModel *m = modelOf(v.topPage());
        ASSERT_TRUE(m);
        if (QString::fromLatin1(c.kind) == QLatin1String("radio")) {
            focusAndActivate(v, QString::fromLatin1(c.focus));
            EXPECT_TRUE(v.waitUntil([&] {
                return f.controller->currentItem() && f.controller->currentItem()->id == QLatin1String("2");
            }));
        } else {
            QQuickItem *grid = v.find("posterGridView");
            ASSERT_TRUE(grid);
            // The Right key needs a second card to go to, so both have to be in the grid before it
            // is pressed.
            ASSERT_TRUE(v.waitUntil([&] { return grid->property("count").toInt() == 2; }));
            grid->forceActiveFocus();
            v.key(Qt::Key_Right);
            // Return acts on the selected card. Without this wait it could arrive while 101 is
            // still selected and open the wrong movie.
            ASSERT_TRUE(v.waitUntil([&] { return m->selectedId() == QLatin1String("102"); }));
            v.key(Qt::Key_Return);
        }
        if (pageExists(c.pagePath))
            EXPECT_TRUE(v.waitUntil([&] { return v.pageDepth() == 2; }));
        else // not built yet in this tree: the push was tried and logged
            EXPECT_TRUE(v.waitUntil([&] { return logMentions(QString::fromLatin1(c.pagePath)); }));
        // Checked after the push, so the selection has to survive another page being opened on
        // top.
        EXPECT_EQ(m->selectedId(), c.selected);
    }
}

// Focus normally moves the page along, but a locked tile must wait for Return and a correct PIN.
// The steps are focus alone, a wrong PIN, then the right one.
TEST(BrowsePage, LockedTileAsksForThePinOnActivationOnly)
{
    Fixture f;
    ScriptedPinUi ui;
    runTask(f.settings().setParentalPin("2468"));
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "Adult"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "20")}));
    f.lockCategory(QStringLiteral("live"), QStringLiteral("20"));
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    QQuickItem *tile = v.find("category_20");
    ASSERT_TRUE(tile);
    tile->forceActiveFocus();
    // Gives a move caused by the focus time to happen, so the two checks below can catch it.
    v.waitForFrame();
    EXPECT_EQ(m->categoryId(), QStringLiteral("10"));
    EXPECT_TRUE(ui.prompts.isEmpty());

    ui.script = {{{"1111"}}};
    v.key(Qt::Key_Return);
    ASSERT_TRUE(v.waitUntil([&] { return ui.prompts.size() == 1; }));
    // The prompt is recorded when it appears, before its answer has had its effect; another frame
    // passes before checking that the wrong PIN changed nothing.
    v.waitForFrame();
    EXPECT_EQ(m->categoryId(), QStringLiteral("10"));
    EXPECT_EQ(ui.prompts.last().subtitle, QStringLiteral("Adult"));

    ui.script = {{{"2468"}}};
    // The tile still has the focus after the refused PIN, so Return can be pressed again without
    // focusing it anew.
    v.key(Qt::Key_Return);
    EXPECT_TRUE(v.waitUntil([&] { return m->categoryId() == QLatin1String("20"); }));
    EXPECT_EQ(m->items()->rowCount(), 1);
}

TEST(BrowsePage, RailSpecialTilesAndF12)
{
    Fixture f;
    f.controller->setSeriesCategories(cats({{"s1", "Crime"}}));
    f.controller->setSeriesItems(StreamItemList({vod("series", "501", "s1")}));
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                         {"sectionKind", "series"}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    v.waitForFrame();
    // Toasts belong to a QML engine, so the host has to be taken from this window's engine to see
    // the page's messages.
    ToastHost *toasts = ToastHost::forEngine(v.window().engine());
    ASSERT_TRUE(toasts);
    // Long press on the favourites entry: it can never be locked.
    m->longPressCategory(m->sections()->indexOf("__fav__"));
    EXPECT_TRUE(v.waitUntil([&] { return toasts->message() == lookupText("en", "cannot_lock"); }));
    EXPECT_TRUE(f.settings().parental().lockedKeys.isEmpty());

    v.key(Qt::Key_F12);
    EXPECT_TRUE(v.waitUntil([&] { return v.find("diagnosticsDialog") != nullptr; }));
}

// Shows that size costs rows, not items on the screen: the list has 150000 rows while the grid
// keeps only a small number of card objects.
TEST(BrowsePage, LargeCatalogueOpensWithLazyDelegates)
{
    CatalogueShape shape;
    shape.liveCount = 45000;
    shape.movieCount = 150000;
    shape.seriesCount = 100;
    shape.liveCategories = 450;
    shape.movieCategories = 800;
    const GeneratedCatalogue generated = generateCatalogue(shape);
    Fixture f;
    const auto parse = [](const QByteArray &bytes, const QString &type) {
        const JsonDoc doc = JsonDoc::parse(bytes);
        return parseStreamItems(doc.root(), type);
    };
    const auto parseCats = [](const QByteArray &bytes) {
        const JsonDoc doc = JsonDoc::parse(bytes);
        return parseCategories(doc.root());
    };
    f.controller->setVodCategories(parseCats(generated.vodCategories));
    f.controller->setVodItems(parse(generated.vodStreams, QStringLiteral("movie")));
    // Stops here if generating or parsing came out short, since every later number is compared
    // against this size.
    ASSERT_EQ(f.controller->vodItems().size(), 150000);

    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                         {"sectionKind", "movie"}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    v.waitForFrame();
    // The page's row count is checked against the catalogue's own index for whichever category was
    // chosen at the start.
    const qsizetype expected = f.controller->catalogue()->index(CatalogueKind::movie).count(m->categoryId());
    EXPECT_EQ(m->items()->rowCount(), expected);
    // "all" holds every movie; its rows are numbers, and only the cards in
    // view (plus the cache extent) exist.
    m->selectCategory(Category{"all", "All"});
    // Read directly after the selection and before any frame, so the model has the new rows at
    // once; only the cards need a frame.
    EXPECT_EQ(m->items()->rowCount(), 150000);
    v.waitForFrame();
    QQuickItem *grid = v.find("posterGridView");
    ASSERT_TRUE(grid);
    const auto *contentItem = qvariant_cast<QQuickItem *>(grid->property("contentItem"));
    ASSERT_TRUE(contentItem);
    // The limit is generous, since the content item may hold other children besides the cards. It
    // still fails clearly if a card were built for each movie.
    EXPECT_LT(contentItem->childItems().size(), 200);
    // The category column counts every movie once.
    qsizetype total = 0;
    for (const BrowseSectionListModel::Row &r : m->sections()->rows()) {
        // The special entries and "all" count movies that a category already holds, so adding them
        // would count those twice.
        if (!r.section.id.startsWith(QLatin1String("__")) && r.section.id != QLatin1String("all"))
            total += r.section.count;
    }
    EXPECT_EQ(total, 150000);
}

namespace {

// The cards a poster grid has built and shows, by row.
QMap<int, QQuickItem *> cardsOf(QQuickItem *gridView)
{
    // A map sorted by row, because the order of the child items need not be that of the rows.
    // Children without a titleText are not cards, and hidden ones may be cards kept for reuse, so
    // both are skipped.
    QMap<int, QQuickItem *> out;
    for (QQuickItem *child : gridView->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (child->isVisible() && child->property("titleText").isValid())
            out.insert(child->property("index").toInt(), child);
    }
    return out;
}

// Iterating a QMap goes by ascending key, so the titles come out in row order and can be compared
// with a plain list.
QStringList titlesOf(const QMap<int, QQuickItem *> &cards)
{
    QStringList out;
    for (QQuickItem *card : cards)
        out << card->property("titleText").toString();
    return out;
}

// Has to match the names vod() gives: movieNames(200, 6) is "movie 200" to "movie 205".
QStringList movieNames(int first, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("movie %1").arg(first + i);
    return out;
}

// The scroll offset from the top of a list or grid, margins aside.
double scrolledBy(QQuickItem *view)
{
    // At the top, contentY equals originY minus topMargin: with a margin of 20 and an origin of 0
    // it is -20, and the sum is 0. The origin is included because a view may shift it when its
    // content changes.
    return view->property("contentY").toDouble() + view->property("topMargin").toDouble()
        - view->property("originY").toDouble();
}

} // namespace

// Another entry binds its items to the cards the grid has, and the grid shows
// it from its top at once (not a frame later), whatever the lengths of the
// two lists.
TEST(BrowsePage, AnotherEntryRebindsTheShownDelegatesFromTheTop)
{
    Fixture f;
    f.controller->setVodCategories(cats({{"a", "Long"}, {"b", "Short"}, {"c", "Other"}}));
    QList<StreamItem> movies;
    // The ids start at 100, 200 and 300, so a title shows which entry a card was bound to. The
    // lengths 40, 6 and 9 give a change to a much shorter list and then a small step up and down.
    const struct {
        int first, count;
        const char *category;
    } parts[] = {{100, 40, "a"}, {200, 6, "b"}, {300, 9, "c"}};
    for (const auto &part : parts) {
        for (int i = 0; i < part.count; ++i)
            movies << vod("movie", QString::number(part.first + i), part.category);
    }
    f.controller->setVodItems(StreamItemList(movies));
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                         {"sectionKind", "movie"}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    ASSERT_EQ(m->categoryId(), QStringLiteral("a"));
    QQuickItem *grid = v.find("posterGridView");
    ASSERT_TRUE(grid);
    // The grid's own jump to its selected card, after its first frame, is
    // over before the user scrolls.
    auto *gridState = grid->parentItem()->findChild<PosterGridState *>();
    ASSERT_TRUE(gridState);
    QSignalSpy jumped(gridState, &PosterGridState::scrollChecked);
    // Waiting for the grid's own jump matters because it would otherwise come after the scroll
    // below and undo it.
    ASSERT_TRUE(v.waitUntil([&] { return jumped.count() > 0; }, 30000));

    // Scrolled down the long entry, then another one.
    grid->setProperty("contentY", grid->property("contentY").toDouble() + 1200);
    ASSERT_TRUE(v.waitForFrame());
    ASSERT_GT(scrolledBy(grid), 0);
    m->selectCategory(Category{"b", "Short"});
    // Checked with no frame in between. If the grid returned to its top only with the next frame,
    // one frame of the new entry would be drawn at the old offset.
    EXPECT_NEAR(scrolledBy(grid), 0, 0.01);
    ASSERT_TRUE(v.waitForFrame());
    EXPECT_EQ(titlesOf(cardsOf(grid)), movieNames(200, 6));

    // From the top, a longer entry and a shorter one again: the cards of the
    // rows both have are the same cards, showing the new items.
    const QMap<int, QQuickItem *> before = cardsOf(grid);
    m->selectCategory(Category{"c", "Other"});
    ASSERT_TRUE(v.waitForFrame());
    const QMap<int, QQuickItem *> longer = cardsOf(grid);
    EXPECT_EQ(titlesOf(longer), movieNames(300, 9));
    // Compares the item pointers, not the titles: for rows 0 to 5 the very same card objects must
    // now show the movies of the longer entry.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(longer.value(it.key()), it.value()) << "row " << it.key();
    m->selectCategory(Category{"b", "Short"});
    ASSERT_TRUE(v.waitForFrame());
    EXPECT_EQ(titlesOf(cardsOf(grid)), movieNames(200, 6));
    // Map equality covers keys and pointers, so the three extra cards must be gone from view and
    // the first six must be the objects from before.
    EXPECT_EQ(cardsOf(grid), before);
    EXPECT_NEAR(scrolledBy(grid), 0, 0.01);

    // So does the channel list.
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "News"}}));
    // Channels 0 to 49 go to "10" and 50 to 59 to "20", so the first row of "20" has to read
    // "Channel 50".
    QList<StreamItem> channels;
    for (int i = 0; i < 60; ++i)
        channels << live(QString::number(i), i < 50 ? "10" : "20");
    f.controller->setLiveItems(StreamItemList(channels));
    ScreenView lv;
    ASSERT_TRUE(lv.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                          {"sectionKind", "live"}}));
    // From here on m is the model of the second window; the first page is still open and keeps its
    // own.
    m = modelOf(lv.topPage());
    ASSERT_TRUE(m);
    m->selectCategory(Category{"10", "Sport"});
    QQuickItem *list = lv.find("rowList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(lv.waitForFrame());
    list->setProperty("contentY", 900);
    ASSERT_TRUE(lv.waitForFrame());
    ASSERT_GT(scrolledBy(list), 0);
    m->selectCategory(Category{"20", "News"});
    // The same check as for the grid, again before a frame has passed.
    EXPECT_NEAR(scrolledBy(list), 0, 0.01);
    ASSERT_TRUE(lv.waitForFrame());
    QQuickItem *first = lv.find("row_0");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->property("name").toString(), QStringLiteral("Channel 50"));
}

// A rebound row or card asks again for what depends on more than its roles:
// a channel's badge (its number when it has no quality word) and a series'
// episode tag, which only the continue-watching entry shows, for the same
// series in the same first card.
TEST(BrowsePage, ReboundRowsAndCardsAskAgainForTheirBadgeAndTag)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "News"}}));
    // "Sport HD" has a quality word and shows it, while "News" has none and falls back to its
    // number 7. Both stand in row 0 of their category, so the one row is rebound from the first to
    // the second.
    f.controller->setLiveItems(StreamItemList({live("1", "10", "Sport HD"), live("2", "20", "News", "7")}));
    f.controller->setSeriesCategories(cats({{"s1", "Crime"}}));
    // 502 comes first in the catalogue, so it is the first card under "s1" as well as under
    // "__continue__". The card's series stays the same and only the entry around it changes.
    f.controller->setSeriesItems(StreamItemList({vod("series", "502", "s1"), vod("series", "501", "s1")}));
    f.resume("9001", "502", 2, 5);

    {
        ScreenView v;
        ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                             {"sectionKind", "live"}}));
        BrowseScreenModel *m = modelOf(v.topPage());
        ASSERT_TRUE(m);
        m->selectCategory(Category{"10", "Sport"});
        // Looks the row up on every call, since rebinding may replace it. The text "(no row)"
        // tells a missing row from an empty badge when the test fails.
        const auto badge = [&] {
            QQuickItem *row = v.find("row_0");
            QQuickItem *text = row ? row->findChild<QQuickItem *>(QStringLiteral("rowBadge")) : nullptr;
            return text ? text->property("text").toString() : QStringLiteral("(no row)");
        };
        ASSERT_TRUE(v.waitForFrame());
        EXPECT_EQ(badge(), QStringLiteral("HD"));
        m->selectCategory(Category{"20", "News"});
        ASSERT_TRUE(v.waitForFrame());
        EXPECT_EQ(badge(), QStringLiteral("7"));
    }
    {
        ScreenView v;
        ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                             {"sectionKind", "series"}}));
        BrowseScreenModel *m = modelOf(v.topPage());
        ASSERT_TRUE(m);
        QQuickItem *grid = v.find("posterGridView");
        ASSERT_TRUE(grid);
        const auto firstTag = [&] {
            const QMap<int, QQuickItem *> cards = cardsOf(grid);
            return cards.contains(0) ? cards[0]->property("tag").toString() : QStringLiteral("(no card)");
        };
        // The tag has to appear, go and come back. The middle step catches a tag left over from
        // the first, and the last one catches a card that asked only once.
        const struct {
            const char *id, *name, *tag;
        } steps[] = {{"__continue__", "Continue", "S2 E5"}, {"s1", "Crime", ""}, {"__continue__", "Continue", "S2 E5"}};
        for (const auto &step : steps) {
            m->selectCategory(Category{step.id, step.name});
            ASSERT_TRUE(v.waitForFrame());
            EXPECT_EQ(firstTag(), QLatin1String(step.tag)) << step.id;
        }
    }
}

// Moving the focus to a row changes what the pane describes without starting playback, and the
// guide button then works on that selected channel.
TEST(BrowsePage, GuideButtonOpensTheSelectedChannelsGuide)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "10")}));
    AppLog::instance().clear();
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    // Focus on the second row moves the pane (not the preview) to it.
    QQuickItem *row = nullptr;
    ASSERT_TRUE(v.waitUntil([&] { return (row = v.find("row_1")) != nullptr; }));
    row->forceActiveFocus();
    EXPECT_EQ(m->selectedId(), QStringLiteral("2"));
    EXPECT_EQ(m->previewId(), QString());
    // The channel has no number of its own, so the text comes from its row: row 1 gives 2.
    EXPECT_EQ(m->numberText(), QStringLiteral("N\u00B0 2"));

    if (!pageExists("screens/epg/EpgGuidePanel.qml"))
        GTEST_SKIP() << "the guide panel is not in this tree yet";
    focusAndActivate(v, "guideButton");
    DialogHost *dialogs = DialogHost::forEngine(v.window().engine());
    EXPECT_TRUE(v.waitUntil([&] { return dialogs->topLabel() == QLatin1String("epg-guide"); }));
}

// Model flows that need no window, run one after another on one controller; the later parts depend
// on what the earlier ones left playing.
TEST(BrowseFlows, SlotMeasureToleranceSearchLeavingAndRadioReplay)
{
    Fixture f;
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "10")}));
    f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1")}));
    f.controller->setRadios(StreamItemList({station("r1", "FR", "France", "europe")}));

    // The slot: a move under half a pixel in every dimension changes nothing.
    auto liveModel = page(f, QStringLiteral("live"));
    liveModel->chooseInitialCategory();
    QSignalSpy states(liveModel.get(), &BrowseScreenModel::stateChanged);
    liveModel->measurePreviewSlot(QRectF(100, 50, 640, 360));
    // Every value differs by 0.4 from the first measure, so no change is reported and the count
    // stays at 1.
    liveModel->measurePreviewSlot(QRectF(100.4, 50.4, 640.4, 359.6));
    EXPECT_EQ(states.count(), 1);
    // The top is 0.6 away from the stored 50 but only 0.2 from the ignored 50.4. That this counts
    // as a change shows that ignored measures are not stored, so slow drift is still noticed once
    // it adds up.
    liveModel->measurePreviewSlot(QRectF(100, 50.6, 640, 360));
    EXPECT_EQ(states.count(), 2);
    EXPECT_DOUBLE_EQ(liveModel->slotRect().y(), 50.6);

    // A channel in the preview, then search: playback stops and the preview
    // empties (the search page itself cannot open without a navigator here).
    runTask(liveModel->playInMiniPlayer(live("2", "10")));
    EXPECT_EQ(liveModel->previewId(), QStringLiteral("2"));
    EXPECT_TRUE(liveModel->showPreview());
    runTask(liveModel->openSearchFlow());
    EXPECT_EQ(f.controller->status(), PlayerStatus::idle);
    EXPECT_EQ(liveModel->previewId(), QString());
    EXPECT_FALSE(liveModel->previewVisible());

    // The station that is already connecting is not opened again.
    auto radioModel = page(f, QStringLiteral("radio"));
    radioModel->chooseInitialCategory();
    runTask(radioModel->playRadio(station("r1", "FR", "France", "europe")));
    // Taken after the first start, so that asking for the same station again can be shown to send
    // the player nothing more.
    const qsizetype commands = f.player->commands().size();
    ASSERT_EQ(f.controller->currentItem()->id, QStringLiteral("r1"));
    runTask(radioModel->playRadio(station("r1", "FR", "France", "europe")));
    EXPECT_EQ(f.player->commands().size(), commands);

    // Leaving: the radio page keeps playing, a movie page stops.
    radioModel->dispose();
    // The station started above is still playing here, and it is what the movie page's dispose()
    // has to stop below.
    EXPECT_NE(f.controller->status(), PlayerStatus::idle);
    auto movieModel = page(f, QStringLiteral("movie"));
    movieModel->dispose();
    // dispose() does not wait for the player to stop, so the state is polled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.controller->status() == PlayerStatus::idle; }, 2000));
}

// Sixty categories make a column longer than the window, with the first channel in the 46th, so
// the tile for the starting entry is not in view at first.
TEST(BrowsePage, ACurrentEntryFarDownTheColumnIsScrolledToAndFocused)
{
    Fixture f;
    QList<Category> many;
    for (int i = 0; i < 60; ++i)
        many.append(Category{QStringLiteral("c%1").arg(i), QStringLiteral("Category %1").arg(i)});
    f.controller->setLiveCategories(many);
    f.controller->setLiveItems(StreamItemList({live("1", "c45"), live("2", "c50")}));
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())}}));
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->categoryId(), QStringLiteral("c45"));
    // The tile cannot take the focus until the column has scrolled and built it, so its name is
    // waited for rather than read once.
    EXPECT_TRUE(v.waitUntil([&] { return v.focusedName() == QLatin1String("category_c45"); }))
        << v.focusedName().toStdString();
}

namespace {
// Pushes the browse page and, once it has been popped, records what the
// player had been told by then.
QCoro::Task<void> pushBrowseAndRecord(QObject *context, QVariantMap properties, const FakeMediaPlayer *const *player,
                                      QStringList *atReturn, bool *returned)
{
    // The pointers refer to locals of the caller, which have to live until the page is popped. The
    // player comes as a pointer to the fixture's pointer, because the player may not exist yet at
    // this call; it is read only after the wait.
    QCoro::Task<bool> pushed = pushPage(context, kBrowsePage, std::move(properties));
    co_await std::move(pushed);
    *atReturn = (*player)->calls;
    *returned = true;
}
} // namespace

// A movie or episode started from the section stops as the page is popped,
// before the page below goes on: the home decides what plays next on
// return, and a stop coming later (when the page item goes, after the
// transition) cut off the channel it had just started.
TEST(BrowsePage, AVodSectionStopsPlaybackBeforeThePageBelowGoesOn)
{
    Fixture f;
    f.controller->setVodCategories(cats({{"m1", "Action"}}));
    f.controller->setVodItems(StreamItemList({vod("movie", "101", "m1")}));
    QTemporaryDir dir;
    // A plain page to stand below the browse page: popPage() needs something to return to, and
    // pushBrowseAndRecord() needs a page from which to go on.
    QFile first(dir.filePath(QStringLiteral("First.qml")));
    ASSERT_TRUE(first.open(QIODevice::WriteOnly));
    first.write("import QtQuick\nRectangle { color: \"black\" }\n");
    first.close();
    ScreenView v;
    ASSERT_TRUE(v.loadPage(QUrl::fromLocalFile(first.fileName()))) << qPrintable(v.error());
    QStringList atReturn;
    bool returned = false;
    // Started without waiting for it, as it ends only when the browse page is popped, which this
    // test does further down.
    spawnGuarded(pushBrowseAndRecord(v.root(),
                                     {{"controller", QVariant::fromValue(f.controller.get())}, {"sectionKind", "movie"}},
                                     &f.player, &atReturn, &returned));
    // The depth alone would not show that the new page has its model, and the pop is only worth
    // testing with a live one.
    ASSERT_TRUE(v.waitUntil([&] { return v.pageDepth() == 2 && modelOf(v.topPage()); }));
    runTask(f.controller->playItem(vod("movie", "101", "m1")));
    ASSERT_TRUE(f.player);
    // No stop has been sent so far, so one found in the record has to come from popping the page.
    ASSERT_FALSE(f.player->calls.contains(QStringLiteral("stop")));
    ASSERT_TRUE(popPage(v.root()));
    ASSERT_TRUE(v.waitUntil([&] { return returned; }));
    EXPECT_TRUE(atReturn.contains(QStringLiteral("stop"))) << qPrintable(atReturn.join(", "));
}

// A channel's pane shows its own listing only: the titles the controller
// keeps are those of the channel it plays, and they go when it stops.
TEST(BrowsePane, AChannelShowsOnlyItsOwnProgramme)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "News"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "10")}));
    runTask(f.controller->playItem(live("1", "10")));
    // The channel's own guide load (empty: there is no provider) ends first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.controller->currentEpg().has_value(); }, 5000));
    const QDateTime now = f.clock->now();
    // The first programme began 10 minutes before the clock's time and runs 20 minutes more, so it
    // is the current one; the second starts just as it ends and is the next. The listing carries
    // the id of the channel that plays.
    f.controller->guide()->applyNowNext(EpgListing{QStringLiteral("1"),
                                                   {EpgProgramme{QStringLiteral("Morning News"), {}, now.addSecs(-600), now.addSecs(1200)},
                                                    EpgProgramme{QStringLiteral("Weather"), {}, now.addSecs(1200), now.addSecs(1800)}},
                                                   now});
    ASSERT_EQ(f.controller->nowTitle(), QStringLiteral("Morning News"));
    auto m = page(f, QStringLiteral("live"));
    m->chooseInitialCategory();
    const QString none = lookupText(QStringLiteral("en"), QStringLiteral("no_program_info"));

    // The cases are steps on one model and one controller, so their order matters: each starts
    // from the state the last one left, and the two after the stop check that nothing returns for
    // either channel.
    enum class Step { select0, select1, stop };
    const struct Case {
        const char *name;
        Step step;
        QString nowText;
        bool nextShown;
    } cases[] = {
        {"the channel that plays", Step::select0, QStringLiteral("Morning News"), true},
        {"another channel without a guide", Step::select1, none, false},
        {"playback stops", Step::stop, none, false},
        {"the stopped channel", Step::select0, none, false},
        {"the other channel after the stop", Step::select1, none, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.step) {
        case Step::select0: m->focusItem(0); break;
        case Step::select1: m->focusItem(1); break;
        case Step::stop:
            runTask(f.controller->stopPlayback());
            EXPECT_TRUE(f.controller->nowTitle().isEmpty());
            EXPECT_TRUE(f.controller->nextTitle().isEmpty());
            // The 20 s refresh brings nothing back for the stopped channel.
            f.controller->guide()->refreshNowNext();
            EXPECT_TRUE(f.controller->nowTitle().isEmpty());
            // Selects the channel that was playing, so the text checked after the switch is that
            // of the stopped channel and not of the one selected before.
            m->focusItem(0);
            break;
        }
        EXPECT_EQ(m->nowText(), c.nowText);
        EXPECT_EQ(!m->nextLine().isEmpty(), c.nextShown) << qPrintable(m->nextLine());
    }
}

// The arrows step from the category tile that has the focus, also from a
// locked one that the focus does not open.
TEST(BrowsePage, UpAndDownStepFromTheFocusedCategoryTile)
{
    // The locked "20" lies in the middle, so the four cases step onto it from above, off it in
    // both directions, and back onto it from below being the last but for "30".
    const struct Case {
        const char *from;
        int key;
        const char *to;
    } cases[] = {
        {"category_10", Qt::Key_Down, "category_20"},
        {"category_20", Qt::Key_Down, "category_30"},
        {"category_20", Qt::Key_Up, "category_10"},
        {"category_30", Qt::Key_Up, "category_20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.key == Qt::Key_Down ? " down" : " up"));
        Fixture f;
        f.controller->setLiveCategories(cats({{"10", "Sport"}, {"20", "Adult"}, {"30", "News"}, {"40", "Kids"}}));
        f.controller->setLiveItems(
            StreamItemList({live("1", "10"), live("2", "20"), live("3", "30"), live("4", "40")}));
        f.lockCategory(QStringLiteral("live"), QStringLiteral("20"));
        ScreenView v;
        ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())}}));
        BrowseScreenModel *m = modelOf(v.topPage());
        ASSERT_TRUE(m);
        // The page sets its own first focus some time after loading. Moving the focus before that
        // could have it taken back to "category_10".
        ASSERT_TRUE(v.waitUntil([&] { return v.focusedName() == QLatin1String("category_10"); }));
        QQuickItem *from = v.find(QString::fromLatin1(c.from));
        ASSERT_TRUE(from);
        from->forceActiveFocus();
        v.waitForFrame();
        ASSERT_EQ(v.focusedName(), QString::fromLatin1(c.from));

        v.key(c.key);
        v.waitForFrame();
        EXPECT_EQ(v.focusedName(), QString::fromLatin1(c.to));
        // The locked entry is focused, never opened.
        EXPECT_NE(m->categoryId(), QStringLiteral("20"));
    }
}

// The preview's no-signal placeholder follows the page: compact while the
// preview is small, full while it fills the page, in the language shown.
TEST(BrowsePage, TheNoSignalPlaceholderFollowsThePreviewAndTheLanguage)
{
    Fixture f;
    f.controller->setLiveCategories(cats({{"10", "Sport"}}));
    f.controller->setLiveItems(StreamItemList({live("1", "10"), live("2", "10")}));
    f.controller->setPlayerSurface(PlayerSurface::browse);
    ScreenView v;
    ASSERT_TRUE(v.loadPage(kBrowsePage, {{"controller", QVariant::fromValue(f.controller.get())},
                                         {"sectionKind", "live"}}))
        << v.error().toStdString();
    BrowseScreenModel *m = modelOf(v.topPage());
    ASSERT_TRUE(m);
    QQuickItem *placeholder = v.find(QStringLiteral("previewNoSignal"));
    ASSERT_TRUE(placeholder);
    // No operation puts the player in its error state: the test shows the
    // placeholder as that state would.
    placeholder->setVisible(true);

    // The steps build on each other: the preview stays expanded from the second to the third, so
    // the last one changes the language alone.
    const struct Step {
        const char *name;
        bool expand;
        const char *language;
        bool compact;
    } steps[] = {
        {"small preview", false, "en", true},
        {"expanded preview", true, "en", false},
        {"another language", true, "fr", false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        // Two activations are needed, the first to start channel 1 in the small preview and the
        // second to expand it. The third step finds it expanded and skips this.
        if (s.expand && !m->previewExpanded()) {
            focusAndActivate(v, "row_0");
            ASSERT_TRUE(v.waitUntil([&] { return m->previewId() == QLatin1String("1"); }));
            focusAndActivate(v, "row_0");
            ASSERT_TRUE(v.waitUntil([&] { return m->previewExpanded(); }));
        }
        // Set before the text is read and passed to lookupText() as well, so the placeholder has
        // to use the language now shown and not the one it was created with.
        v.setLanguage(QString::fromLatin1(s.language));
        EXPECT_TRUE(v.waitUntil([&] { return placeholder->property("compact").toBool() == s.compact; }));
        EXPECT_EQ(placeholder->property("text").toString(),
                  lookupText(QString::fromLatin1(s.language), QStringLiteral("stream_unavailable")));
    }
}
