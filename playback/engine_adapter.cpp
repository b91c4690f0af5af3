#include "playback/engine_adapter.h"

#include "core/prefs_store.h"
#include "playback/engine_options.h"
#include "playback/mpv_media_player.h"

#include <QPointer>
#include <QUrl>

namespace {
const QString kTag = QStringLiteral("libmpv");

bool isPseudoTrack(const PlayerTrack &track)
{
    return track.id == QLatin1String("auto") || track.id == QLatin1String("no");
}

QList<PlayerTrack> withoutPseudoTracks(const QList<PlayerTrack> &tracks)
{
    QList<PlayerTrack> out;
    for (const PlayerTrack &t : tracks) {
        if (!isPseudoTrack(t))
            out << t;
    }
    return out;
}
} // namespace

InvalidArgumentError::InvalidArgumentError(QString name, QString message, QString value)
    : std::invalid_argument(QStringLiteral("Invalid argument (%1): %2: %3").arg(name, message, value).toStdString()),
      name(std::move(name)), message(std::move(message)), value(std::move(value))
{
}

EngineAdapter::EngineAdapter(PlayerEngine, std::unique_ptr<MediaPlayer> player, QObject *parent)
    : QObject(parent), m_player(std::move(player))
{
    m_player->create(playerCreationProperties(playerCacheDir()));
    m_player->attachVideoOutput();
    attachPlayer();
}

EngineAdapter::~EngineAdapter()
{
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    if (m_player)
        m_player->dispose();
}

void EngineAdapter::attachPlayer()
{
    MediaPlayer *p = m_player.get();
    // A player may repeat a flag (a play call while already playing, the
    // start of a file while playback runs): only changes become events, or
    // the controller would log and act on the same state again and again.
    m_subscriptions << connect(p, &MediaPlayer::bufferingChanged, this, [this](bool flag) {
        if (m_lastBuffering == flag)
            return;
        m_lastBuffering = flag;
        emit event(EngineEvent::buffering(flag));
    });
    m_subscriptions << connect(p, &MediaPlayer::playingChanged, this, [this](bool flag) {
        if (m_lastPlaying == flag)
            return;
        m_lastPlaying = flag;
        emit event(EngineEvent::playing(flag));
    });
    m_subscriptions << connect(p, &MediaPlayer::errorText, this, [this](const QString &text) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        AppLog::instance().error(kTag, trimmed);
        emit event(EngineEvent::engineError(trimmed));
    });
    m_subscriptions << connect(p, &MediaPlayer::completedChanged, this, [this](bool completed) {
        // The last line of a file must not stay over whatever follows.
        if (completed)
            setSubtitleText({});
        // Only a stream that really reached its end has failed: the player
        // also reports "not completed" at the start of every file.
        if (completed && m_liveMode && !m_loadingUrl)
            emit event(EngineEvent::engineError(QStringLiteral("Opening failed or was aborted")));
    });
    m_subscriptions << connect(p, &MediaPlayer::logRecord, this,
                               [](const QString &prefix, const QString &level, const QString &text) {
                                   const QString source = prefix.isEmpty() ? QStringLiteral("mpv") : prefix;
                                   AppLog::instance().add(engineLogLevel(level), kTag, source + QLatin1Char(':') + text);
                               });
    m_subscriptions << connect(p, &MediaPlayer::tracksChanged, this,
                               [this](const QList<PlayerTrack> &audio, const QList<PlayerTrack> &subtitle) {
                                   m_audioTracks = withoutPseudoTracks(audio);
                                   m_subtitleTracks = withoutPseudoTracks(subtitle);
                                   emit event(EngineEvent::tracksChanged());
                               });
    m_subscriptions << connect(p, &MediaPlayer::subtitleTextChanged, this,
                               [this](const QString &text) { setSubtitleText(text); });
    m_subscriptions << connect(p, &MediaPlayer::videoWidthChanged, this, [this](int) { emit event(EngineEvent::videoSize()); });
    m_subscriptions << connect(p, &MediaPlayer::videoHeightChanged, this, [this](int) { emit event(EngineEvent::videoSize()); });
}

void EngineAdapter::setSubtitleText(const QString &text)
{
    if (m_subtitleText == text)
        return;
    m_subtitleText = text;
    emit event(EngineEvent::subtitleText(text));
}

QCoro::Task<void> EngineAdapter::open(QString url, StreamHeaders headers, bool isVod)
{
    const std::optional<QString> validated = validateStreamUrl(url);
    if (!validated) {
        AppLog::instance().error(kTag, QStringLiteral("refusing invalid url: ") + url);
        throw InvalidArgumentError(QStringLiteral("url"), QStringLiteral("invalid playback url"), url);
    }
    if (m_loadingUrl == *validated) {
        AppLog::instance().info(kTag, QStringLiteral("skip duplicate loadfile"));
        co_return;
    }
    m_loadingUrl = *validated;
    m_liveMode = !isVod;
    const quint64 sequence = ++m_loadSequence;
    // The file that played is being replaced: its line goes with it.
    setSubtitleText({});

    QPointer<EngineAdapter> self(this);
    std::exception_ptr failure;
    try {
        // libmpv may apply asynchronous requests in any order, so the load
        // waits for the replies of the option writes and the header list: a
        // stream must never open with the previous stream's options or without
        // its headers. The writes of one wave are still issued back to back
        // (each names another property); the VOD options rewrite some base
        // ones, so they form a second wave behind the first.
        const PlayerPropertyList vodOptions = isVod ? vodStreamOptions() : PlayerPropertyList{};
        if (vodOptions.isEmpty()) {
            QCoro::Task<void> base = applyBaseStreamOptions(*this);
            QCoro::Task<void> httpHeaders = setHttpHeaders(headers);
            // These never fail: each refused value is skipped.
            co_await std::move(base);
            co_await std::move(httpHeaders);
        } else {
            QCoro::Task<void> base = applyBaseStreamOptions(*this);
            co_await std::move(base);
            if (!self)
                co_return;
            QCoro::Task<void> vod = setProperties(vodOptions);
            QCoro::Task<void> httpHeaders = setHttpHeaders(headers);
            co_await std::move(vod);
            co_await std::move(httpHeaders);
        }
        if (!self)
            co_return;
        // A newer open or a stop took over while the writes were answered:
        // loading now would open this stream with the newer one's options
        // and headers, after it.
        if (sequence != m_loadSequence) {
            AppLog::instance().info(kTag, QStringLiteral("skip superseded loadfile"));
            co_return;
        }
        const QString target = *validated;
        QCoro::Task<void> load = loadUrl(target);
        co_await std::move(load);
        if (!self)
            co_return;
        AppLog::instance().info(kTag, QStringLiteral("loadfile replace issued hwdec=auto cache=2.5s"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_loadingUrl == *validated)
        m_loadingUrl.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> EngineAdapter::loadUrl(QString url)
{
    QPointer<EngineAdapter> self(this);
    QStringList words;
    words << QStringLiteral("loadfile") << url << QStringLiteral("replace");
    co_await m_player->command(words);
    if (!self)
        co_return;
    const QString pauseName = QStringLiteral("pause"), pauseValue = QStringLiteral("no");
    co_await m_player->setProperty(pauseName, pauseValue);
    if (!self)
        co_return;
    co_await m_player->play();
}

QCoro::Task<void> EngineAdapter::setProperties(PlayerPropertyList properties)
{
    // Issued back to back and answered in order by the engine, so the values
    // still land one after another without a round trip between them.
    std::vector<QCoro::Task<void>> pending;
    pending.reserve(properties.size());
    for (const auto &[name, value] : properties)
        pending.push_back(m_player->setProperty(name, value));
    for (auto &task : pending) {
        try {
            co_await std::move(task);
        } catch (...) {
            // A refused value leaves the engine's own; the rest still apply.
        }
    }
}

QCoro::Task<void> EngineAdapter::setHttpHeaders(StreamHeaders headers)
{
    if (headers.isEmpty())
        co_return;
    // One list entry per header: joined into one text the engine would send
    // a single header holding line breaks.
    QStringList lines;
    for (const auto &[name, value] : headers)
        lines << name + QStringLiteral(": ") + value;
    try {
        const QString name = QStringLiteral("http-header-fields");
        co_await m_player->setPropertyList(name, lines);
    } catch (...) {
    }
}

QCoro::Task<void> EngineAdapter::stop()
{
    m_loadingUrl.reset();
    ++m_loadSequence;
    setSubtitleText({});
    co_await m_player->stop();
}

QCoro::Task<void> EngineAdapter::pause()
{
    QPointer<EngineAdapter> self(this);
    const QString name = QStringLiteral("pause"), value = QStringLiteral("yes");
    try {
        co_await m_player->setProperty(name, value);
    } catch (...) {
    }
    if (!self)
        co_return;
    try {
        co_await m_player->pause();
    } catch (...) {
    }
}

QCoro::Task<void> EngineAdapter::togglePause()
{
    co_await m_player->playOrPause();
}

QCoro::Task<void> EngineAdapter::setRate(double rate)
{
    m_rate = std::clamp(rate, 0.25, 4.0);
    co_await m_player->setRate(m_rate);
}

QCoro::Task<void> EngineAdapter::seek(qint64 positionMs)
{
    co_await m_player->seek(positionMs);
}

QCoro::Task<void> EngineAdapter::setVolume(double volume)
{
    const double clamped = std::clamp(volume, 0.0, 100.0);
    co_await m_player->setVolume(clamped);
}

QList<TrackInfo> EngineAdapter::listAudioTracks() const
{
    QList<TrackInfo> rows;
    const QString current = m_player->state().audioTrackId;
    for (const PlayerTrack &t : m_audioTracks)
        rows << TrackInfo{t.id, t.title, TrackKind::audio, t.language, t.channels, t.id == current};
    return rows;
}

QList<TrackInfo> EngineAdapter::listSubtitleTracks() const
{
    QList<TrackInfo> rows;
    const QString current = m_player->state().subtitleTrackId;
    for (const PlayerTrack &t : m_subtitleTracks) {
        const bool selected = t.id == current && current != QLatin1String("no");
        rows << TrackInfo{t.id, t.title, TrackKind::subtitle, t.language, std::nullopt, selected};
    }
    return rows;
}

QCoro::Task<void> EngineAdapter::selectAudioTrack(TrackInfo track)
{
    for (const PlayerTrack &t : std::as_const(m_audioTracks)) {
        if (t.id == track.id) {
            co_await m_player->setAudioTrack(t.id);
            co_return;
        }
    }
}

QCoro::Task<void> EngineAdapter::selectSubtitleTrack(std::optional<TrackInfo> track)
{
    if (!track || track->id == QLatin1String("off")) {
        const QString off = QStringLiteral("no");
        co_await m_player->setSubtitleTrack(off);
        co_return;
    }
    for (const PlayerTrack &t : std::as_const(m_subtitleTracks)) {
        if (t.id == track->id) {
            co_await m_player->setSubtitleTrack(t.id);
            co_return;
        }
    }
}

int EngineAdapter::videoWidth() const { return m_player->state().videoWidth; }
int EngineAdapter::videoHeight() const { return m_player->state().videoHeight; }
qint64 EngineAdapter::positionMs() const { return m_player->state().positionMs; }
qint64 EngineAdapter::durationMs() const { return m_player->state().durationMs; }
bool EngineAdapter::isPlaying() const { return m_player->state().playing; }

QCoro::Task<void> EngineAdapter::dispose()
{
    if (m_disposed)
        co_return;
    m_disposed = true;
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    m_player->dispose();
}

QCoro::Task<void> applyBaseStreamOptions(EngineAdapter &adapter)
{
    const PlayerPropertyList base = baseStreamOptions();
    co_await adapter.setProperties(base);
}

std::optional<QString> validateStreamUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Providers write URLs loosely ("|User-Agent=..." suffixes, "{", "^", a
    // stray "%"), and the player takes them as written; a control character
    // or a blank inside is refused: it would split a log line or a request.
    for (const QChar c : trimmed) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtmp"),
                                        QStringLiteral("rtmps"), QStringLiteral("rtsp"), QStringLiteral("rtsps"),
                                        QStringLiteral("udp"), QStringLiteral("rtp")};
    const QString scheme = url.scheme().toLower();
    if (!schemes.contains(scheme))
        return std::nullopt;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

StreamHeaders streamRequestHeaders(const QString &url)
{
    // The network layer manages the connection itself (keep-alive or close
    // per request), so no Connection header is added here.
    StreamHeaders headers = {
        {QStringLiteral("User-Agent"), QStringLiteral("VLC/3.0.18 LibVLC/3.0.18")},
        {QStringLiteral("Accept"), QStringLiteral("*/*")},
        {QStringLiteral("Accept-Encoding"), QStringLiteral("identity")},
        {QStringLiteral("Icy-MetaData"), QStringLiteral("1")},
    };
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty())
        headers.append({QStringLiteral("Referer"), scheme + QStringLiteral("://") + parsed.host() + QLatin1Char('/')});
    return headers;
}

DiagLevel engineLogLevel(const QString &level)
{
    const QString l = level.toLower();
    if (l == QLatin1String("fatal") || l == QLatin1String("error"))
        return DiagLevel::error;
    if (l == QLatin1String("warn") || l == QLatin1String("warning"))
        return DiagLevel::warn;
    return DiagLevel::info;
}

QString readEngineName(const PrefsStore &prefs)
{
    std::optional<QString> name = prefs.getString(QStringLiteral("default_player_engine"));
    if (!name || name->isEmpty())
        name = prefs.getString(QStringLiteral("tarvelion.tv.playerEngine"));
    return normalizeEngineName(name.value_or(QStringLiteral("exo")));
}

QString playerEngineId(PlayerEngine engine)
{
    switch (engine) {
    case PlayerEngine::exoPlayer: return QStringLiteral("exo");
    case PlayerEngine::vlc: return QStringLiteral("vlc");
    case PlayerEngine::libmpv: return QStringLiteral("libmpv");
    }
    return QStringLiteral("exo");
}

QString playerEngineLabel(PlayerEngine engine)
{
    switch (engine) {
    case PlayerEngine::exoPlayer: return QStringLiteral("ExoPlayer");
    case PlayerEngine::vlc: return QStringLiteral("VLC");
    case PlayerEngine::libmpv: return QStringLiteral("libmpv");
    }
    return QStringLiteral("ExoPlayer");
}

std::unique_ptr<MediaPlayer> createMpvMediaPlayer()
{
    return std::make_unique<MpvMediaPlayer>();
}
