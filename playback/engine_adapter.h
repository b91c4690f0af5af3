#pragma once

#include "core/app_log.h"
#include "playback/media_player.h"
#include "core/playback_types.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class PrefsStore;

// What the engine reports to the controller.
struct EngineEvent {
    enum class Kind { videoSize, tracksChanged, engineError, playing, buffering, subtitleText };
    Kind kind = Kind::videoSize;
    QString text; // engineError, subtitleText
    bool flag = false; // playing, buffering

    static EngineEvent videoSize() { return {Kind::videoSize, {}, false}; }
    static EngineEvent tracksChanged() { return {Kind::tracksChanged, {}, false}; }
    static EngineEvent engineError(QString text) { return {Kind::engineError, std::move(text), false}; }
    static EngineEvent playing(bool flag) { return {Kind::playing, {}, flag}; }
    static EngineEvent buffering(bool flag) { return {Kind::buffering, {}, flag}; }
    static EngineEvent subtitleText(QString text) { return {Kind::subtitleText, std::move(text), false}; }
    bool operator==(const EngineEvent &) const = default;
};

// One row of the audio or subtitle chooser.
struct TrackInfo {
    QString id;
    QString title;
    TrackKind kind = TrackKind::audio;
    QString language;
    std::optional<int> channels;
    bool selected = false;
    bool operator==(const TrackInfo &) const = default;
};

// Request headers in the order they are sent.
using StreamHeaders = QList<std::pair<QString, QString>>;

// The failure of an open with a URL that may not be played.
class InvalidArgumentError : public std::invalid_argument {
public:
    InvalidArgumentError(QString name, QString message, QString value);
    QString name;
    QString message;
    QString value;
};

// Makes the one media player of the app; tests hand in a fake.
using MediaPlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

// The app's only contact with the playback engine: it owns the player, sets
// the options the app relies on before every load, adds the request headers,
// runs the load sequence and turns the player's notifications into
// `EngineEvent`s and diagnostic lines.
class EngineAdapter : public QObject {
    Q_OBJECT
public:
    // The engine choice changes nothing: playback always runs on libmpv.
    EngineAdapter(PlayerEngine engine, std::unique_ptr<MediaPlayer> player, QObject *parent = nullptr);
    ~EngineAdapter() override;

    // Fails with InvalidArgumentError for a URL `validateStreamUrl` refuses;
    // other failures of the load pass to the caller.
    QCoro::Task<void> open(QString url, StreamHeaders headers, bool isVod);
    QCoro::Task<void> loadUrl(QString url);
    // Sets each in order; a failure skips that entry only.
    QCoro::Task<void> setProperties(PlayerPropertyList properties);
    QCoro::Task<void> setHttpHeaders(StreamHeaders headers);
    QCoro::Task<void> stop();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePause();
    QCoro::Task<void> setRate(double rate);
    QCoro::Task<void> seek(qint64 positionMs);
    QCoro::Task<void> setVolume(double volume);

    QList<TrackInfo> listAudioTracks() const;
    QList<TrackInfo> listSubtitleTracks() const;
    QCoro::Task<void> selectAudioTrack(TrackInfo track);
    // None, or a row whose id is "off", turns subtitles off.
    QCoro::Task<void> selectSubtitleTrack(std::optional<TrackInfo> track);

    int videoWidth() const;
    int videoHeight() const;
    qint64 positionMs() const;
    qint64 durationMs() const;
    bool isPlaying() const;

    std::optional<QString> loadingUrl() const { return m_loadingUrl; }
    bool liveMode() const { return m_liveMode; }
    double rate() const { return m_rate; }
    const QList<PlayerTrack> &audioTracks() const { return m_audioTracks; }
    const QList<PlayerTrack> &subtitleTracks() const { return m_subtitleTracks; }
    // The subtitle line to draw over the picture; empty once the file ends,
    // on stop and when another file is opened.
    const QString &subtitleText() const { return m_subtitleText; }
    MediaPlayer *player() const { return m_player.get(); }
    int subscriptionCount() const { return int(m_subscriptions.size()); }

    // Ends the subscriptions in the order they were made, closes the event
    // stream and releases the player. Safe to call twice.
    QCoro::Task<void> dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void event(const EngineEvent &event);

private:
    void attachPlayer();
    void setSubtitleText(const QString &text);

    std::unique_ptr<MediaPlayer> m_player;
    std::optional<QString> m_loadingUrl;
    // Raised by every load sequence and every stop: a sequence whose number
    // is no longer current has been taken over and must not load.
    quint64 m_loadSequence = 0;
    bool m_liveMode = false;
    double m_rate = 1.0;
    QList<PlayerTrack> m_audioTracks;
    QList<PlayerTrack> m_subtitleTracks;
    QString m_subtitleText;
    QList<QMetaObject::Connection> m_subscriptions;
    std::optional<bool> m_lastPlaying;
    std::optional<bool> m_lastBuffering;
    bool m_disposed = false;
};

// The base stream options, set before every load.
QCoro::Task<void> applyBaseStreamOptions(EngineAdapter &adapter);

// The trimmed URL when it may be played: an absolute URL of scheme http,
// https, rtmp, rtmps, rtsp, rtsps, udp or rtp (http and https with a host).
std::optional<QString> validateStreamUrl(const QString &text);

// The request headers of a validated stream URL, in sending order.
StreamHeaders streamRequestHeaders(const QString &url);

// The diagnostic level of an engine log level name.
DiagLevel engineLogLevel(const QString &level);

// The stored engine choice as "vlc" or "exo".
QString readEngineName(const PrefsStore &prefs);

// The id text and label of an engine choice.
QString playerEngineId(PlayerEngine engine);
QString playerEngineLabel(PlayerEngine engine);

// Production factory: the libmpv player.
std::unique_ptr<MediaPlayer> createMpvMediaPlayer();
