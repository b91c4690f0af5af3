/*
 * Checks the PIN rules and the lock state of streams and categories, first as plain values and
 * then through AppSettings, which stores them in the preferences. A typed PIN is reduced to at
 * most four ASCII digits, hashed with the build's salt and compared with the stored hash, or
 * judged by the build's default PIN when no hash is stored. Marks and unlocks are separate key
 * sets, and an item is locked only while control is enabled and one of its marks lacks an unlock.
 * Tests that store anything open a ScopedPrefs before the AppSettings that uses it.
 */
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/parental_lock_state.h"
#include "core/pin_hash.h"
#include "core/prefs_store.h"
#include "tests/support/scoped_build_settings.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Build settings with a known salt and default PIN for one test.
struct PinSettings : ScopedBuildSettings {
    explicit PinSettings(const QString &salt, const QString &defaultPin = QStringLiteral("8142"))
    {
        change([&](BuildSettings &s) {
            s.parentalPinSalt = salt;
            s.defaultPin = defaultPin;
        });
    }
};

} // namespace

TEST(StatePin, NormaliseAndValidity)
{
    // normalizePin drops everything but ASCII digits and keeps the first four: "12a3-45" gives
    // 12345, then 1234. isValidPin judges the raw text instead, so the same input is invalid, as
    // is "81425", although both normalise to a full PIN.
    struct Case {
        QString typed;
        QString normalised;
        bool typedIsValid;
    } cases[] = {
        {QStringLiteral("12a3-45"), QStringLiteral("1234"), false},
        {QStringLiteral("ab7"), QStringLiteral("7"), false},
        {QString(), QString(), false},
        {QStringLiteral("8142"), QStringLiteral("8142"), true},
        {QStringLiteral("81425"), QStringLiteral("8142"), false},
        {QStringLiteral(" 8142"), QStringLiteral("8142"), false},
        // Non-ASCII figures are not PIN numerals.
        {QStringLiteral("\u0661\u0662\u0663\u0664"), QString(), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(normalizePin(c.typed), c.normalised) << c.typed.toStdString();
        EXPECT_EQ(isValidPin(c.typed), c.typedIsValid) << c.typed.toStdString();
    }
}

TEST(StatePin, HashFormAgainstIndependentlyComputedValues)
{
    // Expected values computed outside this code base (FNV-1a 64 over UTF-16
    // code units, signed hexadecimal, left-padded to 16).
    struct Case {
        // The hash is text, so padding counts the minus sign as a character: for salt s864,
        // "-4a5ad049761abc" has 15 characters and gains one zero in front of the sign. If this
        // form changed, PIN hashes already stored would stop matching.
        QString salt;
        QString pin;
        QString hash;
    } cases[] = {
        {QStringLiteral("test"), QStringLiteral("1234"), QStringLiteral("-21cf407f5b4fac6d")},
        {QStringLiteral("s0"), QStringLiteral("1234"), QStringLiteral("-27e52d214ee84586")},  // 17 characters
        {QStringLiteral("s12"), QStringLiteral("1234"), QStringLiteral("04df81cb8dcb1477")},  // padded positive
        {QStringLiteral("s864"), QStringLiteral("1234"), QStringLiteral("0-4a5ad049761abc")}, // zeros before "-"
        {QStringLiteral("s\u00e9\U0001F600"), QStringLiteral("1234"), QStringLiteral("-78d0c531cfda0764")},
        {QStringLiteral("tarvelion.parental.v1"), QStringLiteral("8142"), QStringLiteral("363aa36e7d6a48ea")},
        // Normalised first: spaces and a fifth numeral make no difference.
        {QStringLiteral("test"), QStringLiteral("1 2 3 4"), QStringLiteral("-21cf407f5b4fac6d")},
        {QStringLiteral("test"), QStringLiteral("12345"), QStringLiteral("-21cf407f5b4fac6d")},
    };
    for (const Case &c : cases) {
        const QString h = hashParentalPinWithSalt(c.pin, c.salt);
        EXPECT_EQ(h, c.hash) << c.salt.toStdString() << " " << c.pin.toStdString();
        // Sixteen is a minimum, not a fixed width: a minus sign before sixteen digits makes 17.
        EXPECT_GE(h.size(), 16);
    }
}

TEST(StatePin, HashUsesTheBuildSalt)
{
    // hashParentalPin takes no salt argument and reads the one in the build settings, so it must
    // give the same text as the explicit call with salt "test" above.
    PinSettings build(QStringLiteral("test"));
    EXPECT_EQ(hashParentalPin(QStringLiteral("1234")), QStringLiteral("-21cf407f5b4fac6d"));
}

TEST(StatePin, VerifyWithAndWithoutStoredHash)
{
    // With no stored hash the build's default PIN decides. Input is normalised first, so "8 1-4 2"
    // and "81429" both become 8142 and pass, while "814" stays too short.
    PinSettings build(QStringLiteral("test"), QStringLiteral("8142"));
    ParentalLockState none;
    EXPECT_TRUE(verifyParentalPin(none, QStringLiteral("8142")));
    EXPECT_TRUE(verifyParentalPin(none, QStringLiteral("8 1-4 2")));
    EXPECT_TRUE(verifyParentalPin(none, QStringLiteral("81429")));
    EXPECT_FALSE(verifyParentalPin(none, QStringLiteral("1234")));
    EXPECT_FALSE(verifyParentalPin(none, QStringLiteral("814")));

    ParentalLockState stored;
    // setPinHash is given the PIN itself, not a hash. Once a hash is stored the default PIN must
    // stop working, or it would open the lock alongside the chosen one.
    ASSERT_TRUE(stored.setPinHash(QStringLiteral("1234")));
    EXPECT_TRUE(verifyParentalPin(stored, QStringLiteral("1234")));
    EXPECT_FALSE(verifyParentalPin(stored, QStringLiteral("8142")));

    ParentalLockState defaultStored;
    ASSERT_TRUE(defaultStored.setPinHash(QStringLiteral("8142")));
    EXPECT_TRUE(verifyParentalPin(defaultStored, QStringLiteral("8142")));
}

TEST(StateParental, LockTable)
{
    // (enabled, marks, unlocks) -> locked / marked for a stream in a category.
    const QString section = QStringLiteral("live");
    const QString category = QStringLiteral("7");
    const QString stream = QStringLiteral("42");
    // Keys carry their kind: these are "live:7" and "stream:42". The prefix keeps category 7 of
    // another section, "movie:7" in the last row, from locking this one.
    const QString catKey = ParentalLockState::categoryKey(section, category);
    const QString streamKey = ParentalLockState::streamKey(stream);
    struct Case {
        const char *name;
        bool enabled;
        QStringList marks;
        QStringList unlocks;
        bool itemLocked;
        bool streamMarked;
        bool categoryMarked;
    } cases[] = {
        {"off, nothing marked", false, {}, {}, false, false, false},
        {"off, both marked", false, {catKey, streamKey}, {}, false, true, true},
        {"on, category marked", true, {catKey}, {}, true, false, true},
        {"on, stream marked", true, {streamKey}, {}, true, true, false},
        {"on, category marked and unlocked", true, {catKey}, {catKey}, false, false, true},
        {"on, both marked, only stream unlocked", true, {catKey, streamKey}, {streamKey}, true, true, true},
        {"on, both marked and unlocked", true, {catKey, streamKey}, {catKey, streamKey}, false, true, true},
        {"on, other section marked", true, {QStringLiteral("movie:7")}, {}, false, false, false},
    };
    for (const Case &c : cases) {
        // The fields are set directly because setStreamLocked would also switch enabled on, and
        // the second row needs marks with control off.
        ParentalLockState s;
        s.enabled = c.enabled;
        s.lockedKeys = QSet<QString>(c.marks.cbegin(), c.marks.cend());
        s.unlockedKeys = QSet<QString>(c.unlocks.cbegin(), c.unlocks.cend());
        // Each mark needs its own unlock: with both marked and only the stream unlocked, the
        // category still locks the item. isItemLocked takes the category before the section, while
        // isCategoryMarked takes the section first; all are strings, so a swap compiles unnoticed.
        EXPECT_EQ(s.isItemLocked(category, section, stream), c.itemLocked) << c.name;
        EXPECT_EQ(s.isStreamMarked(stream), c.streamMarked) << c.name;
        EXPECT_EQ(s.isCategoryMarked(section, category), c.categoryMarked) << c.name;
    }
}

TEST(StateParental, UnlockableCategoriesAndEmptyIds)
{
    ParentalLockState s;
    // The four named ids and the empty id cannot be locked. Both calls must drop them silently,
    // without even switching control on, which the checks after the loop confirm.
    for (const QString &id : {QStringLiteral("all"), QStringLiteral("__fav__"), QStringLiteral("__recent__"),
                              QStringLiteral("__continue__"), QString()}) {
        EXPECT_FALSE(ParentalLockState::isLockableCategory(id)) << id.toStdString();
        s.setCategoryLocked(QStringLiteral("live"), id, true);
        s.unlockCategory(QStringLiteral("live"), id);
        EXPECT_FALSE(s.isCategoryMarked(QStringLiteral("live"), id));
        EXPECT_FALSE(s.isCategoryLocked(QStringLiteral("live"), id));
    }
    s.setStreamLocked(QString(), true);
    s.unlockStream(QString());
    EXPECT_TRUE(s.lockedKeys.isEmpty());
    EXPECT_TRUE(s.unlockedKeys.isEmpty());
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(s.isStreamLocked(QString()));
}

TEST(StateParental, LockingSwitchesOnAndRelockingForgetsTheUnlock)
{
    ParentalLockState s;
    s.setStreamLocked(QStringLiteral("1"), true);
    EXPECT_TRUE(s.enabled);
    s.unlockStream(QStringLiteral("1"));
    EXPECT_FALSE(s.isStreamLocked(QStringLiteral("1")));
    // Marking an already marked stream again still has an effect: it removes the unlock made just
    // before, so the stream is locked at once.
    s.setStreamLocked(QStringLiteral("1"), true);
    EXPECT_TRUE(s.isStreamLocked(QStringLiteral("1")));
    s.setStreamLocked(QStringLiteral("1"), false);
    EXPECT_TRUE(s.enabled); // removing the last mark leaves control on
    EXPECT_FALSE(s.isStreamMarked(QStringLiteral("1")));
}

TEST(StateParental, SettingsOperationsPersist)
{
    ScopedPrefs prefs;
    PinSettings build(QStringLiteral("test"));
    AppSettings settings;
    runTask(settings.load());

    // Locking while control is off switches it on and persists both.
    runTask(settings.setStreamLocked(QStringLiteral("9"), true));
    runTask(settings.setCategoryLocked(QStringLiteral("series"), QStringLiteral("3"), true));
    runTask(settings.setCategoryLocked(QStringLiteral("live"), QStringLiteral("12"), true));
    runTask(settings.setCategoryLocked(QStringLiteral("live"), QStringLiteral("all"), true));
    EXPECT_EQ(prefs.store().getBool(PrefKeys::parentalEnabled), true);
    // Sorted by code units: every "live:" key before every "stream:" key.
    EXPECT_EQ(prefs.store().getStringList(PrefKeys::lockedCategories),
              (QStringList{QStringLiteral("live:12"), QStringLiteral("series:3"), QStringLiteral("stream:9")}));

    // Off and on again: marks survive, per-run unlocks are gone.
    settings.unlockStream(QStringLiteral("9"));
    EXPECT_FALSE(settings.parental().isStreamLocked(QStringLiteral("9")));
    // Switching control off drops the unlocks held in memory; without that the stream would come
    // back unlocked when control returns.
    runTask(settings.setParentalEnabled(false));
    EXPECT_EQ(prefs.store().getBool(PrefKeys::parentalEnabled), false);
    runTask(settings.setParentalEnabled(true));
    EXPECT_TRUE(settings.parental().isStreamLocked(QStringLiteral("9")));

    // A fresh load reads the same state back, with no unlocks.
    AppSettings again;
    runTask(again.load());
    EXPECT_TRUE(again.parental().enabled);
    EXPECT_EQ(again.parental().lockedKeys, settings.parental().lockedKeys);
    EXPECT_TRUE(again.parental().unlockedKeys.isEmpty());
}

TEST(StateParental, PinSettersReportRefusalAndKeepTheOldHash)
{
    ScopedPrefs prefs;
    PinSettings build(QStringLiteral("test"), QStringLiteral("8142"));
    AppSettings settings;
    runTask(settings.load());

    // With no hash stored yet, this writes the hash of the build's default PIN, 8142 with salt
    // "test".
    runTask(settings.ensureDefaultPin());
    const QString defaultHash = hashParentalPinWithSalt(QStringLiteral("8142"), QStringLiteral("test"));
    EXPECT_EQ(prefs.store().getString(PrefKeys::parentalPinHash), defaultHash);

    // The setter normalises before judging, so "12-34" is accepted as 1234 although isValidPin
    // refuses punctuation in typed text.
    EXPECT_TRUE(runTask(settings.setParentalPin(QStringLiteral("12-34"))));
    EXPECT_EQ(prefs.store().getString(PrefKeys::parentalPinHash), QStringLiteral("-21cf407f5b4fac6d"));

    // ensureDefaultPin leaves a stored PIN alone.
    runTask(settings.ensureDefaultPin());
    EXPECT_EQ(settings.parental().pinHash, QStringLiteral("-21cf407f5b4fac6d"));

    // The spy starts after the accepted change, so it counts the refused call alone. "12a"
    // normalises to 12, which is too short: the setter returns false and keeps the old hash, yet
    // still emits changed once.
    QSignalSpy notified(&settings, &AppSettings::changed);
    EXPECT_FALSE(runTask(settings.setParentalPin(QStringLiteral("12a"))));
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(prefs.store().getString(PrefKeys::parentalPinHash), QStringLiteral("-21cf407f5b4fac6d"));
}
