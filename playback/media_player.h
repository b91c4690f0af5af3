#pragma once

// Our media player interface: the one player the engine adapter drives. The
// real implementation runs libmpv (MpvMediaPlayer); tests drive a fake with
// scripted replies. Every call and every notification happens on the GUI
// thread.

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// One entry of the player's audio or subtitle track list, as the engine
// reports it. The lists start with the pseudo entries "auto" and "no".
struct PlayerTrack {
    QString id;
    QString title;
    QString language;
    std::optional<int> channels; // audio only
    bool operator==(const PlayerTrack &) const = default;
};

// What the player last reported; kept up to date from its notifications, so
// reading it never waits on the engine.
struct PlayerState {
    bool playing = false;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    int videoWidth = 0;
    int videoHeight = 0;
    QList<PlayerTrack> audioTracks;
    QList<PlayerTrack> subtitleTracks;
    QString audioTrackId;    // empty when none is selected
    QString subtitleTrackId; // "no" when subtitles are off
    // The subtitle line on screen now (empty between lines, with subtitles
    // off and when no file plays). The engine draws none itself: the video
    // view does.
    QString subtitleText;
};

// A property value as the engine takes it: a text, or a list of texts (set as
// a node list, one entry per text).
using PlayerPropertyList = QList<std::pair<QString, QString>>;

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(QObject *parent = nullptr) : QObject(parent) {}
    ~MediaPlayer() override = default;

    // Creates the engine's player with these properties, set in order; a
    // property the engine refuses is skipped. Throws when no player can be
    // made at all.
    virtual void create(const PlayerPropertyList &properties) = 0;
    // Binds the video output: video decoding on, hardware decoding automatic.
    virtual void attachVideoOutput() = 0;
    // Releases the player; pending calls end with a failure.
    virtual void dispose() = 0;

    // Each throws std::runtime_error with the engine's error text on failure.
    virtual QCoro::Task<void> setProperty(QString name, QString value) = 0;
    virtual QCoro::Task<void> setPropertyList(QString name, QStringList values) = 0;
    virtual QCoro::Task<void> command(QStringList words) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> playOrPause() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<void> setRate(double rate) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> setAudioTrack(QString id) = 0;
    // "no" turns subtitles off.
    virtual QCoro::Task<void> setSubtitleTrack(QString id) = 0;

    virtual const PlayerState &state() const = 0;

signals:
    void bufferingChanged(bool buffering);
    void playingChanged(bool playing);
    void errorText(const QString &text);
    void completedChanged(bool completed);
    void logRecord(const QString &prefix, const QString &level, const QString &text);
    void tracksChanged(const QList<PlayerTrack> &audio, const QList<PlayerTrack> &subtitle);
    void videoWidthChanged(int width);
    void videoHeightChanged(int height);
    // The first picture of a file is shown (after a load or a seek).
    void playbackRestarted();
    // The subtitle line to show changed; empty hides it.
    void subtitleTextChanged(const QString &text);
};
