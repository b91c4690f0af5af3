// The player's seek preview, its labels and the small texts of the player
// screen, as tables.

#include "screens/player/player_seek_state.h"
#include "screens/player/player_texts.h"
#include "screens/player/track_dialog.h"

#include <gtest/gtest.h>

namespace {
// Times in these tests are in milliseconds, so 10 * minute is 600000.
constexpr qint64 sec = 1000;
constexpr qint64 minute = 60 * sec;
constexpr qint64 hour = 60 * minute;

// Decides on the hours field once, from the duration, and uses it for both halves so they keep the
// same shape: a two-hour duration gives "00:10:10 / 02:00:00", a forty-minute one "40:00 / 40:00".
QString preview(const PlayerSeekState &s, qint64 duration)
{
    const bool hours = forceHoursFor(duration);
    return formatPlaybackTime(s.target, hours) + " / " + formatPlaybackTime(duration, hours);
}
} // namespace

TEST(PlayerSeekState, KeyPressesGrowTheStepAndReversingStartsAgain)
{
    // One key press and the state expected right after it. Presses in a case build on each other,
    // so their order matters: the steps grow 10, 30, 60 seconds and then stay at 60.
    struct Press {
        int dir;
        qint64 position; // the playback position when pressed
        qint64 target;
        QString label;
        QString bubble;
    };
    struct Case {
        const char *name;
        qint64 duration;
        std::vector<Press> presses;
    } cases[] = {
        {"three forward from 10:00 on two hours",
         2 * hour,
         {{1, 10 * minute, 10 * minute + 10 * sec, "+10s", "00:10:10 / 02:00:00"},
          {1, 10 * minute, 10 * minute + 40 * sec, "+30s", "00:10:40 / 02:00:00"},
          {1, 10 * minute, 11 * minute + 40 * sec, "+60s", "00:11:40 / 02:00:00"},
          {1, 10 * minute, 12 * minute + 40 * sec, "+60s", "00:12:40 / 02:00:00"}}},
        {"backward from 0:20 never goes below zero",
         2 * hour,
         {{-1, 20 * sec, 10 * sec, "-10s", "00:00:10 / 02:00:00"},
          {-1, 20 * sec, 0, "-30s", "00:00:00 / 02:00:00"},
          {-1, 20 * sec, 0, "-60s", "00:00:00 / 02:00:00"}}},
        {"forward near the end stops at the duration",
         40 * minute,
         {{1, 39 * minute + 55 * sec, 40 * minute, "+10s", "40:00 / 40:00"},
          {1, 39 * minute + 55 * sec, 40 * minute, "+30s", "40:00 / 40:00"}}},
        {"the other direction starts from the playback position",
         2 * hour,
         {{1, 10 * minute, 10 * minute + 10 * sec, "+10s", "00:10:10 / 02:00:00"},
          {1, 10 * minute, 10 * minute + 40 * sec, "+30s", "00:10:40 / 02:00:00"},
          {-1, 10 * minute + 2 * sec, 9 * minute + 52 * sec, "-10s", "00:09:52 / 02:00:00"}}},
    };
    for (const Case &c : cases) {
        // A fresh state for each case but one state for all its presses, because the step size and
        // the target carry over from press to press.
        PlayerSeekState s;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            const Press &p = c.presses[i];
            // While the direction stays the same, the step is added to the previous target and not
            // to the position passed in: with playback still at 10:00, the second press goes from
            // 10:10 to 10:40. On a reversal the position counts again, so 10:02 minus 10 seconds
            // gives 9:52, whatever the target was.
            s.step(p.dir, c.duration, p.position);
            EXPECT_TRUE(s.active) << c.name << " #" << i;
            EXPECT_EQ(s.target, p.target) << c.name << " #" << i;
            // The label names the size of the last step, not the distance moved. Going back 30
            // seconds from 0:10 stops at 0, yet the label reads "-30s".
            EXPECT_EQ(s.offsetLabel(), p.label) << c.name << " #" << i;
            EXPECT_EQ(preview(s, c.duration), p.bubble) << c.name << " #" << i;
        }
    }
}

TEST(PlayerSeekState, NoDurationOrNoDirectionEndsThePreview)
{
    PlayerSeekState s;
    s.step(1, 2 * hour, 10 * minute);
    // Asserted, since the check that the preview ends proves nothing if it never started.
    ASSERT_TRUE(s.active);
    s.step(1, 0, 10 * minute);
    EXPECT_FALSE(s.active);
    // Starts the preview again, so that the zero direction below has something to end.
    s.step(1, 2 * hour, 10 * minute);
    s.step(0, 2 * hour, 10 * minute);
    EXPECT_FALSE(s.active);
}

TEST(PlayerSeekState, DragsShowTheWholeOffsetFromWhereTheyBegan)
{
    const qint64 duration = 90 * minute;
    PlayerSeekState s;
    s.begin(20 * minute, duration);
    EXPECT_EQ(s.offsetLabel(), "0s");
    s.dragTo(45 * minute, duration);
    EXPECT_EQ(preview(s, duration), "00:45:00 / 01:30:00");
    // 45 minus 20 minutes is 1500 seconds; the label stays in seconds however large the offset is.
    EXPECT_EQ(s.offsetLabel(), "+1500s");
    EXPECT_EQ(s.direction, 1);

    // The rows run in order on the one state begun at 20:00, and the direction carries over. The
    // 999 ms row turns it from -1 to 1 although its label shows "0s", and the next row, with no
    // offset, keeps that 1. The last two rows measure the offset after clamping: 0 is 1200 seconds
    // before the base, and 90 minutes is 4200 seconds after it.
    struct Case {
        qint64 target;
        QString label;
        int direction;
    } cases[] = {
        {20 * minute + 37'900, "+37s", 1},  // truncated toward zero
        {20 * minute - 12'900, "-12s", -1}, // truncated toward zero, not floored
        {20 * minute + 999, "0s", 1},
        {20 * minute, "0s", 1}, // equal: the direction stays
        {-5 * minute, "-1200s", -1}, // before the start: 0
        {3 * hour, "+4200s", 1},     // past the end: the duration
    };
    for (const Case &c : cases) {
        s.dragTo(c.target, duration);
        EXPECT_EQ(s.offsetLabel(), c.label) << c.target;
        EXPECT_EQ(s.direction, c.direction) << c.target;
        // Dragging switches the label from the last step to the offset from the base; reset()
        // switches it back.
        EXPECT_FALSE(s.showStep);
    }

    // A drag that begins without a preview starts one at the given position.
    PlayerSeekState fresh;
    fresh.dragTo(10 * minute, duration);
    EXPECT_TRUE(fresh.active);
    EXPECT_EQ(fresh.base, 10 * minute);
    s.reset();
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.showStep);
    EXPECT_EQ(s.target, 0);
}

TEST(PlayerSeekState, ClampAndTimeFormats)
{
    // A zero or negative duration gives 0 for any position, so a position is never kept without a
    // known length.
    struct Clamp {
        qint64 position, duration, expected;
    } clamps[] = {{5, 10, 5}, {15, 10, 10}, {-1, 10, 0}, {5, 0, 0}, {5, -3, 0}, {0, 10, 0}};
    for (const Clamp &c : clamps)
        EXPECT_EQ(clampToDuration(c.position, c.duration), c.expected) << c.position << " " << c.duration;

    // The duration only forces the hours field, from exactly one hour upwards; it does not limit
    // the time shown. Fractions of a second are dropped, and a negative time shows as zero.
    struct Format {
        qint64 ms;
        qint64 duration;
        QString text;
    } formats[] = {
        {39 * minute + 59 * sec, 40 * minute, "39:59"},
        {hour, hour, "01:00:00"},
        {5 * minute, hour, "00:05:00"}, // hours forced by the duration
        {5 * minute + 999, 40 * minute, "05:00"},
        {hour + 61 * sec, 30 * minute, "01:01:01"}, // hours above zero always show
        {-20, 40 * minute, "00:00"},
    };
    for (const Format &f : formats)
        EXPECT_EQ(formatPlaybackTime(f.ms, forceHoursFor(f.duration)), f.text) << f.ms;
}

TEST(PlayerTexts, NumbersSpeedsAndInfoLines)
{
    StreamItem plain;
    plain.name = QStringLiteral("One");
    StreamItem numbered = plain;
    numbered.num = QStringLiteral("12");
    // Without a number of its own, the item shows its zero-based index plus one, padded to three
    // digits: 6 becomes "007", while 1234 becomes "1235" uncut. An own number is shown as it is,
    // without padding.
    EXPECT_EQ(channelNumberText(plain, 6), "007");
    EXPECT_EQ(channelNumberText(plain, 1234), "1235");
    EXPECT_EQ(channelNumberText(numbered, 6), "12");
    EXPECT_EQ(channelNumberText(std::nullopt, 6), "—");

    struct Speed {
        double rate;
        QString text;
    } speeds[] = {{0.75, "0.75x"}, {1.0, "1x"}, {1.25, "1.25x"}, {1.5, "1.5x"}, {2.0, "2x"}};
    for (const Speed &s : speeds)
        EXPECT_EQ(formatSpeed(s.rate), s.text) << s.rate;

    StreamItem movie;
    movie.year = QStringLiteral("2019");
    movie.rating = QStringLiteral("7.5");
    EXPECT_EQ(vodInfoLine(movie), "2019 · 7.5");
    // The genre lands between year and rating, although it is set last. Empty fields are left out
    // together with their separator.
    movie.genre = QStringLiteral("Drama");
    EXPECT_EQ(vodInfoLine(movie), "2019 · Drama · 7.5");
    EXPECT_EQ(vodInfoLine(StreamItem{}), "");
    EXPECT_EQ(vodInfoLine(std::nullopt), "");
}

TEST(PlayerTexts, TrackLabels)
{
    auto audio = [](QString title, QString lang, std::optional<int> ch) {
        TrackInfo t;
        t.kind = TrackKind::audio;
        t.title = title;
        t.language = lang;
        t.channels = ch;
        return t;
    };
    auto sub = [](QString title, QString lang) {
        TrackInfo t;
        t.kind = TrackKind::subtitle;
        t.title = title;
        t.language = lang;
        return t;
    };
    // The trimmed title comes first, unless it merely repeats the language code, ignoring case.
    // Next comes the language name, found without the region or script part, so "pt-BR" gives
    // "Portuguese"; a code with no known name is shown in capitals. Empty, "und" and "unk" fall
    // back to the kind of track. Audio then adds its channels: 6 reads "5.1", 3 has no special
    // name and reads "3ch", and 0 adds nothing, like a missing count.
    struct Case {
        TrackInfo track;
        QString label;
    } cases[] = {
        {audio("English", "eng", 2), "English [Stereo]"},
        {audio("", "fre", 6), "French [5.1]"},
        {audio("", "", std::nullopt), "Audio"},
        {audio("", "", 6), "Audio [5.1]"},
        {audio("", "", 3), "Audio [3ch]"},
        {audio("", "", 0), "Audio"},
        {audio(" Director ", "ger", 1), "Director [Mono]"},
        {audio("", "ita", 8), "Italian [7.1]"},
        {sub("SDH", "en"), "SDH"},
        {sub("en", "en"), "English"},
        {sub(" EN ", "en"), "English"},
        {sub("", "pt-BR"), "Portuguese"},
        {sub("", "zh_Hant"), "Chinese"},
        {sub("", "und"), "Subtitle"},
        {sub("", "unk"), "Subtitle"},
        {sub("", "swe"), "SWE"},
        {sub("", ""), "Subtitle"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(trackLabel(c.track), c.label) << c.track.title.toStdString() << "/" << c.track.language.toStdString();
}

TEST(PlayerTexts, TrackDialogSelection)
{
    // The last field is the selected mark; only b carries it.
    TrackInfo a{QStringLiteral("1"), QStringLiteral("A"), TrackKind::audio, {}, {}, false};
    TrackInfo b{QStringLiteral("2"), QStringLiteral("B"), TrackKind::audio, {}, {}, true};
    TrackInfo c{QStringLiteral("3"), QStringLiteral("C"), TrackKind::subtitle, {}, {}, false};
    // The selected index counts the off row, so the lone subtitle c is at 1 when that row is
    // present. An index of -1 means no row is selected.
    struct Case {
        const char *name;
        std::optional<QString> preselected;
        QList<TrackInfo> tracks;
        bool includeOff;
        int rows;
        int selected;
    } cases[] = {
        {"no mark and no preselection: none selected", std::nullopt, {a}, false, 1, -1},
        {"the marked track", std::nullopt, {a, b}, false, 2, 1},
        {"the preselection wins", QStringLiteral("1"), {a, b}, false, 2, 0},
        {"a preselection not listed: none", QStringLiteral("9"), {a}, false, 1, -1},
        {"off without preselection", std::nullopt, {c}, true, 2, 0},
        {"off row alone", std::nullopt, {}, true, 1, 0},
        {"a subtitle preselected", QStringLiteral("3"), {c}, true, 2, 1},
    };
    for (const Case &k : cases) {
        const TrackDialogRows rows = trackDialogRows(k.preselected, k.tracks, k.includeOff, QStringLiteral("Off"));
        EXPECT_EQ(rows.rows.size(), k.rows) << k.name;
        EXPECT_EQ(rows.selectedIndex, k.selected) << k.name;
        // first() needs a list that is not empty, which the off row ensures even without tracks.
        if (k.includeOff) {
            EXPECT_EQ(rows.rows.first().id, "off") << k.name;
            EXPECT_EQ(rows.rows.first().selected, !k.preselected || *k.preselected == "off") << k.name;
        }
    }
}
