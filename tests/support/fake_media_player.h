#pragma once

// A media player for controller and adapter tests: records every call in
// order, answers at once or holds its replies until released, fails the
// calls it is told to fail, and lets the test raise any notification.

#include "playback/media_player.h"

#include <QSet>

class FakeMediaPlayer : public MediaPlayer {
    Q_OBJECT
public:
    explicit FakeMediaPlayer(QObject *parent = nullptr) : MediaPlayer(parent) {}

    // Every call in order: "create", "attach", "set NAME=VALUE",
    // "list NAME=[A|B]", "command W1 W2 ...", "play", "pause", "playOrPause",
    // "stop", "seek MS", "rate R", "volume V", "aid ID", "sid ID", "dispose".
    QStringList calls;
    PlayerPropertyList createdWith;
    PlayerState snapshot;
    bool disposed = false;

    // Calls whose record begins with one of these texts fail.
    QStringList failing;
    // While set, every reply waits for `releaseReplies`.
    bool holdReplies = false;
    void releaseReplies() { emit released(); }

    // The calls recorded since `mark` (an index into `calls`).
    QStringList callsSince(qsizetype mark) const { return calls.mid(mark); }
    // Only the "command ..." entries.
    QStringList commands() const;

    // Notifications, as the real player would raise them.
    void raiseBuffering(bool b) { emit bufferingChanged(b); }
    void raisePlaying(bool p)
    {
        snapshot.playing = p;
        emit playingChanged(p);
    }
    void raiseError(const QString &text) { emit errorText(text); }
    void raiseCompleted(bool c) { emit completedChanged(c); }
    void raiseLog(const QString &prefix, const QString &level, const QString &text) { emit logRecord(prefix, level, text); }
    void raiseTracks(const QList<PlayerTrack> &audio, const QList<PlayerTrack> &subtitle)
    {
        snapshot.audioTracks = audio;
        snapshot.subtitleTracks = subtitle;
        emit tracksChanged(audio, subtitle);
    }
    void raiseSubtitleText(const QString &text)
    {
        snapshot.subtitleText = text;
        emit subtitleTextChanged(text);
    }
    void raiseVideoSize(int w, int h)
    {
        snapshot.videoWidth = w;
        snapshot.videoHeight = h;
        emit videoWidthChanged(w);
        emit videoHeightChanged(h);
    }

    void create(const PlayerPropertyList &properties) override;
    void attachVideoOutput() override { calls << QStringLiteral("attach"); }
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

    const PlayerState &state() const override { return snapshot; }

signals:
    void released();

private:
    QCoro::Task<void> reply(QString record);
};
