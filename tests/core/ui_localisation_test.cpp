/*
 * Checks the text tables, the lookup that reads them and the QML object that makes texts follow
 * the chosen language. The key list and the main table are walked for every language, so a missing
 * text, a lost placeholder or a table copied from English fails with the language and key named.
 * Small case tables then pin the fallback order, parameter replacement, the PIN hint, text
 * direction and language labels. The last test loads a small QML item and switches the language
 * from C++, checking that bindings, the change signal and the C++ `tr` agree.
 */
#include "core/build_settings.h"
#include "core/localisation.h"
#include "core/localisation_scope.h"
#include "tests/support/scoped_build_settings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Every key the app looks up (including the computed aspect, genre and
// upload-step names).
const char *const kUsedKeys[] = {
    "about_app", "about_list", "account_info", "add_favorite", "add_playlist", "all", "appearance",
    "aspect_169", "aspect_43", "aspect_btn", "aspect_fit", "aspect_stretch", "aspect_toast", "audio",
    "audio_toast", "auto_fallback", "back", "buffer_duration", "cannot_lock", "cast", "category_locked",
    "category_unlocked", "change_language", "change_pin", "change_playlist", "change_the_language", "channel",
    "channels", "cinematic_strip", "clear_logs", "close", "codec", "confirm_pin", "connected",
    "continue_watching", "copy_logs", "current_playlist", "date_added", "deep_obsidian", "default_pin",
    "device_key", "device_key_label", "diagnostics", "director", "disclaimer", "engine_osd", "enter_pin",
    "epg_guide", "episodes", "exit", "exit_sub", "exit_title", "favorites", "favorites_list",
    "favorites_toast", "floating_minimal", "hardware_acceleration", "hero_spotlight", "home_layout",
    "information", "invalid_pin", "item_locked", "item_unlocked", "language_named", "list_too_large", "live_tv",
    "loading_channels", "loading_playlist", "local_access", "lock_mac", "logs", "logs_copied", "logs_empty",
    "mac_label", "maint_sub", "maint_title", "midnight_sapphire", "modern_bento", "movies", "next",
    "no_audio_tracks", "no_playlists", "no_playlists_hint", "no_plot", "no_program_info",
    "no_recently_watched", "no_signal", "no_streams", "no_titles", "now_playing", "off", "parental",
    "parental_enabled", "pause", "pin_clear", "pin_confirm", "pin_mismatch", "pin_updated", "play", "player_1",
    "player_2", "player_engine", "player_engine_hint", "player_settings", "playlist_name",
    "playlist_switch_failed", "playlist_switched", "power", "protected_playlist", "radio_africa", "radio_americas",
    "radio_arab", "radio_buffering", "radio_asia",
    "radio_europe", "radio_genre_classical", "radio_genre_hiphop", "radio_genre_jazz", "radio_genre_music",
    "radio_genre_news", "radio_genre_pop", "radio_genre_religious", "radio_genre_rock", "radio_genre_sports",
    "radio_genre_talk", "radio_keep_playing", "radio_live", "radio_oceania", "radio_ok_hint", "radio_on_air",
    "radio_paused", "radio_stopped", "radios", "recent_channels", "refresh", "refresh_toast",
    "reload_playlist", "resume_from", "resume_playback", "retry", "royal_navy", "search_all",
    "search_category", "search_empty", "search_found", "search_hint", "search_live_tv", "search_none",
    "season", "seek_back", "seek_fwd", "select_audio", "select_channel", "select_subtitles", "series",
    "set_pin", "settings", "sort_az", "sort_categories", "sort_content", "sort_default", "sort_za",
    "speed_toast", "start_over", "startup", "stay", "stream_unavailable", "streaming", "subtitles",
    "subtitles_toast", "swift_charcoal", "switching_playlist", "time_shift", "timeshift_toast", "tv_programs",
    "upcoming", "update_list", "upload_step_1", "upload_step_2", "upload_step_3", "upload_title", "version",
    "visit_label", "watch_movie", "watch_season", "your_mac", "your_mac_address", "your_mac_date",
};

// Collects the distinct `{name}` marks of a text, braces included. Because the result is a set, a
// translation may move or repeat a placeholder without failing, but may not drop, add or rename
// one. The pattern takes lowercase letters only, so a name with a digit, an underscore or a
// capital would go unnoticed by the comparison.
QSet<QString> placeholders(const QString &text)
{
    QSet<QString> out;
    static const QRegularExpression re(QStringLiteral("\\{[a-z]+\\}"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

} // namespace

TEST(UiLocalisation, EveryUsedKeyResolvesInEveryLanguage)
{
    // The count pins the size of the list: adding or removing a key means changing this number as
    // well. A mismatch ends the test before any lookup.
    ASSERT_EQ(std::size(kUsedKeys), 188u);
    for (const LanguageOption &lang : supportedLanguages()) {
        for (const char *k : kUsedKeys) {
            const QString key = QString::fromLatin1(k);
            const QString text = lookupText(lang.id, key);
            EXPECT_FALSE(text.isEmpty()) << qPrintable(lang.id) << " " << k;
            // A lookup that finds nothing hands back the key itself, so a text equal to its key is
            // the sign of a miss. It follows that no real text may be spelled exactly like its
            // key; "Audio" for `audio` passes because the comparison minds case.
            EXPECT_NE(text, key) << qPrintable(lang.id) << " has no text for " << k;
        }
    }
}

TEST(UiLocalisation, TranslationsKeepTheEnglishPlaceholders)
{
    // List equality minds order as well as content, so a language that is added, removed or moved
    // fails here before the texts are compared.
    EXPECT_EQ(mainTableLanguages(), (QStringList{"en", "ar", "fr", "es", "de", "tr", "it", "pt"}));
    for (const QString &key : mainTableKeys()) {
        const QString english = mainTableText(QStringLiteral("en"), key);
        for (const QString &lang : mainTableLanguages()) {
            const QString text = mainTableText(lang, key);
            EXPECT_FALSE(text.trimmed().isEmpty()) << qPrintable(lang) << " " << qPrintable(key);
            // For "en" this compares the English text with itself, so for that language it is the
            // check for blank text above that counts.
            EXPECT_EQ(placeholders(text), placeholders(english)) << qPrintable(lang) << " " << qPrintable(key);
        }
    }
}

TEST(UiLocalisation, NonEnglishTablesAreTranslated)
{
    // Texts that read the same in a language (A-Z, MAC:, Audio...) are fine,
    // but a table that mostly repeats English is a copy, not a translation.
    for (const QString &lang : mainTableLanguages()) {
        // English compared with itself would match on every key and exceed the limit at once.
        if (lang == u"en")
            continue;
        int same = 0;
        for (const QString &key : mainTableKeys())
            same += mainTableText(lang, key) == mainTableText(QStringLiteral("en"), key);
        // Each equal text adds one to `same`, and the limit is an eighth of the keys, rounded down
        // by the integer division. With 200 keys the limit would be 25: 24 equal texts pass, 25
        // fail.
        EXPECT_LT(same, mainTableKeys().size() / 8) << qPrintable(lang);
    }
}

TEST(UiLocalisation, LookupFallsBackToEnglishThenExtraThenKey)
{
    struct Case {
        const char *lang;
        const char *key;
        const char *expected;
    } cases[] = {
        {"xx", "live_tv", "Live TV"},                        // no table: English
        {"EN", "movies", "Movies"},                           // ids are exact
        {"fr", "live_tv", "TV en direct"},                    // own table
        {"fr", "back", "Back"},                               // extra table only
        {"ar", "no_signal", "No Signal"},                     // extra table only
        {"fr", "select_channel", "Sélectionnez une chaîne"},  // main table wins over extra
        {"de", "no_such_key", "no_such_key"},                 // nowhere: the key
        {"en", "", ""},
    };
    // The cases hold accented text, so they are read as UTF-8; reading them as Latin-1 would
    // garble "Sélectionnez une chaîne" and fail a correct lookup.
    for (const Case &c : cases)
        EXPECT_EQ(lookupText(QString::fromUtf8(c.lang), QString::fromUtf8(c.key)), QString::fromUtf8(c.expected))
            << c.lang << " " << c.key;
}

TEST(UiLocalisation, ParametersAreReplacedInOrder)
{
    EXPECT_EQ(lookupText("en", "resume_from", {{"time", "01:02:03"}}), "Resume from 01:02:03");
    // Replacements run one after another over the whole text. `{movies}` becomes 3, `{series}`
    // becomes the text `{live}`, and the last step then turns both `{live}` marks into 7, which is
    // why Series shows 7 too.
    EXPECT_EQ(lookupText("en", "search_found", {{"movies", "3"}, {"series", "{live}"}, {"live", "7"}}),
              "Found 3 Movies, 7 Series, 7 Channels");
    // Order matters: a value is itself open to the replacements that follow.
    EXPECT_EQ(lookupText("en", "search_found", {{"live", "{movies}"}, {"movies", "2"}, {"series", "0"}}),
              "Found 2 Movies, 0 Series, 2 Channels");
    // A placeholder with no matching parameter stays in the text as it is, instead of being
    // blanked.
    EXPECT_EQ(lookupText("en", "your_mac"), "Your MAC: {mac}");
    EXPECT_EQ(lookupText("fr", "aspect_toast", {{"name", "16:9"}}), "Format : 16:9");
    // The first `name` uses up the placeholder, so the second finds nothing left to replace and
    // "a" stays.
    EXPECT_EQ(lookupText("en", "aspect_btn", {{"name", "a"}, {"name", "b"}}), "Aspect · a");
}

TEST(UiLocalisation, DefaultPinHintNamesTheBuildsPin)
{
    ScopedBuildSettings settings;
    settings.change([](BuildSettings &s) { s.defaultPin = QStringLiteral("5307"); });
    // No parameters are passed, so the lookup itself has to put in the PIN from the current build
    // settings. The German check shows this is not tied to the English text.
    EXPECT_EQ(lookupText("en", "default_pin"), "The default PIN is 5307");
    EXPECT_EQ(lookupText("de", "default_pin"), "Die Standard-PIN lautet 5307");
}

TEST(UiLocalisation, LanguagesAndDirection)
{
    QStringList ids;
    for (const LanguageOption &o : supportedLanguages())
        ids << o.id;
    EXPECT_EQ(ids, (QStringList{"en", "ar", "fr", "es", "de", "tr", "it", "pt"}));
    // Index 1 relies on the order checked just above, where "ar" is second.
    EXPECT_EQ(supportedLanguages()[1].nativeName, QStringLiteral("العربية"));

    struct Case {
        const char *id;
        bool rtl;
    } cases[] = {{"ar", true}, {"AR", false}, {"en", false}, {"", false}, {"he", false}};
    // The match is exact, so "AR" is not right-to-left although "ar" is. "he" is expected to be
    // false too: Hebrew is written right to left but is not among the supported languages.
    for (const Case &c : cases)
        EXPECT_EQ(isRtlLanguage(QString::fromLatin1(c.id)), c.rtl) << c.id;

    // The word comes from the named language's own table and the id is shown in capitals. An
    // unknown id such as "zz" gets the English word but keeps its own code.
    EXPECT_EQ(languageNamedLabel("en"), "Language (EN)");
    EXPECT_EQ(languageNamedLabel("pt"), "Idioma (PT)");
    EXPECT_EQ(languageNamedLabel("zz"), "Language (ZZ)");
}

TEST(UiLocalisation, ScopeNotifiesOnlyOnRealChangesAndTextsFollowIt)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    LanguageScope *scope = LanguageScope::forEngine(&engine);
    // The spy is attached before the first `setLanguage` and is not cleared, so the counts below
    // are running totals: 0, then 1, and still 1 after the repeated "ar".
    QSignalSpy spy(scope, &LanguageScope::languageChanged);

    QQmlComponent component(&engine);
    // The properties are bindings that read through `LanguageScope`, so a language change must
    // make QML evaluate them again. `mac` also shows that the parameter is put into the new text
    // and not lost with the old one.
    component.setData(R"(
        import QtQuick
        import Tarvelion
        Item {
            property string title: LanguageScope.texts.tr("live_tv")
            property string mac: LanguageScope.texts.tr("your_mac", {mac: "AA:BB"})
            property bool mirrored: LanguageScope.rtl
        })",
                      QUrl());
    // `create()` returns null when the QML fails to load, and the assertion then prints the
    // engine's reasons. The item is declared after the engine and so is destroyed before it.
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << qPrintable(component.errorString());
    EXPECT_EQ(item->property("title").toString(), "Live TV");
    EXPECT_EQ(item->property("mac").toString(), "Your MAC: AA:BB");

    // The scope starts in English, so this sets the value it already has and must not notify.
    scope->setLanguage("en");
    EXPECT_EQ(spy.count(), 0);
    scope->setLanguage("ar");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(item->property("title").toString(), QStringLiteral("البث المباشر"));
    EXPECT_EQ(item->property("mac").toString(), QStringLiteral("عنوان MAC الخاص بك: AA:BB"));
    EXPECT_TRUE(item->property("mirrored").toBool());
    scope->setLanguage("ar");
    EXPECT_EQ(spy.count(), 1);

    // The C++ lookup of a QML object follows the same scope; without one it is English.
    EXPECT_EQ(tr(item.get(), "movies"), QStringLiteral("الأفلام"));
    EXPECT_EQ(tr(nullptr, "movies"), "Movies");
    // An ordinary QObject that was not created by a QML engine has no scope to follow, so it gets
    // English even though the engine above is now set to Arabic.
    QObject plain;
    EXPECT_EQ(tr(&plain, "movies"), "Movies");
}
