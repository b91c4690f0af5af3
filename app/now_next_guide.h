#pragma once

// The programme guide of the running app: the now/next titles of the current
// live channel with their 20 s refresh, the guide's fetch queue and cache,
// the warm-up of the channels around the focused one (300 ms after the focus
// settles) and the pre-emption of background guide work when a stream opens.
// The channel is the playback session's current item.

#include "core/clock.h"
#include "core/models.h"
#include "services/epg_types.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class EpgCalls;
class EpgService;
class PlaybackSession;

class NowNextGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app controller")
    Q_PROPERTY(QString nowTitle READ nowTitle NOTIFY nowNextChanged)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY nowNextChanged)
public:
    NowNextGuide(const PlaybackSession *session, std::shared_ptr<Clock> clock, QObject *parent = nullptr);
    ~NowNextGuide() override;

    EpgService *epg();
    // The provider's guide actions; without them every listing is empty.
    void setEpgCalls(std::shared_ptr<EpgCalls> calls);
    void setEpgService(std::shared_ptr<EpgService> service);

    // Fail only with EpgAborted.
    QCoro::Task<EpgListing> fetchShortEpg(QString channelId);
    QCoro::Task<EpgListing> fetchFullEpg(QString channelId);
    // Never fails; applies the listing when the item is still current.
    QCoro::Task<void> loadEpgForChannel(StreamItem item, bool full = false);
    void applyNowNext(const std::optional<EpgListing> &listing, bool notify = true);
    // A live channel has opened: its cached titles, when there are any.
    void applyCachedNowNext(const StreamItem &item);
    // The body of the 20 s tick.
    void refreshNowNext();
    // Starts the 20 s tick once.
    void startNowNextTimer();
    bool nowNextTimerActive() const;
    // Completes at once; the warm-up runs 300 ms after the last call.
    void warmEpg(QList<StreamItem> items, int aroundIndex = 0, QString focusedId = {});
    bool warmPending() const;
    void preemptBackgroundEpg();
    // Forgets the titles and the listing (no notification).
    void clearNowNext();
    // clearNowNext, and the guide's queue and cache are emptied.
    void clear();
    // Cancels both timers; pending loads end quietly.
    void dispose();

    const std::optional<EpgListing> &currentEpg() const { return m_currentEpg; }
    const QString &nowTitle() const { return m_nowTitle; }
    const QString &nextTitle() const { return m_nextTitle; }

signals:
    // Every change the controller passes on as its notification.
    void notified();
    void nowNextChanged();

private:
    struct PendingWarm {
        QList<StreamItem> items;
        int aroundIndex = 0;
        QString focusedId;
    };
    QCoro::Task<void> runWarmUp(PendingWarm warm);
    void setTitles(const QString &now, const QString &next);
    std::optional<StreamItem> currentItem() const;

    const PlaybackSession *m_session;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<Timer> m_nowNextTimer;
    std::unique_ptr<Timer> m_warmTimer;
    std::shared_ptr<EpgService> m_epg;
    std::shared_ptr<EpgCalls> m_epgCalls;
    PendingWarm m_pendingWarm;
    std::optional<EpgListing> m_currentEpg;
    QString m_nowTitle;
    QString m_nextTitle;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
