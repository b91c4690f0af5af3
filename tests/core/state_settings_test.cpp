/*
 * Covers how AppSettings turns stored preferences into live values and writes changes back, with
 * WatchHistoryStore and AppController joining in for failed loads. Each test opens a ScopedPrefs,
 * seeds its store if needed, runs load() and compares the object's getters with the expected
 * values or with what the store holds. Loading fills in defaults in memory without writing them,
 * and changes made before a successful load are refused. The failure tests put a folder in place
 * of the preferences file, and two of them then restore it to show that the next load recovers.
 */
#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/prefs_store.h"
#include "core/watch_history_store.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QStringList ids(int from, int to) // from..to inclusive, descending when from > to
{
    QStringList out;
    // The direction is worked out again in the condition and the step, so equal ends give one
    // entry. ids(40, 1) gives 40 entries starting at 40.
    for (int i = from; from <= to ? i <= to : i >= to; from <= to ? ++i : --i)
        out << QString::number(i);
    return out;
}

// Makes the store's file unreadable by putting a folder in its place.
void breakFile(const QString &path)
{
    // The file has to go first, as a folder cannot be created over it. The result is ignored
    // because nothing may have been written yet. Callers follow up with reload() so that the open
    // store notices the change.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
}

// No reload() follows this in the callers: the next load() or refresh() reads the mended file by
// itself.
void mendFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir(path).removeRecursively());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(StateSettings, EmptyStoreGivesDefaultsAndWritesNothing)
{
    ScopedPrefs prefs;
    AppSettings s;
    QSignalSpy notified(&s, &AppSettings::changed);
    runTask(s.load());
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(s.isLoaded());
    EXPECT_EQ(s.language(), QStringLiteral("en"));
    // Emerald is the theme when none is stored; a stored but blank or unknown name becomes navy
    // instead.
    EXPECT_EQ(s.theme(), QStringLiteral("emerald"));
    EXPECT_EQ(s.layout(), QStringLiteral("bento"));
    EXPECT_EQ(s.accent(), QString());
    EXPECT_EQ(s.bgType(), QStringLiteral("preset"));
    EXPECT_EQ(s.codec(), QStringLiteral("Player 2"));
    EXPECT_EQ(s.sortCat(), QStringLiteral("Default"));
    EXPECT_EQ(s.sortList(), QStringLiteral("Default"));
    EXPECT_TRUE(s.startup());
    EXPECT_FALSE(s.searchCat());
    EXPECT_FALSE(s.lockMac());
    EXPECT_TRUE(s.recentLiveIds().isEmpty());
    EXPECT_EQ(s.aspect(), QStringLiteral("contain"));
    EXPECT_EQ(s.engine(), QStringLiteral("exo"));
    EXPECT_TRUE(s.autoFallback());
    EXPECT_TRUE(s.hardwareAcceleration());
    EXPECT_EQ(s.bufferDurationMs(), 3000);
    EXPECT_FALSE(s.parental().enabled);
    EXPECT_FALSE(s.parental().hasPin());
    // Defaults stay in memory, so merely loading must not create the file.
    EXPECT_FALSE(QFileInfo::exists(prefs.store().filePath()));
}

TEST(StateSettings, StoredValuesLoadTakenAsStoredExceptNormalisedNames)
{
    ScopedPrefs prefs;
    PrefsStore &p = prefs.store();
    // Language is taken with its spaces, while theme and layout names go through a mapping. The
    // buffer length 2000 is kept although it is not one of the steps cycleBufferDuration moves
    // through.
    p.setString(PrefKeys::language, QStringLiteral(" ar "));
    p.setString(PrefKeys::theme, QStringLiteral("royal_navy"));
    p.setString(PrefKeys::layout, QStringLiteral("Floating_Minimal"));
    p.setString(PrefKeys::accent, QStringLiteral("#FF112233"));
    p.setString(PrefKeys::bgType, QStringLiteral("image"));
    p.setInt(PrefKeys::bufferDurationMs, 2000);
    p.setBool(PrefKeys::startup, false);
    p.setString(PrefKeys::lockMac, QStringLiteral("true")); // wrong type: default
    p.setStringList(PrefKeys::vodFavs, {QStringLiteral("m1"), QStringLiteral("m2")});
    AppSettings s;
    runTask(s.load());
    EXPECT_EQ(s.language(), QStringLiteral(" ar "));
    EXPECT_EQ(s.theme(), QStringLiteral("navy"));
    EXPECT_EQ(s.layout(), QStringLiteral("minimal"));
    EXPECT_EQ(s.accent(), QStringLiteral("#FF112233"));
    EXPECT_EQ(s.bgType(), QStringLiteral("image"));
    EXPECT_EQ(s.bufferDurationMs(), 2000);
    EXPECT_FALSE(s.startup());
    EXPECT_FALSE(s.lockMac());
    EXPECT_TRUE(s.isVodFavourite(QStringLiteral("m2")));
    EXPECT_FALSE(s.isRadioFavourite(QStringLiteral("m2")));
}

TEST(StateSettings, ThemeAndLayoutNames)
{
    // Each stored text is written to both keys, so a row shows its two readings side by side.
    // Names are matched without regard to case or outer spaces: " SAPPHIRE " is sapphire as a
    // theme but no layout, hence bento, and " Floating_Minimal " is the layout minimal but no
    // theme, hence navy.
    struct Case {
        const char *stored;
        const char *theme;
        const char *layout;
    } cases[] = {
        // A name that is no layout falls back to the default layout, bento.
        {"royal_navy", "navy", "bento"},    {"swift_charcoal", "charcoal", "bento"},
        {" SAPPHIRE ", "sapphire", "bento"}, {"deep_obsidian", "emerald", "bento"},
        {"obsidian", "emerald", "bento"},   {"neon", "navy", "bento"},
        {"", "navy", "bento"},              {"   ", "navy", "bento"},
        {"hero_spotlight", "navy", "hero"},   {"bento", "navy", "bento"},
        {"cinematic_strip", "navy", "strip"}, {" Floating_Minimal ", "navy", "minimal"},
        {"minimal", "navy", "minimal"},
    };
    for (const Case &c : cases) {
        ScopedPrefs prefs;
        prefs.store().setString(PrefKeys::theme, QString::fromUtf8(c.stored));
        prefs.store().setString(PrefKeys::layout, QString::fromUtf8(c.stored));
        AppSettings s;
        runTask(s.load());
        EXPECT_EQ(s.theme(), QString::fromUtf8(c.theme)) << c.stored;
        EXPECT_EQ(s.layout(), QString::fromUtf8(c.layout)) << c.stored;
    }
}

TEST(StateSettings, StoredEngineNameTable)
{
    struct Case {
        // nullopt leaves the key unwritten, while QString() stores an empty text; the lookup
        // treats both as no answer and goes on to the second key. A usable first key wins
        // outright: "player 2" gives exo although the second key says vlc.
        std::optional<QString> primary;
        std::optional<QString> fallback;
        // Case and outer spaces do not matter, and the mpv names also select vlc, so " LibMPV "
        // with exo behind it gives vlc.
        const char *engine;
    } cases[] = {
        {std::nullopt, std::nullopt, "exo"},
        {QString(), QStringLiteral("vlc"), "vlc"}, // empty falls through
        {QStringLiteral(" LibMPV "), QStringLiteral("exo"), "vlc"},
        {QStringLiteral("mpv"), std::nullopt, "vlc"},
        {QStringLiteral("libvlc"), std::nullopt, "vlc"},
        {QStringLiteral("Player 1"), std::nullopt, "vlc"},
        {QStringLiteral("player 2"), QStringLiteral("vlc"), "exo"},
        {QStringLiteral("exoplayer"), std::nullopt, "exo"},
        {std::nullopt, QStringLiteral(""), "exo"},
        {std::nullopt, QStringLiteral("mpv"), "vlc"},
    };
    for (const Case &c : cases) {
        ScopedPrefs prefs;
        if (c.primary)
            prefs.store().setString(PrefKeys::defaultPlayerEngine, *c.primary);
        if (c.fallback)
            prefs.store().setString(PrefKeys::playerEngine, *c.fallback);
        AppSettings s;
        runTask(s.load());
        EXPECT_EQ(s.engine(), QString::fromUtf8(c.engine))
            << c.primary.value_or(QStringLiteral("<absent>")).toStdString() << " / "
            << c.fallback.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

TEST(StateSettings, RecentLiveChannels)
{
    ScopedPrefs prefs;
    prefs.store().setString(PrefKeys::lastLiveId, QStringLiteral("old"));
    AppSettings s;
    runTask(s.load());
    // A store from before the recent list: it starts as the last id.
    EXPECT_EQ(s.recentLiveIds(), QStringList{QStringLiteral("old")});

    for (int i = 1; i <= 40; ++i)
        runTask(s.recordRecentLive(QString::number(i)));
    // 41 different ids recorded: the oldest ("old") fell off.
    EXPECT_EQ(s.recentLiveIds(), ids(40, 1));

    // One more id pushes out the oldest again, now 1, and the size stays at the cap of 40.
    runTask(s.recordRecentLive(QStringLiteral("41")));
    EXPECT_EQ(s.recentLiveIds().size(), 40);
    EXPECT_EQ(s.recentLiveIds().first(), QStringLiteral("41"));
    EXPECT_FALSE(s.recentLiveIds().contains(QStringLiteral("1")));

    runTask(s.recordRecentLive(QStringLiteral("20")));
    // A repeated id moves to the front instead of appearing twice: 20 and 41, then the 20 ids from
    // 40 to 21, then the 18 from 19 to 2, still 40 in all.
    QStringList expected = QStringList{QStringLiteral("20"), QStringLiteral("41")} + ids(40, 21) + ids(19, 2);
    EXPECT_EQ(s.recentLiveIds(), expected);
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::recentLiveIds), expected);
    EXPECT_EQ(prefs.store().getString(PrefKeys::lastLiveId), QStringLiteral("20"));

    QSignalSpy notified(&s, &AppSettings::changed);
    // An empty id is ignored completely: no signal, no list entry, and the last id stays 20.
    runTask(s.recordRecentLive(QString()));
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(s.recentLiveIds(), expected);
    EXPECT_EQ(prefs.store().getString(PrefKeys::lastLiveId), QStringLiteral("20"));
}

TEST(StateSettings, FavouritesToggleAndPersist)
{
    ScopedPrefs prefs;
    prefs.store().setStringList(PrefKeys::vodFavs, {QStringLiteral("a"), QStringLiteral("b")});
    AppSettings s;
    runTask(s.load());
    // A new favourite goes to the end, and removing it leaves the others in order. The stored list
    // is compared, so each toggle must write at once.
    runTask(s.toggleVodFavourite(QStringLiteral("c")));
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::vodFavs),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    runTask(s.toggleVodFavourite(QStringLiteral("c")));
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::vodFavs), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    runTask(s.toggleRadioFavourite(QStringLiteral("r1")));
    EXPECT_TRUE(s.isRadioFavourite(QStringLiteral("r1")));
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::radioFavs), QStringList{QStringLiteral("r1")});
    runTask(s.toggleRadioFavourite(QStringLiteral("r1")));
    EXPECT_FALSE(s.isRadioFavourite(QStringLiteral("r1")));
}

TEST(StateSettings, SettingsDialogCycles)
{
    ScopedPrefs prefs;
    prefs.store().setInt(PrefKeys::bufferDurationMs, 2000);
    prefs.store().setString(PrefKeys::sortCat, QStringLiteral("weird"));
    prefs.store().setString(PrefKeys::codec, QStringLiteral("Player 9"));
    AppSettings s;
    runTask(s.load());

    std::vector<qint64> buffers;
    // Five steps go round the whole ring: the stored 2000 moves to 3000, then 5000, 8000, back to
    // 1500 and again 3000.
    for (int i = 0; i < 5; ++i) {
        runTask(s.cycleBufferDuration());
        buffers.push_back(s.bufferDurationMs());
        EXPECT_EQ(prefs.store().getInt(PrefKeys::bufferDurationMs), s.bufferDurationMs());
    }
    EXPECT_EQ(buffers, (std::vector<qint64>{3000, 5000, 8000, 1500, 3000}));

    QStringList sorts;
    // The unknown "weird" goes to Default first, not to A-Z, and the fourth step wraps from Z-A to
    // Default.
    for (int i = 0; i < 4; ++i) {
        runTask(s.cycleSort(QStringLiteral("sortCat")));
        sorts << s.sortCat();
    }
    EXPECT_EQ(sorts, (QStringList{QStringLiteral("Default"), QStringLiteral("A-Z"), QStringLiteral("Z-A"),
                                  QStringLiteral("Default")}));
    // The argument picks which of the two orders moves; sortCat must still be Default in the store
    // afterwards.
    runTask(s.cycleSort(QStringLiteral("sortList")));
    EXPECT_EQ(s.sortList(), QStringLiteral("A-Z"));
    EXPECT_EQ(prefs.store().getString(PrefKeys::sortList), QStringLiteral("A-Z"));
    EXPECT_EQ(prefs.store().getString(PrefKeys::sortCat), QStringLiteral("Default"));

    QStringList codecs;
    for (int i = 0; i < 3; ++i) {
        runTask(s.toggleCodec());
        codecs << *prefs.store().getString(PrefKeys::codec);
    }
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("Player 2"), QStringLiteral("Player 1"), QStringLiteral("Player 2")}));

    // These five calls each move a setting away from its default, so a value that was not written
    // would show up as the default in the second object.
    runTask(s.toggleStartup());
    runTask(s.toggleSearchInCategory());
    runTask(s.toggleLockMac());
    runTask(s.setAutoFallback(false));
    runTask(s.setHardwareAcceleration(false));
    AppSettings reread;
    runTask(reread.load());
    EXPECT_FALSE(reread.startup());
    EXPECT_TRUE(reread.searchCat());
    EXPECT_TRUE(reread.lockMac());
    EXPECT_FALSE(reread.autoFallback());
    EXPECT_FALSE(reread.hardwareAcceleration());
}

TEST(StateSettings, SetBufferDurationWritesWithoutAssigningOrNotifying)
{
    ScopedPrefs prefs;
    AppSettings s;
    runTask(s.load());
    QSignalSpy notified(&s, &AppSettings::changed);
    // This setter goes only to the store: the object keeps 3000 and sends no signal. Code that
    // needs the new value at once cannot rely on bufferDurationMs(); cycleBufferDuration updates
    // both.
    runTask(s.setBufferDuration(5000));
    EXPECT_EQ(prefs.store().getInt(PrefKeys::bufferDurationMs), 5000);
    EXPECT_EQ(s.bufferDurationMs(), 3000);
    EXPECT_EQ(notified.count(), 0);
}

TEST(StateSettings, WritesAreRefusedUntilLoadedAndAFailedWriteDoesNotNotify)
{
    ScopedPrefs prefs;
    prefs.store().setStringList(PrefKeys::vodFavs, {QStringLiteral("keep")});
    AppSettings s;
    QSignalSpy notified(&s, &AppSettings::changed);
    // Before load() the object has not read the stored list, so writing its own would replace
    // "keep" with just "x". The refusal protects data that has not been read.
    EXPECT_THROW(runTask(s.toggleVodFavourite(QStringLiteral("x"))), PrefsWriteError);
    EXPECT_THROW(runTask(s.setLanguage(QStringLiteral("fr"))), PrefsWriteError);
    EXPECT_EQ(notified.count(), 0);
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::vodFavs), QStringList{QStringLiteral("keep")});
    EXPECT_FALSE(prefs.store().getString(PrefKeys::language).has_value());

    runTask(s.load());
    EXPECT_EQ(s.vodFavs(), QStringList{QStringLiteral("keep")});
    // load() itself emitted changed, so the count is reset before the failing write.
    notified.clear();
    breakFile(prefs.store().filePath());
    prefs.store().reload();
    // After this exception memory holds "fill" while the file does not, and no listener has been
    // told.
    EXPECT_THROW(runTask(s.setAspect(QStringLiteral("fill"))), PrefsWriteError);
    EXPECT_EQ(s.aspect(), QStringLiteral("fill")); // assigned before the write
    EXPECT_EQ(notified.count(), 0);
}

TEST(StateSettings, UnreadableStoreFailsTheLoadAndARetryReadsEverything)
{
    ScopedPrefs prefs;
    const QString path = prefs.store().filePath();
    breakFile(path);
    prefs.store().reload();

    AppSettings s;
    WatchHistoryStore h;
    // A failed read must surface as an exception and not pass as an empty store, or defaults could
    // later be written over real data.
    EXPECT_THROW(runTask(s.load()), PrefsWriteError);
    EXPECT_THROW(runTask(h.load()), PrefsWriteError);
    EXPECT_FALSE(s.isLoaded());
    EXPECT_FALSE(h.isLoaded());

    mendFile(path, R"({"tarvelion_lang":"de","tarvelion.tv.vodFavs":["v"]})");
    runTask(s.load());
    EXPECT_EQ(s.language(), QStringLiteral("de"));
    EXPECT_EQ(s.vodFavs(), QStringList{QStringLiteral("v")});
}

TEST(StateSettings, RefreshRetriesAFailedLoad)
{
    ScopedPrefs prefs;
    const QString path = prefs.store().filePath();
    breakFile(path);
    prefs.store().reload();

    AppController controller(AppControllerDeps{});
    // refresh() does not pass the load failure on: the controller counts as initialised while
    // settings and history remain unloaded, so initialised() alone does not mean the settings were
    // read.
    runTask(controller.refresh());
    EXPECT_TRUE(controller.initialised());
    EXPECT_FALSE(controller.settings()->isLoaded());
    EXPECT_FALSE(controller.history()->isLoaded());

    mendFile(path, R"({"tarvelion.tv.aspect":"fill","tarvelion.tv.playlist":"p7"})");
    // A later refresh must load again what failed before; if it skipped this once initialised, the
    // controller would stay on defaults.
    runTask(controller.refresh());
    EXPECT_TRUE(controller.settings()->isLoaded());
    EXPECT_TRUE(controller.history()->isLoaded());
    EXPECT_EQ(controller.settings()->playlist(), QStringLiteral("p7"));
    EXPECT_EQ(controller.aspectMode(), AspectMode::fill);
    // Disposed while prefs is still alive, since the controller's settings use that store.
    controller.dispose();
}
