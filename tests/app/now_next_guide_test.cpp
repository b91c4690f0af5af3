// The now/next guide driven without the controller, on a fake clock: the
// 300 ms warm-up after the last focus change, the 20 s tick that reloads a
// stale listing, titles applied only to the current channel, pre-emption,
// and clearing on a playlist switch.

#include "app/now_next_guide.h"
#include "core/app_log.h"
#include "playback/playback_session.h"
#include "services/epg_calls.h"
#include "services/epg_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Guide calls answered at once from the clock's time: `count` half-hour
// programmes per channel, the first one on air.
class ScriptedEpgCalls : public EpgCalls {
public:
    explicit ScriptedEpgCalls(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)) {}
    QStringList asked;
    int resets = 0;
    int count = 3;

    QCoro::Task<JsonDoc> getShortEpg(QString channelId, std::shared_ptr<HttpCancelToken>) override
    {
        asked << channelId;
        const qint64 start = m_clock->now().toSecsSinceEpoch() - 600;
        QByteArray out = "{\"epg_listings\":[";
        for (int i = 0; i < count; ++i) {
            if (i)
                out += ',';
            out += QStringLiteral(R"({"title":"%1-%2","start_timestamp":"%3","stop_timestamp":"%4"})")
                       .arg(channelId)
                       .arg(i)
                       .arg(start + i * 1800)
                       .arg(start + (i + 1) * 1800)
                       .toUtf8();
        }
        co_return JsonDoc::parse(out + "]}");
    }
    QCoro::Task<JsonDoc> getSimpleDataTable(QString, std::shared_ptr<HttpCancelToken>) override { co_return JsonDoc::parse(std::string_view("{}")); }
    void resetEpgClient() override { ++resets; }

private:
    std::shared_ptr<Clock> m_clock;
};

StreamItem live(const QString &id)
{
    StreamItem s;
    s.type = QStringLiteral("live");
    s.id = id;
    s.name = QStringLiteral("Channel ") + id;
    return s;
}

struct GuideFixture {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ScriptedEpgCalls> calls = std::make_shared<ScriptedEpgCalls>(clock);
    PlaybackSession session{PlaybackSession::Deps{}};
    NowNextGuide guide{&session, clock};
    GuideFixture()
    {
        guide.setEpgCalls(calls);
        AppLog::instance().clear();
    }
};

} // namespace

TEST(NowNextGuidePart, WarmUpRuns300msAfterTheLastFocusChange)
{
    GuideFixture f;
    QList<StreamItem> items;
    for (int i = 0; i < 10; ++i)
        items << live(QString::number(i));
    int notified = 0;
    QObject::connect(&f.guide, &NowNextGuide::notified, [&] { ++notified; });

    f.guide.warmEpg(items, 0);
    f.clock->advance(200);
    f.guide.warmEpg(items, 5); // the focus moved on: the delay starts again
    f.clock->advance(299);
    EXPECT_TRUE(f.guide.warmPending());
    EXPECT_TRUE(f.calls->asked.isEmpty());
    f.clock->advance(1);
    spinFor(5);
    EXPECT_FALSE(f.guide.warmPending());
    EXPECT_EQ(f.calls->asked, (QStringList{"5", "3", "4", "6", "7"}));
    EXPECT_EQ(notified, 1);

    // Nothing to warm: no timer.
    f.guide.warmEpg({}, 0);
    EXPECT_FALSE(f.guide.warmPending());
}

TEST(NowNextGuidePart, TitlesFollowTheCurrentChannelAndTheTickReloadsAStaleListing)
{
    GuideFixture f;
    f.session.setCurrentItem(live("1"));
    int titleSignals = 0;
    QObject::connect(&f.guide, &NowNextGuide::nowNextChanged, [&] { ++titleSignals; });

    runTask(f.guide.loadEpgForChannel(live("2"))); // not current: cached, not shown
    EXPECT_TRUE(f.guide.nowTitle().isEmpty());
    EXPECT_EQ(titleSignals, 0);
    runTask(f.guide.loadEpgForChannel(live("1")));
    EXPECT_EQ(f.guide.nowTitle(), QStringLiteral("1-0"));
    EXPECT_EQ(f.guide.nextTitle(), QStringLiteral("1-1"));
    EXPECT_EQ(titleSignals, 1);

    // The tick moves the titles on with the time, and once the listing's
    // last programme has ended it asks again.
    f.guide.startNowNextTimer();
    ASSERT_TRUE(f.guide.nowNextTimerActive());
    f.clock->advance(20000);
    EXPECT_EQ(f.guide.nowTitle(), QStringLiteral("1-0"));
    f.clock->advance(40 * 60 * 1000); // 50 min after the first start
    EXPECT_EQ(f.guide.nowTitle(), QStringLiteral("1-1"));
    EXPECT_EQ(f.calls->asked, (QStringList{"2", "1"}));
    f.clock->advance(50 * 60 * 1000); // past the third programme's end (80 min)
    spinFor(5);
    EXPECT_EQ(f.calls->asked, (QStringList{"2", "1", "1"}));
    EXPECT_EQ(f.guide.nowTitle(), QStringLiteral("1-0")); // the new listing starts now

    f.guide.dispose();
    EXPECT_FALSE(f.guide.nowNextTimerActive());
}

TEST(NowNextGuidePart, PreemptionAndClear)
{
    GuideFixture f;
    f.guide.warmEpg({live("1"), live("2")}, 0);
    f.guide.preemptBackgroundEpg();
    EXPECT_FALSE(f.guide.warmPending());
    EXPECT_EQ(f.calls->resets, 1);
    f.clock->advance(1000);
    EXPECT_TRUE(f.calls->asked.isEmpty());
    EXPECT_EQ(AppLog::instance().entries().last().message, QStringLiteral("preempted background EPG for stream open"));

    f.session.setCurrentItem(live("1"));
    runTask(f.guide.loadEpgForChannel(live("1")));
    ASSERT_FALSE(f.guide.nowTitle().isEmpty());
    f.guide.clear();
    EXPECT_TRUE(f.guide.nowTitle().isEmpty());
    EXPECT_FALSE(f.guide.currentEpg());
    EXPECT_TRUE(f.guide.epg()->cachedIds().isEmpty());
}
