#pragma once

// The playback session: the one path from a URL to a stream on the engine
// (present, open, the open chain), the reaction to engine events with its
// error filter, the status machine, the 1 s reconnect loop, the 10 s connect
// watchdog and stop. It owns the engine adapter with the one player and the
// resume tracking of what plays; the keep-awake and the active place come
// from the video surface.

#include "core/clock.h"
#include "core/models.h"
#include "core/playback_types.h"
#include "playback/engine_adapter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class OpenCompletion;
class ResumeTracker;
class VideoSurface;
class WatchHistoryStore;

// The playback delays; tests shorten them.
struct PlaybackTimings {
    int reconnectMs = 1000;
    int watchdogMs = 10000;
    int resumeSaveMs = 5000;
};

class PlaybackSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app controller")
    Q_PROPERTY(int status READ statusIndex NOTIFY statusChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY statusChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY statusChanged)
    Q_PROPERTY(bool playerBusy READ playerBusy NOTIFY statusChanged)
    Q_PROPERTY(QString qualityLabel READ qualityLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString containerLabel READ containerLabel NOTIFY labelsChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
public:
    struct Deps {
        MediaPlayerFactory mediaPlayer; // none: no engine
        VideoSurface *surface = nullptr;
        WatchHistoryStore *history = nullptr;
        std::shared_ptr<Clock> clock;
        PlaybackTimings timings;
    };
    explicit PlaybackSession(Deps deps, QObject *parent = nullptr);
    ~PlaybackSession() override;

    // What `play` opens: the item shown, the item played (an episode of a
    // series), and where a movie starts.
    struct Request {
        StreamItem item;
        StreamItem played;
        QString url;
        QString containerExtension;
        qint64 startPositionMs = 0;
        int season = 0;
        int episode = 0;
    };
    // Presents the item, opens the URL and, while the open is still the
    // current one, sets the start seek and the resume tracking. True when
    // the open is still current at the end.
    QCoro::Task<bool> play(Request request);
    // True (after logging, taking the item as current and notifying) when
    // `url` repeats the stream that is opening or playing.
    bool skipDuplicate(const StreamItem &item, const QString &url);
    // Shows `item` as the current one and the player as connecting.
    void presentItem(const StreamItem &item, const std::optional<StreamItem> &shown = std::nullopt,
                     const QString &containerExtension = {});
    QCoro::Task<void> openStream(QString url, bool isVod);
    void silentRetry(const QString &reason);
    void handleEngineEvent(const EngineEvent &event);
    void scheduleReconnect();
    void armConnectWatchdog(quint64 generation);
    QCoro::Task<void> stopPlayback();
    // Records the playing movie or episode in the watch history.
    QCoro::Task<void> saveResumePoint();

    EngineAdapter *engine() const { return m_engine; }
    ResumeTracker *resume() const { return m_resume; }
    PlayerStatus status() const { return m_status; }
    int statusIndex() const { return int(m_status); }
    bool buffering() const { return m_buffering; }
    bool opening() const { return m_opening; }
    bool playerBusy() const { return isPlayerBusy(m_status, m_opening, m_buffering); }
    const std::optional<StreamItem> &currentItem() const { return m_currentItem; }
    // Does not notify (the catalogue load notifies when done).
    void setCurrentItem(std::optional<StreamItem> item) { m_currentItem = std::move(item); }
    const std::optional<QString> &currentUrl() const { return m_currentUrl; }
    const std::optional<QString> &openingUrl() const { return m_openingUrl; }
    quint64 openGeneration() const { return m_openGeneration; }
    int attempt() const { return m_attempt; }
    bool stopped() const { return m_stopped; }
    bool isVod() const { return m_isVod; }
    bool isRadio() const { return m_isRadio; }
    const QString &lastError() const { return m_lastError; }
    const QString &qualityLabel() const { return m_qualityLabel; }
    const QString &containerLabel() const { return m_containerLabel; }
    // The subtitle line the video view draws over the picture (plain text;
    // empty: none).
    const QString &subtitleText() const { return m_subtitleText; }
    std::optional<qint64> pendingSeekMs() const { return m_pendingSeekMs; }
    // Whether the open of `generation` is still the one that plays.
    bool isCurrentOpen(quint64 generation) const
    {
        return !m_disposed && !m_stopped && generation == m_openGeneration && m_currentUrl;
    }
    bool reconnectPending() const { return m_reconnectTimer->isActive(); }
    bool watchdogArmed() const { return m_watchdogTimer->isActive(); }

    // Cancels the timers and the engine subscription; pending steps end
    // quietly. The player is released by disposeEngine.
    void dispose();
    void disposeEngine();

signals:
    // Every state change the controller passes on as its notification.
    void notified();
    // Narrow changes: status, buffering or opening; the engine line's labels.
    void statusChanged();
    void labelsChanged();
    // A new item was presented: the previous channel's guide must go.
    void itemPresented();
    // An open starts: the track choices go back to their defaults.
    void openStarted();
    // An open has been announced: background work must give way to it.
    void preemptRequested();
    // The engine's track lists changed.
    void engineTracksChanged();
    // The subtitle line changed. Narrow on purpose: lines change several
    // times a second, and no screen but the video view cares.
    void subtitleTextChanged();

private:
    void notify();
    void onWatchdog(quint64 generation);
    void settleOpening(bool radio);
    void updateQualityLabel();
    void setSubtitleText(const QString &text);
    void cancelTimers();
    QCoro::Task<void> reconnectNow(quint64 generation);
    bool alive() const { return !m_disposed; }

    Deps m_deps;
    std::shared_ptr<Clock> m_clock;
    EngineAdapter *m_engine = nullptr;
    ResumeTracker *m_resume = nullptr;
    QMetaObject::Connection m_engineSubscription;
    std::unique_ptr<Timer> m_reconnectTimer;
    std::unique_ptr<Timer> m_watchdogTimer;
    std::optional<StreamItem> m_currentItem;
    PlayerStatus m_status = PlayerStatus::idle;
    bool m_buffering = false;
    bool m_opening = false;
    QString m_containerLabel = QStringLiteral("MPEG-TS");
    QString m_qualityLabel = QStringLiteral("\u2014");
    quint64 m_openGeneration = 0;
    std::optional<QString> m_currentUrl;
    std::optional<QString> m_openingUrl;
    int m_attempt = 0;
    bool m_stopped = false;
    bool m_isVod = false;
    bool m_isRadio = false;
    std::optional<qint64> m_pendingSeekMs;
    QString m_lastError;
    QString m_subtitleText;
    // The last open's completion; a VOD open waits for it (see openStream).
    std::shared_ptr<OpenCompletion> m_openChain;
    bool m_disposed = false;
    // What the last notification showed, so narrow signals fire on real changes.
    struct Shown {
        PlayerStatus status = PlayerStatus::idle;
        bool buffering = false;
        bool opening = false;
        QString quality, container;
    } m_shown;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
