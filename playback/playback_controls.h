#pragma once

// The controls that act on the stream already playing: pause, seek, speed,
// aspect, volume, the audio and subtitle choice, the zapping list and the
// engine line. They work on the session's engine and follow its opens (a new
// open clears the track choices).

#include "core/models.h"
#include "core/playback_types.h"
#include "playback/engine_adapter.h"
#include "playback/zap_list.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppSettings;
class PlaybackSession;

class PlaybackControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app controller")
    Q_PROPERTY(int aspectMode READ aspectModeIndex NOTIFY aspectModeChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(int audioIndex READ audioIndex NOTIFY tracksChanged)
    Q_PROPERTY(int subtitleIndex READ subtitleIndex NOTIFY tracksChanged)
public:
    // `settings` stores the aspect choice (none: it is not stored).
    PlaybackControls(PlaybackSession *session, AppSettings *settings, QObject *parent = nullptr);

    QCoro::Task<void> pausePlayback();
    QCoro::Task<void> seekTo(qint64 targetMs);
    QCoro::Task<void> seekBy(int seconds);
    QCoro::Task<void> cycleSpeed();
    QCoro::Task<void> cycleAspect();
    QCoro::Task<void> changeVolume(double step);
    QCoro::Task<QList<TrackInfo>> listAudioTracks();
    QCoro::Task<void> selectAudioTrack(TrackInfo row);
    QCoro::Task<QList<TrackInfo>> listSubtitleTracks();
    QCoro::Task<void> selectSubtitleTrack(std::optional<TrackInfo> row);

    // The list the current item was started from, at the item's place.
    void setZapList(ZapList list, const StreamItem &item);
    void clearZapList();
    // Moves `step` places along the zapping list, wrapping at both ends;
    // none when the list is empty.
    std::optional<StreamItem> stepZap(int step);
    const ZapList &zapList() const { return m_zapList; }
    int zapIndex() const { return m_zapIndex; }

    AspectMode aspectMode() const { return m_aspectMode; }
    int aspectModeIndex() const { return int(m_aspectMode); }
    // The stored choice read at load (not stored again, no notification).
    void setAspectMode(AspectMode mode);
    double volume() const { return m_volume; }
    int audioIndex() const { return m_audioIndex; }
    int subtitleIndex() const { return m_subtitleIndex; }
    const QStringList &audioTrackIds() const { return m_audioTrackIds; }
    // "libmpv", the container label and the quality label.
    QString engineInfoLabel() const;

signals:
    // Every change the controller passes on as its notification.
    void notified();
    void aspectModeChanged();
    void volumeChanged();
    void tracksChanged();

private:
    EngineAdapter *engine() const;
    void readAudioTrackIds(const QList<TrackInfo> &rows);

    PlaybackSession *m_session;
    AppSettings *m_settings;
    ZapList m_zapList;
    int m_zapIndex = 0;
    AspectMode m_aspectMode = AspectMode::fit;
    double m_volume = 100.0;
    int m_audioIndex = 0;
    int m_subtitleIndex = 0;
    QStringList m_audioTrackIds;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

public:
    ~PlaybackControls() override { *m_alive = false; }
};
