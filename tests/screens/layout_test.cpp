// Every screen and dialog as a whole picture: opened with the fake services
// over a catalogue of long names in Latin and Arabic script, in English and
// Arabic, in a large, a middle and a small window (and the smallest window a
// dialog is made for), checked for texts printed over each other, texts and
// buttons cut off, the focused item scrolled out of its list and rows that
// still start on the left in Arabic. The pictures are written under the
// build directory (layout-shots/) for a person to look at.

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/enums.h"
#include "core/guarded_task.h"
#include "core/watch_history_store.h"
#include "screens/details/details_screen_state.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/epg/epg_guide.h"
#include "screens/parental/pin_flows.h"
#include "screens/player/track_dialog.h"
#include "screens/search/search_results_state.h"
#include "screens/search/search_screen_model.h"
#include "services/catalogue_loader.h"
#include "services/epg_calls.h"
#include "services/epg_types.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_media_player.h"
#include "tests/support/layout_inspector.h"
#include "tests/support/screen_view.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// ---- the catalogue: long names in both scripts, mixed in every list ----

const QString kLongLatin = QStringLiteral("International Documentary and Nature Channel of the Whole World HD");
const QString kLongArabic = QStringLiteral("قناة الأفلام الوثائقية والطبيعة من جميع أنحاء العالم بجودة عالية");

// The number shown with an item is its id modulo 1000, so live item 1005 and movie 2005 both carry
// "5", while the id itself stays distinct between the lists. The URL is built from type and id and
// names the local machine, so no outside server is involved.
StreamItem stream(const QString &type, int id, const QString &category, const QString &name)
{
    StreamItem s;
    s.type = type;
    s.id = QString::number(id);
    s.categoryId = category;
    s.name = name;
    s.num = QString::number(id % 1000);
    s.year = QStringLiteral("2021");
    s.rating = QStringLiteral("7.4");
    s.url = QStringLiteral("http://127.0.0.1:9/%1/%2.ts").arg(type).arg(id);
    return s;
}

// Names run in a cycle of four: 0 gives the long Latin name, 1 the long Arabic one, 2 "News 2" and
// 3 the short Arabic one, then 4 starts over. The number at the end keeps the names of a list
// distinct. The search cases type "News", so the third form has to keep that word.
QString nameFor(int i)
{
    switch (i % 4) {
    case 0:
        return kLongLatin + QStringLiteral(" %1").arg(i);
    case 1:
        return kLongArabic + QStringLiteral(" %1").arg(i);
    case 2:
        return QStringLiteral("News %1").arg(i);
    default:
        return QStringLiteral("أخبار %1").arg(i);
    }
}

// Ids count up from base, and item i goes to category i % categories.size(): with four categories
// and 24 items each category gets six. The list of categories must not be empty, since its size is
// the divisor.
StreamItemList items(const QString &type, int base, int count, const QStringList &categories)
{
    QList<StreamItem> out;
    for (int i = 0; i < count; ++i)
        out << stream(type, base + i, categories.at(i % categories.size()), nameFor(i));
    return StreamItemList(out);
}

// The same four categories serve live, movies and series. Their ids must match the list of ids the
// Rig constructor hands to items(), or the items would belong to categories that do not exist.
QList<Category> categories()
{
    return {{QStringLiteral("1"), QStringLiteral("News")},
            {QStringLiteral("2"), QStringLiteral("الأخبار والرياضة والأفلام الوثائقية من كل أنحاء العالم")},
            {QStringLiteral("3"), QStringLiteral("International Documentaries, Nature and Science of the Whole World")},
            {QStringLiteral("4"), QStringLiteral("رياضة")}};
}

// Eight stations with ids 9000 to 9007, clear of the 1000, 2000 and 3000 ranges of the other
// lists. They carry no category; country, region and genre are filled in instead.
StreamItemList stations()
{
    QList<StreamItem> out;
    // Each row is country code, country name and region, read by index 0, 1 and 2 below. Even
    // stations take the first row, odd ones the second.
    const char *countries[][3] = {{"EG", "Egypt", "radio_arab"}, {"ES", "Spain", "radio_europe"}};
    for (int i = 0; i < 8; ++i) {
        StreamItem s = stream(QStringLiteral("radio"), 9000 + i, {}, nameFor(i));
        s.countryCode = QString::fromLatin1(countries[i % 2][0]);
        s.country = QString::fromLatin1(countries[i % 2][1]);
        s.region = QString::fromLatin1(countries[i % 2][2]);
        s.genre = QStringLiteral("news");
        out << s;
    }
    return StreamItemList(out);
}

// Details replies: a movie, or a series with this many seasons of three episodes.
QByteArray movieReply()
{
    // Both names go in through one arg() call, which fills the places in a single pass: %1 three
    // times and %2 twice. The text is put into the JSON without escaping, so the two long names
    // must stay free of quotes and backslashes.
    return QStringLiteral(R"({"info":{"name":"%1","plot":"%2. %1.","genre":"Drama, Documentary, Nature","director":"%2",)"
                          R"("cast":"%1","duration":"01:40:00","rating":"7.4"},)"
                          R"("movie_data":{"stream_id":7,"container_extension":"mkv"}})")
        .arg(kLongLatin, kLongArabic)
        .toUtf8();
}

// Writes the JSON by hand, season by season, with a comma before each element but the first. An
// episode id is the season followed by the episode, so season 60 has 601, 602 and 603; this stays
// unique because the episode part is a single digit.
QByteArray seriesReply(int seasons)
{
    // Leaves two braces open, the one of the whole reply and the one of "episodes"; the "}}" after
    // the loop closes them.
    QString out = QStringLiteral(R"({"info":{"name":"%1","plot":"%2"},"episodes":{)").arg(kLongArabic, kLongLatin);
    for (int s = 1; s <= seasons; ++s) {
        if (s > 1)
            out += u',';
        out += QStringLiteral("\"%1\":[").arg(s);
        for (int e = 1; e <= 3; ++e) {
            if (e > 1)
                out += u',';
            // The second arg() fills both places marked %2, the end of the id and the episode
            // number. Episodes 1 and 3 get the Arabic title and episode 2 the Latin one, so both
            // scripts meet within one season.
            out += QStringLiteral(R"({"id":"%1%2","episode_num":%2,"title":"%3","container_extension":"mkv","info":{"duration":"00:42:00"}})")
                       .arg(s)
                       .arg(e)
                       .arg(e % 2 ? kLongArabic : kLongLatin);
        }
        out += u']';
    }
    out += QStringLiteral("}}");
    return out.toUtf8();
}

// Answers the loader's calls at once and without a network. The catalogue parts and the radio list
// come back empty because Rig puts its lists straight into the controller; only the details reply
// carries content.
class ScriptedCatalogue : public CatalogueLoader {
public:
    // Parsed anew at each request, so a case must set it before it loads the details page. The
    // default is a valid but empty object.
    QByteArray details = "{}";
    QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials) override
    {
        CataloguePart part;
        part.step = step;
        co_return part;
    }
    QCoro::Task<QList<StreamItem>> loadRadios() override { co_return QList<StreamItem>{}; }
    QCoro::Task<JsonDoc> fetchDetailsReply(ProviderCredentials, StreamItem) override
    {
        co_return JsonDoc::parse(details);
    }
};

// A guide with a long programme running now and two after it.
class ScriptedEpg : public EpgCalls {
public:
    // Must be set before the first request, since reply() reads it without a check; the Rig
    // constructor does so before it builds the controller.
    std::shared_ptr<FakeClock> clock;
    // Both calls give the same programmes whatever channel is asked for, so the choice of channel
    // does not change what a screen has to lay out.
    QCoro::Task<JsonDoc> getShortEpg(QString, std::shared_ptr<HttpCancelToken>) override { co_return reply(); }
    QCoro::Task<JsonDoc> getSimpleDataTable(QString, std::shared_ptr<HttpCancelToken>) override { co_return reply(); }
    void resetEpgClient() override {}

    // Programmes last an hour and follow each other without a gap: the first runs from 30 minutes
    // before the fake clock's time to 30 minutes after it, the second from there to 90 minutes
    // after, and so on. Titles and descriptions are sent in base64, which also keeps quotes and
    // Arabic letters out of the JSON text.
    JsonDoc reply() const
    {
        const qint64 now = clock->now().toSecsSinceEpoch();
        QByteArray out = "{\"epg_listings\":[";
        for (int i = 0; i < 3; ++i) {
            const QString title = i % 2 ? kLongArabic : kLongLatin;
            if (i)
                out += ',';
            out += "{\"title\":\"" + title.toUtf8().toBase64() + "\",\"description\":\""
                   + (kLongArabic + u' ' + kLongLatin).toUtf8().toBase64() + "\",\"start_timestamp\":\""
                   + QByteArray::number(now - 1800 + i * 3600) + "\",\"stop_timestamp\":\""
                   + QByteArray::number(now + 1800 + i * 3600) + "\"}";
        }
        return JsonDoc::parse(out + "]}");
    }
};

// The guide dialog takes a finished listing rather than a server reply, so this one holds plain
// text and real times. Six programmes of an hour run from 30 minutes before now to five and a half
// hours after it; only the first spans now.
EpgListing listing(const QDateTime &now)
{
    EpgListing l;
    l.channelId = QStringLiteral("1000");
    l.fetchedAt = now;
    for (int i = 0; i < 6; ++i)
        l.programmes << EpgProgramme{i % 2 ? kLongArabic : kLongLatin, kLongArabic + u' ' + kLongLatin,
                                     now.addSecs(-1800 + i * 3600), now.addSecs(1800 + i * 3600)};
    return l;
}

// Eight tracks with ids "1" to "8", as many as there are languages in the array, so the two must
// change together. The first is the one flagged true, and playerChooser() names the same id "1" as
// the current one. The optional number is filled for audio only.
QList<TrackInfo> tracks(TrackKind kind)
{
    QList<TrackInfo> out;
    const char *languages[] = {"ara", "eng", "fre", "ger", "spa", "ita", "tur", "por"};
    for (int i = 0; i < 8; ++i)
        out << TrackInfo{QString::number(i + 1), i % 2 ? kLongArabic : kLongLatin, kind, QString::fromLatin1(languages[i]),
                         kind == TrackKind::audio ? std::optional<int>(6) : std::nullopt, i == 0};
    return out;
}

// ---- one opened screen ----

QCoro::Task<void> awaited(QCoro::Task<bool> task) { co_await std::move(task); }
// Dialogs that return an answer are wrapped so that Rig::flows can hold them all as one type. The
// answer is dropped: the test looks at the dialog and not at what was chosen. The task is taken by
// value and therefore lives inside the wrapping coroutine.
QCoro::Task<void> awaited(QCoro::Task<std::optional<TrackInfo>> task) { co_await std::move(task); }

// A controller over the fakes and the catalogue, and the window the screen
// or dialog is opened in; kept for every size and language of a case.
struct Rig {
    // Stays the first member: members are built in order and destroyed in reverse, so the
    // preferences are there before the controller exists and outlast it.
    ScopedPrefs prefs;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ScriptedCatalogue> catalogue = std::make_shared<ScriptedCatalogue>();
    std::shared_ptr<ScriptedEpg> epg = std::make_shared<ScriptedEpg>();
    // Owned by the controller, which receives it from the factory in the constructor; this is only
    // a way to reach it. It is null until the factory has been called, so the play helpers touch
    // it after playItem().
    FakeMediaPlayer *player = nullptr;
    std::unique_ptr<AppController> controller;
    // Goes before the controller is disposed, as a page goes before the app.
    std::unique_ptr<ScreenView> view;
    // The object name of the dialog to inspect; the page when empty.
    QString dialog;
    // A flow that shows a dialog, awaited by nobody until the rig goes.
    std::vector<QCoro::Task<void>> flows;

    // Wires the fakes together, then loads settings and history and fills the lists, all before a
    // page is opened. The catalogue is set directly on the controller, so no loading stage has to
    // be played through.
    explicit Rig(QSize size) : view(std::make_unique<ScreenView>(size))
    {
        epg->clock = clock;
        AppControllerDeps deps;
        // The lambda keeps a pointer to this rig, so the rig must stay at its address. It can be
        // neither copied nor moved: the unique_ptr members rule out a copy, and the declared
        // destructor leaves no implicit move.
        deps.mediaPlayer = [this]() -> std::unique_ptr<MediaPlayer> {
            auto p = std::make_unique<FakeMediaPlayer>();
            player = p.get();
            return p;
        };
        deps.clock = clock;
        deps.catalogue = catalogue;
        // Returns the one scripted guide and ignores the credentials it is offered. The captured
        // shared_ptr keeps the guide alive for as long as the controller holds the factory.
        deps.epgCalls = [calls = epg](std::function<ProviderCredentials()>) -> std::shared_ptr<EpgCalls> { return calls; };
        controller = std::make_unique<AppController>(std::move(deps));
        runTask(controller->settings()->load());
        runTask(controller->history()->load());
        const QStringList cats{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
        controller->setLiveCategories(categories());
        controller->setVodCategories(categories());
        controller->setSeriesCategories(categories());
        // The bases 1000, 2000 and 3000 keep the three lists apart by id: 24 items each give 1000
        // to 1023, 2000 to 2023 and 3000 to 3023.
        controller->setLiveItems(items(QStringLiteral("live"), 1000, 24, cats));
        controller->setVodItems(items(QStringLiteral("movie"), 2000, 24, cats));
        controller->setSeriesItems(items(QStringLiteral("series"), 3000, 24, cats));
        controller->setRadios(stations());
        DeviceStatus status;
        status.deviceId = QStringLiteral("0A:1B:2C:3D:4E:5F");
        status.deviceKey = QStringLiteral("471108");
        // Fifty characters, as long as a playlist name comes.
        status.playlistName = QStringLiteral("My Family Playlist With A Very Long Name Number 05");
        status.playlistCount = 2;
        controller->setDeviceStatus(status);
    }
    // Takes things down from the outside in: dialogs are closed while the window can still take
    // keys, events are run so that the waiting flows can finish, then the flows go, the view goes
    // and the controller is disposed last. Another order would leave a flow or a page with objects
    // that are already gone.
    ~Rig()
    {
        DialogHost *host = DialogHost::forEngine(view->window().engine());
        // Escape is sent at most four times, so a dialog that does not close cannot hang the run.
        // The wait ends early only when no dialog is left; with two stacked dialogs it runs out
        // its time before the next Escape.
        for (int i = 0; i < 4 && host->openCount() > 0; ++i) {
            view->key(Qt::Key_Escape);
            view->waitUntil([&] { return host->openCount() == 0; }, 1000);
        }
        QCoreApplication::processEvents();
        flows.clear();
        view.reset();
        QCoreApplication::processEvents();
        controller->dispose();
    }

    // Adds the controller to the properties of a page, as the pages loaded here are given it this
    // way. A "controller" entry already in the map would be replaced.
    QVariantMap with(QVariantMap more = {})
    {
        more.insert(QStringLiteral("controller"), QVariant::fromValue(controller.get()));
        return more;
    }
    bool blankPage()
    {
        return view->loadPage(QUrl(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml")), with());
    }
    // The name is stored for scope(), so from here on the dialog is inspected and not the page
    // beneath it. QCoro tasks start when they are called, so the flow has already begun when it
    // arrives here; what remains is to keep it and wait until the dialog can be found.
    bool openDialog(const QString &name, QCoro::Task<void> flow)
    {
        dialog = name;
        flows.push_back(std::move(flow));
        return view->waitUntil([&] { return view->find(name) != nullptr; });
    }
    // The zap list is the first twelve live items, so index must be below 12. Playback is reported
    // by hand through the fake player, after playItem() has returned.
    void playLive(int index)
    {
        AppController::PlayOptions o;
        const StreamItemList &list = controller->liveItems();
        QList<StreamItem> zap;
        for (int i = 0; i < 12; ++i)
            zap << list.at(i);
        o.zapList = zap;
        runTask(controller->playItem(zap.at(index), o));
        player->raisePlaying(true);
    }
    void playMovie()
    {
        StreamItem m = stream(QStringLiteral("movie"), 2001, QStringLiteral("1"), kLongArabic);
        runTask(controller->playItem(m));
        // Two hours five minutes is 7,500,000 ms and 47 minutes is 2,820,000 ms, so the position
        // stands about 38 percent along. Both are set before playing is raised, so that whoever
        // reacts to it finds them in place.
        player->snapshot.durationMs = 2 * 3600 * 1000 + 5 * 60 * 1000;
        player->snapshot.positionMs = 47 * 60 * 1000;
        player->raisePlaying(true);
    }
    // Waits for the item, since a list may create its rows after the page has loaded, and gives it
    // the focus first because the key press goes to whatever has the focus. Returns null if the
    // item never appears.
    QQuickItem *focusAndActivate(const QString &name)
    {
        QQuickItem *item = nullptr;
        if (!view->waitUntil([&] { return (item = view->find(name)) != nullptr; }))
            return nullptr;
        item->forceActiveFocus();
        view->key(Qt::Key_Return);
        return item;
    }
    // Looks the item up on every call instead of keeping a pointer. The result is null when a
    // dialog is named but cannot be found, so callers have to check it.
    QQuickItem *scope() const
    {
        return dialog.isEmpty() ? (view->topPage() ? view->topPage() : view->root()) : view->find(dialog);
    }
};

const QUrl kHome(QStringLiteral("qrc:/Tarvelion/screens/home/HomeScreen.qml"));
const QUrl kBrowse(QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml"));
const QUrl kPlayer(QStringLiteral("qrc:/Tarvelion/screens/player/PlayerScreen.qml"));
const QUrl kDetails(QStringLiteral("qrc:/Tarvelion/screens/details/DetailsScreen.qml"));
const QUrl kSearch(QStringLiteral("qrc:/Tarvelion/screens/search/SearchScreen.qml"));
const QUrl kRadio(QStringLiteral("qrc:/Tarvelion/screens/radio/RadioScreen.qml"));
const QUrl kUpload(QStringLiteral("qrc:/Tarvelion/screens/stages/PlaylistUploadScreen.qml"));
const QUrl kMaintenance(QStringLiteral("qrc:/Tarvelion/screens/stages/MaintenanceScreen.qml"));

using Opener = std::function<bool(Rig &)>;

// The layout is stored in the settings before the page is loaded, so the page comes up in it from
// the start.
Opener home(const char *layout)
{
    return [layout](Rig &r) {
        runTask(r.controller->settings()->setLayout(QString::fromLatin1(layout)));
        return r.view->loadPage(kHome, r.with());
    };
}

// The extra step runs after the page has loaded, because it works on rows of that page. It may be
// left out; without it a loaded page is enough.
Opener browse(const char *kind, std::function<bool(Rig &)> then = {})
{
    return [kind, then](Rig &r) {
        if (!r.view->loadPage(kBrowse, r.with({{QStringLiteral("sectionKind"), QString::fromLatin1(kind)}})))
            return false;
        return !then || then(r);
    };
}

// Here the step runs before the page is loaded, the reverse of browse(): the screen has to open on
// something that is already playing. The opener then waits until the player screen itself holds
// the focus, since later steps send it keys.
Opener player(std::function<bool(Rig &)> then)
{
    return [then](Rig &r) {
        then(r);
        if (!r.view->loadPage(kPlayer, r.with()))
            return false;
        return r.view->waitUntil([&] { return r.view->focusedName() == QStringLiteral("playerScreen"); });
    };
}

// Plays live item 5, whose name is the long Arabic one, and loads the guide for that same channel
// so that the player has programmes to show. Returns true only to fit the signature player()
// expects.
bool livePlaying(Rig &r)
{
    r.playLive(5);
    runTask(r.controller->loadEpgForChannel(r.controller->liveItems().at(5)));
    return true;
}

// Opens the player on a movie first and puts the chooser over it. The inner player() call only
// builds an opener, which is then run on the same rig.
Opener playerChooser(TrackKind kind)
{
    return [kind](Rig &r) {
        if (!player([](Rig &rig) {
                rig.playMovie();
                return true;
            })(r))
            return false;
        const bool audio = kind == TrackKind::audio;
        return r.openDialog(QStringLiteral("trackDialog"),
                            awaited(showTrackDialog(r.view->topPage(), audio ? QStringLiteral("audio") : QStringLiteral("subtitles"),
                                                    QStringLiteral("1"), audio ? QStringLiteral("Audio track") : QStringLiteral("Subtitles"),
                                                    tracks(kind), !audio)));
    };
}

// The reply is set before the page is loaded because the loader reads it when asked. The series
// has 60 seasons of three episodes, 180 in all, to make lists far longer than the window. The case
// counts as open once the page's state has stopped loading.
Opener details(bool series)
{
    return [series](Rig &r) {
        r.catalogue->details = series ? seriesReply(60) : movieReply();
        StreamItem item = stream(series ? QStringLiteral("series") : QStringLiteral("movie"), series ? 3001 : 2001,
                                 QStringLiteral("1"), series ? kLongArabic : kLongLatin);
        if (!r.view->loadPage(kDetails, r.with({{QStringLiteral("item"), QVariant::fromValue(item)}})))
            return false;
        auto *state = r.view->root()->findChild<DetailsScreenState *>();
        return state && r.view->waitUntil([&] { return !state->loading(); });
    };
}

// Goes through the steps of a user: wait for the field, type, let the debounce pass, wait for the
// results of exactly this query, then pick the scope. Each step needs the one before it; results
// of an older query would otherwise be inspected.
Opener search(const QString &query, Enums::SearchScope scope)
{
    return [query, scope](Rig &r) {
        if (!r.view->loadPage(kSearch, r.with()))
            return false;
        auto *model = r.view->root()->findChild<SearchScreenModel *>();
        // The field takes the focus and the debounce runs on the fake clock.
        if (!model || !r.view->waitUntil([&] {
                // The clock is moved inside the condition, so each poll brings the fake time 20
                // further. Waiting in real time alone would leave timers on that clock standing
                // still.
                r.clock->advance(20);
                return r.view->focusedName() == QStringLiteral("searchInput");
            }, 5000))
            return false;
        r.view->type(query);
        r.clock->advance(300);
        if (!r.view->waitUntil([&] { return model->results()->query() == query; }, 5000))
            return false;
        model->results()->setScope(scope);
        return true;
    };
}

Opener page(const QUrl &url)
{
    return [url](Rig &r) { return r.view->loadPage(url, r.with()); };
}

// Plays the second station with all stations as its zap list, before the page is loaded, so that
// the radio screen opens with a station playing.
Opener radio()
{
    return [](Rig &r) {
        AppController::PlayOptions o;
        QList<StreamItem> zap;
        for (qsizetype i = 0; i < r.controller->radios().size(); ++i)
            zap << r.controller->radios().at(i);
        o.zapList = zap;
        runTask(r.controller->playItem(r.controller->radios().at(1), o));
        r.player->raisePlaying(true);
        return r.view->loadPage(kRadio, r.with());
    };
}

Opener dialog(const char *name, std::function<QCoro::Task<void>(Rig &)> show)
{
    // The order matters: show() is called only once the plain page is up, because it needs the
    // root of that page as its context. If the page fails to load, no dialog is started.
    return [name, show](Rig &r) { return r.blankPage() && r.openDialog(QString::fromLatin1(name), show(r)); };
}

// ---- the table ----

struct Case {
    // Serves as the test's name and as the start of the picture's file name. It has to be unique
    // and made of letters, digits and underscores, as GoogleTest demands of parameter names.
    const char *name;
    Opener open;
    // The smallest window the dialog is made for, checked besides the three.
    QSize smallest;
    // Subtrees that keep their left-to-right order in Arabic.
    QStringList keepOrder;
    // Items the screen opens on, which must be in view.
    QStringList inView = {};
};

// The check refuses every PIN, so the pad cannot be left by a right one and stays open until the
// rig closes it.
QCoro::Task<void> pinPad(QObject *context)
{
    co_await showPinPrompt(context, QStringLiteral("Enter PIN"), QStringLiteral("Parental control"),
                           [](const QString &) { return false; });
}

const QStringList kClock{QStringLiteral("clockText")};
// Drawn icons: their strokes are a picture, not a row to mirror.
const QStringList kGlyphs{QStringLiteral("StationIcon"), QStringLiteral("MovieGlyph"), QStringLiteral("SearchGlyph")};
// The guide panel stands at the right edge of the window in either direction.
const QStringList kKeepPlace{QStringLiteral("epgGuidePanel")};

// Only stores the openers; they run later, each in its own test with its own rig. An empty third
// field means that the case is checked in the three common windows alone.
std::vector<Case> cases()
{
    std::vector<Case> c;
    for (const char *layout : {"bento", "hero", "strip", "minimal"})
        c.push_back({layout, home(layout), {}, kClock});
    // Return on the first row must make the controller take up an item; the case waits for that,
    // so that the picture shows the preview and not the bare list.
    c.push_back({"browse_live_preview", browse("live", [](Rig &r) {
                     return r.focusAndActivate(QStringLiteral("row_0")) != nullptr
                         && r.view->waitUntil([&] { return r.controller->currentItem() != std::nullopt; });
                 }), {}, kClock});
    // Only moves the focus to the second row and presses nothing, so this is the list with a
    // focused row and no playback started here.
    c.push_back({"browse_live_pane", browse("live", [](Rig &r) {
                     QQuickItem *row = nullptr;
                     if (!r.view->waitUntil([&] { return (row = r.view->find(QStringLiteral("row_1"))) != nullptr; }))
                         return false;
                     row->forceActiveFocus();
                     return true;
                 }), {}, kClock});
    c.push_back({"browse_movies", browse("movie"), {}, kClock});
    c.push_back({"browse_series", browse("series"), {}, kClock});
    c.push_back({"browse_radio", browse("radio"), {}, kClock});
    c.push_back({"player_vod", player([](Rig &r) {
                     r.playMovie();
                     return true;
                 }), {}, kClock});
    c.push_back({"player_live", player(livePlaying), {}, kClock});
    c.push_back({"player_live_panel", [](Rig &r) {
                     if (!player(livePlaying)(r))
                         return false;
                     r.view->key(Qt::Key_Down);
                     // The panel may exist while it is hidden, so finding it is not enough; it
                     // must also be visible.
                     return r.view->waitUntil([&] {
                         QQuickItem *panel = r.view->find(QStringLiteral("channelPanel"));
                         return panel && panel->isVisible();
                     });
                 }, {}, kClock});
    c.push_back({"player_audio", playerChooser(TrackKind::audio), {}, {}});
    c.push_back({"player_subtitles", playerChooser(TrackKind::subtitle), {}, {}});
    c.push_back({"player_guide", [](Rig &r) {
                     if (!player(livePlaying)(r))
                         return false;
                     // No clock is passed to the guide here, so the listing is built around the
                     // system's time, with its first programme spanning the present moment.
                     return r.openDialog(QStringLiteral("epgGuide"),
                                         showEpgGuide(kLongArabic, r.view->topPage(), listing(QDateTime::currentDateTime())));
                 }, {}, kClock});
    // The title is laid out by its own script, on the side of the interface.
    c.push_back({"details_movie", details(false), {}, {QStringLiteral("detailsTitle")}});
    c.push_back({"details_series_60_seasons", details(true), {}, {QStringLiteral("detailsTitle")},
                 {QStringLiteral("season_1")}});
    c.push_back({"search_all", search(QStringLiteral("News"), Enums::SearchScope::all), {}, {}});
    c.push_back({"search_live", search(QStringLiteral("News"), Enums::SearchScope::live), {}, {}});
    c.push_back({"search_movies", search(QStringLiteral("News"), Enums::SearchScope::movie), {}, {}});
    c.push_back({"search_series", search(QStringLiteral("News"), Enums::SearchScope::series), {}, {}});
    // A word that no name in the catalogue contains, to get the screen without results.
    c.push_back({"search_no_hits", search(QStringLiteral("Zzyzx"), Enums::SearchScope::all), {}, {}});
    c.push_back({"radio", radio(), {}, kClock});
    c.push_back({"upload", page(kUpload), {}, {}});
    c.push_back({"maintenance", page(kMaintenance), {}, {}});
    c.push_back({"pin_pad", dialog("pinPadPanel", [](Rig &r) { return pinPad(r.view->root()); }), QSize(640, 480),
                 {QStringLiteral("pinKeys")}});
    c.push_back({"parental", dialog("parentalDialog", [](Rig &r) {
                     return pinFlowUi().showParentalDialog(r.view->root(), r.controller.get());
                 }), QSize(460, 600), {}});
    c.push_back({"settings", dialog("settingsDialog", [](Rig &r) {
                     return showSettingsDialog(r.view->root(), r.controller.get());
                 }), QSize(640, 480), {}});
    c.push_back({"account", dialog("accountDialog", [](Rig &r) {
                     return showAccountDialog(r.view->root(), r.controller.get());
                 }), QSize(800, 600), {}});
    c.push_back({"language", dialog("languageDialog", [](Rig &r) {
                     return showLanguagePicker(r.view->root(), r.controller.get());
                 }), QSize(640, 480), {}});
    c.push_back({"diagnostics", dialog("diagnosticsDialog", [](Rig &r) {
                     // The log is shared by the whole process, so it is emptied first and filled
                     // before the dialog opens. Of the 300 lines, those whose number divides by 7
                     // (0, 7, 14 and on) are warnings, and odd lines are in Arabic.
                     AppLog::instance().clear();
                     for (int i = 0; i < 300; ++i)
                         AppLog::instance().add(i % 7 ? DiagLevel::info : DiagLevel::warn,
                                                QStringLiteral("PlaybackSession.open"),
                                                QStringLiteral("line %1 ").arg(i) + (i % 2 ? kLongArabic : kLongLatin));
                     return showDiagnosticsDialog(r.view->root());
                 }), QSize(640, 480), {}});
    c.push_back({"exit", dialog("exitDialog", [](Rig &r) { return awaited(showExitDialog(r.view->root())); }),
                 QSize(640, 480), {}});
    return c;
}

// Waits until the picture stands still: no opacity below one above the
// scope (a dialog fading in) and the texts and buttons where they were a
// frame ago.
QString placesOf(QQuickItem *item)
{
    // Writes the positions of an item and everything visible below it into one string, so that two
    // frames can be compared with ==. An invisible item adds nothing and its children are not
    // visited. Positions are taken in the scene, so a moving parent shows up in its children too.
    QString out;
    if (!item->isVisible())
        return out;
    // Across, every item (a switch's knob sliding over); up and down, texts
    // and buttons only (visualiser bars keep moving).
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out += QStringLiteral("%1,%2;").arg(r.x()).arg(r.width());
    if (item->inherits("QQuickText") || item->inherits("QQuickFlickable") || item->metaObject()->indexOfProperty("hasTap") >= 0)
        out += QStringLiteral("%1,%2;").arg(r.y()).arg(r.height());
    for (QQuickItem *child : item->childItems())
        out += placesOf(child);
    return out;
}

// Asks for two comparisons in a row without a change, that is three equal frames, since one equal
// pair may fall into a pause of an animation. Any change sets the count back to 0. A scope that is
// not there yet is simply tried again; false means that the time ran out.
bool settle(Rig &r)
{
    QString before;
    int still = 0;
    return r.view->waitUntil(
        [&] {
            QQuickItem *scope = r.scope();
            if (!scope || !r.view->waitForFrame())
                return false;
            // Opacity acts on everything below an item while the item's own value stays 1, so the
            // parents have to be checked up to the root.
            for (QQuickItem *up = scope; up; up = up->parentItem())
                if (up->opacity() < 1)
                    return false;
            const QString now = placesOf(scope);
            still = now == before ? still + 1 : 0;
            before = now;
            return still >= 2;
        },
        5000);
}

QString shotDir()
{
    const QString dir = QStringLiteral(LAYOUT_SHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

// The case's name in the test's listing, not its bytes.
void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

class ScreenLayout : public ::testing::TestWithParam<Case> {};

// Each case is opened once and then only switched in language and size, which also tests that a
// live screen follows both changes. English comes first because its snapshots are what the Arabic
// layout is measured against.
TEST_P(ScreenLayout, ReadableInEveryLanguageAndWindow)
{
    const Case &c = GetParam();
    std::vector<QSize> sizes{QSize(1600, 900), QSize(1280, 720), QSize(1024, 640)};
    if (!c.smallest.isEmpty())
        sizes.push_back(c.smallest);

    Rig r(sizes.front());
    r.view->setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(c.open(r)) << c.name << ": " << qPrintable(r.view->error());
    LayoutInspector inspector(&r.view->window());
    // One snapshot per window size, in the order of sizes, so that the same index finds the
    // matching window in the Arabic round.
    std::vector<LayoutSnapshot> english;
    for (const char *language : {"en", "ar"}) {
        const bool arabic = qstrcmp(language, "ar") == 0;
        r.view->setLanguage(QString::fromLatin1(language));
        for (size_t i = 0; i < sizes.size(); ++i) {
            const QSize size = sizes[i];
            r.view->window().resize(size);
            const QString where = QStringLiteral("%1 %2 %3x%4").arg(QLatin1String(c.name), QLatin1String(language)).arg(size.width()).arg(size.height());
            // A picture that does not settle is reported but still saved and checked, so that it
            // can be looked at. A missing scope ends the test, as there is nothing to inspect.
            EXPECT_TRUE(settle(r)) << qPrintable(where) << ": the picture did not settle";
            QQuickItem *scope = r.scope();
            ASSERT_TRUE(scope) << qPrintable(where);
            // Saved before the rules are checked, so a failing case has its picture too, for
            // example settings-ar-640x480.png. A case with the three common windows gives six
            // pictures, one with a smallest window eight.
            r.view->grab().save(QDir(shotDir()).filePath(QStringLiteral("%1-%2-%3x%4.png").arg(QLatin1String(c.name), QLatin1String(language)).arg(size.width()).arg(size.height())));
            if (!arabic)
                english.push_back(inspector.snapshot(scope));
            LayoutRules rules;
            rules.rightToLeft = arabic;
            rules.keepOrder = c.keepOrder + kGlyphs;
            rules.keepPlace = kKeepPlace;
            rules.inView = c.inView;
            // Points into the vector, which is no longer added to in the Arabic round, so the
            // address stays valid during the check. In English there is nothing to compare with
            // and it is null.
            rules.mirrorOf = arabic ? &english[i] : nullptr;
            const QStringList faults = inspector.check(scope, rules);
            EXPECT_TRUE(faults.isEmpty()) << qPrintable(where) << ":\n  " << qPrintable(faults.join(QStringLiteral("\n  ")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllScreens, ScreenLayout, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
