// The PIN flows against a scripted pad: one table per flow.

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/localisation.h"
#include "core/pin_hash.h"
#include "core/prefs_store.h"
#include "screens/parental/pin_flows.h"
#include "tests/screens/parental_pin_driver.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Expected titles and notices are looked up by key, so rewording a text doesn't break the tables.
// The comparisons do need the flows to produce their texts in English.
QString en(const char *key, const TextParams &params = {})
{
    return lookupText(QStringLiteral("en"), QString::fromLatin1(key), params);
}

// A loaded controller on a fresh store, a screen to start flows from and the
// scripted pad.
struct Fixture {
    // Declared first so that it is in place before the controller is made and is destroyed after
    // it, since members go in reverse order.
    ScopedPrefs prefs;
    std::unique_ptr<AppController> controller = std::make_unique<AppController>(AppControllerDeps{});
    // Owned by the fixture although QPointer doesn't own. It turns null when a closing step of the
    // script deletes the object, which is how the tests see that the screen is gone.
    QPointer<QObject> screen = new QObject;
    ScriptedPinUi ui;

    Fixture()
    {
        runTask(settings().load());
        // The pad gets its own QPointer to the same object. Whichever side deletes the screen,
        // both pointers read null afterwards.
        ui.contextToClose = screen;
    }
    // After a closing step this deletes a null pointer, which does nothing, so the screen is never
    // deleted twice.
    ~Fixture() { delete screen.data(); }
    AppSettings &settings() { return *controller->settings(); }
    // Goes through the settings, so the hash is written the way the app writes it, without any
    // prompt being shown.
    void storePin(const QString &pin) { runTask(settings().setParentalPin(pin)); }
    // Reads the store itself, not the settings' view of it. A missing key reads as an empty
    // string, which is what the tables expect for "no PIN stored".
    QString storedHash() { return prefs.store().getString(PrefKeys::parentalPinHash).value_or(QString()); }
    QStringList titles() const
    {
        QStringList out;
        for (const ShownPrompt &p : ui.prompts)
            out.append(p.title);
        return out;
    }
};

// Rows that type this with no PIN stored pass only while it is the PIN the flows accept in that
// state.
const QString kDefault = QStringLiteral("8142");

} // namespace

TEST(ParentalFlows, EnsureAccessAndOpenSettings)
{
    struct Case {
        const char *name;
        QString storedPin; // empty: first use
        // One step per pad, in the order the pads open. A pad beyond the end of the script is
        // answered with an empty step and cancels, so an unexpected prompt shows up in the titles
        // and doesn't hang the row.
        QList<PinStep> script;
        bool expected;
        QStringList titles;
        QString storedAfter; // the PIN whose hash is stored afterwards (empty: none)
        QStringList notices;
    };
    const QString set = en("set_pin"), confirm = en("confirm_pin"), enter = en("enter_pin");
    // In the rows that close the screen the entries are equal, so only the closing can keep the
    // PIN from being stored. With the first pad closed, the second step stays unused and the
    // titles hold "set_pin" alone. In the last row both entries belong to one step: "1111" is
    // refused, "2468" passes on the same pad, and one title is recorded.
    const QList<Case> cases = {
        {"first use, equal entries store the PIN", {}, {{{"1357"}}, {{"1357"}}}, true, {set, confirm}, "1357", {}},
        {"first use, different entries store nothing", {}, {{{"1357"}}, {{"2468"}}}, false, {set, confirm}, {},
         {en("pin_mismatch")}},
        {"first use, cancelled at the first pad", {}, {{{}}}, false, {set}, {}, {}},
        {"first use, cancelled at the confirmation", {}, {{{"1357"}}, {{}}}, false, {set, confirm}, {}, {}},
        {"first use, screen closed during the first pad", {}, {{{"1357"}, true}, {{"1357"}}}, false, {set}, {}, {}},
        {"first use, screen closed during the confirmation", {}, {{{"1357"}}, {{"1357"}, true}}, false,
         {set, confirm}, {}, {}},
        {"stored PIN typed", "2468", {{{"2468"}}}, true, {enter}, "2468", {}},
        {"default PIN refused once another is stored", "2468", {{{kDefault}}}, false, {enter}, "2468", {}},
        {"wrong PIN, then the right one", "2468", {{{"1111", "2468"}}}, true, {enter}, "2468", {}},
    };
    // Both entry points run the same rows, so opening the settings must prompt, store and notify
    // exactly as the plain access check does.
    for (const bool throughSettings : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (throughSettings ? " (settings)" : " (access)"));
            Fixture f;
            // With an empty PIN nothing is written, so the flow finds no hash and takes its
            // first-use path.
            if (!c.storedPin.isEmpty())
                f.storePin(c.storedPin);
            f.ui.script = c.script;
            bool result = false;
            if (throughSettings)
                runTask(openParentalSettings(f.screen, f.controller.get()));
            else
                result = runTask(ensureParentalAccess(f.screen, f.controller.get()));
            // The dialog opens only after a passed check, and only while the screen is open.
            if (throughSettings) {
                // This flow gives no result of its own, so the number of dialogs opened stands in
                // for it.
                EXPECT_EQ(f.ui.parentalDialogs, c.expected ? 1 : 0);
            } else {
                EXPECT_EQ(result, c.expected);
            }
            EXPECT_EQ(f.titles(), c.titles);
            // An empty storedAfter means that no hash may exist at all, not that the hash of an
            // empty text is stored.
            EXPECT_EQ(f.storedHash(), c.storedAfter.isEmpty() ? QString() : hashParentalPin(c.storedAfter));
            EXPECT_EQ(f.ui.notices, c.notices);
        }
    }
}

TEST(ParentalFlows, FirstUsePromptNamesTheDefaultPin)
{
    Fixture f;
    // One cancelled pad is enough, because the pad records its title and subtitle before it
    // answers.
    f.ui.script = {{{}}};
    runTask(ensureParentalAccess(f.screen, f.controller.get()));
    ASSERT_EQ(f.ui.prompts.size(), 1);
    EXPECT_TRUE(f.ui.prompts[0].subtitle.contains(BuildSettings::current().defaultPin)) << f.ui.prompts[0].subtitle.toStdString();
}

TEST(ParentalFlows, ChangePin)
{
    struct Case {
        const char *name;
        QString storedPin; // empty: none stored (the default PIN passes)
        QList<PinStep> script;
        // Shows how far the flow got: 1 stops at the current PIN, 2 at the new one, 3 reaches the
        // confirmation.
        int prompts;
        QString storedAfter;
        QStringList notices;
    };
    // When the new PINs differ, "1111" and then "2222", all three pads are shown, the hash of
    // "2468" stays and the mismatch is reported. Cancelling or closing also keeps the old hash,
    // but gives no notice.
    const QList<Case> cases = {
        {"current PIN, then equal new ones", "2468", {{{"2468"}}, {{"1111"}}, {{"1111"}}}, 3, "1111",
         {en("pin_updated")}},
        {"no PIN stored: the default PIN is the current one", {}, {{{kDefault}}, {{"1111"}}, {{"1111"}}}, 3, "1111",
         {en("pin_updated")}},
        {"the default PIN is not the stored one", "2468", {{{kDefault}}}, 1, "2468", {}},
        {"new PINs differ", "2468", {{{"2468"}}, {{"1111"}}, {{"2222"}}}, 3, "2468", {en("pin_mismatch")}},
        {"cancelled at the new PIN", "2468", {{{"2468"}}, {{}}}, 2, "2468", {}},
        {"cancelled at the confirmation", "2468", {{{"2468"}}, {{"1111"}}, {{}}}, 3, "2468", {}},
        {"dialog closed during the current PIN", "2468", {{{"2468"}, true}}, 1, "2468", {}},
        {"dialog closed during the confirmation", "2468", {{{"2468"}}, {{"1111"}}, {{"1111"}, true}}, 3, "2468", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        if (!c.storedPin.isEmpty())
            f.storePin(c.storedPin);
        f.ui.script = c.script;
        runTask(changeParentalPin(f.screen, f.controller.get()));
        EXPECT_EQ(f.ui.prompts.size(), c.prompts);
        EXPECT_EQ(f.storedHash(), c.storedAfter.isEmpty() ? QString() : hashParentalPin(c.storedAfter));
        EXPECT_EQ(f.ui.notices, c.notices);
        // EXPECT_EQ lets the test go on after a wrong count, so the first prompt is read only if
        // there is one.
        if (!f.ui.prompts.isEmpty()) {
            EXPECT_EQ(f.ui.prompts[0].title, en("enter_pin"));
            // The access check uses the same title, so the subtitle is what tells the user that
            // this pad belongs to a PIN change.
            EXPECT_EQ(f.ui.prompts[0].subtitle, en("change_pin"));
        }
    }
}

TEST(ParentalFlows, ConfirmItemAccess)
{
    // The name is built from the id ("Name of c1"), so the subtitle check further down can tell
    // which item the pad was opened for.
    const auto item = [](const char *id, const char *category, const char *type) {
        StreamItem s;
        s.id = QString::fromLatin1(id);
        s.name = QStringLiteral("Name of ") + s.id;
        s.categoryId = QString::fromLatin1(category);
        s.type = QString::fromLatin1(type);
        return s;
    };
    // One call of the gate: the item, what the pad is answered with (none:
    // no prompt expected) and the answer.
    struct Call {
        StreamItem item;
        // A step without entries is not the same as no step: the first expects a pad and cancels
        // it, the second expects that no pad opens.
        std::optional<PinStep> pad;
        bool expected;
    };
    struct Case {
        const char *name;
        QStringList lockedStreams;
        QList<QPair<QString, QString>> lockedCategories; // section, category
        // The calls of a row share one fixture, so what an earlier call unlocked still counts in
        // the later ones and their order matters.
        QList<Call> calls;
        bool relock = false; // switch control off and on before the last call
    };
    // The first two channels share a category and the third has another. The station has the
    // category id of the first two but its own type, which lets the rows test under which section
    // it is gated.
    const StreamItem ch1 = item("c1", "news", "live"), ch2 = item("c2", "news", "live"), ch3 = item("c3", "kids", "live");
    const StreamItem film = item("m1", "drama", "movie"), station = item("r1", "news", "radio");
    const PinStep right{{kDefault}}, cancel{{}};
    // In the second row the pad opens once, for c1. The later call for c2 passes because its
    // category was unlocked along with c1, and c3 was never locked. In the radio row the PIN given
    // for the station also opens c2, so both fall under the same live category.
    const QList<Case> cases = {
        {"nothing locked: no prompt", {}, {}, {{ch1, {}, true}, {film, {}, true}}},
        {"locked item asks; a correct PIN unlocks it and its category",
         {"c1"},
         {{"live", "news"}},
         {{ch1, right, true}, {ch1, {}, true}, {ch2, {}, true}, {ch3, {}, true}}},
        {"cancelled: closed, and asks again", {"m1"}, {}, {{film, cancel, false}, {film, right, true}}},
        {"wrong PIN then cancel", {"m1"}, {}, {{film, PinStep{{"0000"}}, false}}},
        {"a radio station is gated as live", {}, {{"live", "news"}}, {{station, right, true}, {ch2, {}, true}}},
        {"a radio category of another section does not lock it", {}, {{"radio", "news"}}, {{station, {}, true}}},
        {"switching control off and on locks again", {"c1"}, {}, {{ch1, right, true}, {ch1, right, true}}, true},
        {"screen closed during the pad: nothing unlocked",
         {"c1"},
         {},
         {{ch1, PinStep{{kDefault}, true}, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        for (const QString &id : c.lockedStreams)
            runTask(f.settings().setStreamLocked(id, true));
        for (const auto &[section, category] : c.lockedCategories)
            runTask(f.settings().setCategoryLocked(section, category, true));
        for (int i = 0; i < c.calls.size(); ++i) {
            const Call &call = c.calls[i];
            SCOPED_TRACE(i);
            // In the two-call row this runs before the second call, so the unlock gained by the
            // first must be gone and the pad has to open again.
            if (c.relock && i == c.calls.size() - 1) {
                runTask(f.settings().setParentalEnabled(false));
                runTask(f.settings().setParentalEnabled(true));
            }
            // The prompts add up over the calls of a row, so each call is judged by the
            // difference.
            const qsizetype before = f.ui.prompts.size();
            // Without an expected pad the script is left empty, as earlier steps have been taken.
            // A pad that opens anyway cancels, and the count below reports it.
            if (call.pad)
                f.ui.script = {*call.pad};
            const bool ok = runTask(confirmItemAccess(f.screen, f.controller.get(), call.item));
            EXPECT_EQ(ok, call.expected);
            // Stops the test on a wrong count, before last() could be called on an empty list.
            ASSERT_EQ(f.ui.prompts.size() - before, call.pad ? 1 : 0);
            if (call.pad) {
                EXPECT_EQ(f.ui.prompts.last().title, en("enter_pin"));
                EXPECT_EQ(f.ui.prompts.last().subtitle, call.item.name);
            }
        }
        // Unlocks are never stored.
        EXPECT_TRUE(f.settings().parental().lockedKeys.size() == c.lockedStreams.size() + c.lockedCategories.size());
        // The screen is gone only in the closing row. There the pad deletes it first and types the
        // right PIN afterwards, so the empty list shows that a late entry unlocks nothing.
        if (!f.screen) {
            EXPECT_TRUE(f.settings().parental().unlockedKeys.isEmpty());
        }
    }
}

TEST(ParentalFlows, PlaylistPin)
{
    // Title and PIN are the only fields that vary; the playlists made here are all protected.
    const auto playlist = [](const char *title, const char *pin) {
        DevicePlaylist p;
        p.id = QStringLiteral("p");
        p.title = QString::fromUtf8(title);
        p.isProtected = true;
        p.pin = QString::fromUtf8(pin);
        return p;
    };
    struct Case {
        const char *name;
        std::optional<DevicePlaylist> playlist;
        QString deviceKey;
        PinMode mode;
        QString accepted;    // an entry the check takes
        QStringList refused; // entries it refuses
        QString title;
    };
    // The refused entries are the near misses of each rule. "7" becomes "0007", so padding at the
    // end ("7000") and the bare "7" must fail. "12345" keeps its first four figures, so the last
    // four ("2345") must fail. "9999" is the device key in both rows and must not open a playlist
    // that has its own PIN.
    const QList<Case> cases = {
        {"short PIN padded in front", playlist("Home", "7"), "9999", PinMode::playlist, "0007", {"7000", "7", "9999"}, "Home"},
        {"long PIN cut to four", playlist("Home", "12345"), "9999", PinMode::playlist, "1234", {"2345", "9999"}, "Home"},
        {"empty PIN: the device key", playlist("Home", ""), "5521", PinMode::playlist, "5521", {"0000"}, "Home"},
        {"no playlist: the device key, padded", std::nullopt, "55", PinMode::playlist, "0055", {"5500"},
         en("protected_playlist")},
        {"change-PIN mode titles the prompt so", playlist("Home", "4321"), "9999", PinMode::changePin, "4321", {},
         en("change_pin")},
        // The pad cannot type it: the build's default PIN stands in for it.
        {"a device key with letters: the default PIN", std::nullopt, "ab12", PinMode::playlist,
         BuildSettings::current().defaultPin, {"0012", "1200", "ab12"}, en("protected_playlist")},
        {"the playlist PIN is compared as typed, not normalised", playlist("Home", "1-23"), "9999", PinMode::playlist,
         "1-23", {"0123", "1230"}, "Home"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        DeviceStatus status;
        status.deviceKey = c.deviceKey;
        // Set before the prompt starts, because the flow takes the device key from the controller.
        f.controller->setDeviceStatus(status);
        // Every refused entry, then the accepted one.
        QStringList entries = c.refused;
        if (!c.accepted.isEmpty())
            entries.append(c.accepted);
        // The entries go into one step, so they are tried on a single pad, the accepted one last.
        f.ui.script = {{entries}};
        const bool ok = runTask(promptPlaylistPin(f.screen, f.controller.get(), c.playlist, c.mode));
        EXPECT_EQ(ok, !c.accepted.isEmpty());
        // Checked before the second run below, which adds a prompt of its own.
        ASSERT_EQ(f.ui.prompts.size(), 1);
        EXPECT_EQ(f.ui.prompts[0].title, c.title);
        EXPECT_EQ(f.ui.prompts[0].subtitle, en("enter_pin"));
        // Only the last entry may be the accepted one.
        f.ui.script = {{c.refused}};
        // A true result above shows only that some entry passed. Repeating the run without the
        // accepted entry shows that it was not one of the refused ones. A row with none refused
        // just cancels here.
        EXPECT_FALSE(runTask(promptPlaylistPin(f.screen, f.controller.get(), c.playlist, c.mode)));
    }
}

TEST(ParentalFlows, ClosedScreenStopsEveryPromptSilently)
{
    // Each flow's screen closes while its first pad is open, with an entry
    // that the check would take.
    struct Case {
        const char *name;
        // Brings flows with different parameters and results down to one signature, so that one
        // loop can run them.
        std::function<QCoro::Task<bool>(QObject *, AppController *)> run;
    };
    const QList<Case> cases = {
        {"parental PIN", [](QObject *s, AppController *c) { return promptParentalPin(s, c); }},
        {"new PIN",
         [](QObject *s, AppController *) -> QCoro::Task<bool> {
             // A local of the coroutine, so the title lives until the awaited prompt has finished.
             const QString title = QStringLiteral("t");
             const std::optional<QString> pin = co_await promptNewPin(s, title);
             // Any PIN handed back counts as a failure, whatever its value.
             co_return pin.has_value();
         }},
        {"playlist PIN",
         [](QObject *s, AppController *c) { return promptPlaylistPin(s, c, std::nullopt, PinMode::playlist); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ui.script = {{{kDefault}, true}};
        EXPECT_FALSE(runTask(c.run(f.screen, f.controller.get())));
        // Proves that the pad was opened and its closing step ran. Without it, a flow that
        // returned false before prompting would pass as well.
        EXPECT_FALSE(f.screen);
        EXPECT_TRUE(f.ui.notices.isEmpty());
    }
}
