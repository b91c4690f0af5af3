#pragma once

#include "playback/media_player.h"

#include <QHash>

#include <memory>
#include <unordered_map>

struct mpv_handle;
struct mpv_event;

// The media player over libmpv. libmpv's threads only wake us: the wakeup
// callback posts one drain to the GUI thread, which reads every pending event
// there. Property writes and commands are asynchronous and matched to their
// replies by reply id; the observed properties keep `state()` current, so
// nothing here ever blocks on a property read.
class MpvMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    struct Config {
        // Audio output driver; empty keeps libmpv's default. Tests use "null".
        QString audioOutput;
    };

    explicit MpvMediaPlayer(QObject *parent = nullptr);
    explicit MpvMediaPlayer(Config config, QObject *parent = nullptr);
    ~MpvMediaPlayer() override;

    void create(const PlayerPropertyList &properties) override;
    void attachVideoOutput() override;
    void dispose() override;

    QCoro::Task<void> setProperty(QString name, QString value) override;
    QCoro::Task<void> setPropertyList(QString name, QStringList values) override;
    QCoro::Task<void> command(QStringList words) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> playOrPause() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> seek(qint64 positionMs) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> setAudioTrack(QString id) override;
    QCoro::Task<void> setSubtitleTrack(QString id) override;

    const PlayerState &state() const override { return m_state; }

    // The libmpv handle, for the video surface's render context. Null before
    // `create` and after `dispose`.
    mpv_handle *handle() const { return m_handle; }

    struct ReplyWaiter;

private:
    Q_INVOKABLE void drain();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    void completeReply(quint64 id, int error);
    std::shared_ptr<ReplyWaiter> newWaiter(quint64 *id);
    void failIfNotIssued(const std::shared_ptr<ReplyWaiter> &waiter, quint64 id, int issued);
    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void setVideoSize(int width, int height);
    void setSubtitleText(const QString &text);

    Config m_config;
    mpv_handle *m_handle = nullptr;
    PlayerState m_state;
    std::unordered_map<quint64, std::shared_ptr<ReplyWaiter>> m_waiters;
    quint64 m_nextReplyId = 1000;
    std::shared_ptr<std::atomic<bool>> m_drainQueued;

    // Stream options whose value the engine holds: written by the reply
    // `issuedBy`, and accepted once `confirmed`.
    struct SettledOption {
        QString value;
        quint64 issuedBy = 0;
        bool confirmed = false;
    };
    QHash<QString, SettledOption> m_settled;

    // Derivation of the notifications from the observed properties.
    bool m_requested = false;      // playback asked for and not stopped or paused since
    bool m_pauseOrStopFirst = false;
    bool m_playing = false;
    bool m_buffering = false;
    bool m_paused = true;
    bool m_fileLoaded = false;    // between the file's load and its end
    // The file has played to its end and is held there (keep-open): it does
    // not play, and playing it again starts it from the beginning.
    bool m_atEnd = false;
    bool m_errorReported = false; // the current load's failure was reported
};

// Whether a libmpv log message is an error of the stream being played: level
// "error" from the file, decoder, player or stream layers, or an ffmpeg error
// about its TCP connection.
bool isMpvStreamError(const QString &prefix, const QString &level, const QString &text);
