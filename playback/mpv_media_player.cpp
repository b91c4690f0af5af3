#include "playback/mpv_media_player.h"

#include "core/app_log.h"
#include "playback/engine_options.h"
#include "playback/mpv_library.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <coroutine>
#include <stdexcept>

namespace {

const MpvFunctions &mpv()
{
    return MpvLibrary::api();
}

QString mpvText(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The properties whose changes drive the state snapshot and the
// notifications, with the format each is read in.
struct Observed {
    const char *name;
    mpv_format format;
};
constexpr Observed observedProperties[] = {
    {"pause", MPV_FORMAT_FLAG},
    {"time-pos", MPV_FORMAT_DOUBLE},
    {"duration", MPV_FORMAT_DOUBLE},
    {"playlist-playing-pos", MPV_FORMAT_INT64},
    {"volume", MPV_FORMAT_DOUBLE},
    {"speed", MPV_FORMAT_DOUBLE},
    {"core-idle", MPV_FORMAT_FLAG},
    {"paused-for-cache", MPV_FORMAT_FLAG},
    {"demuxer-cache-time", MPV_FORMAT_DOUBLE},
    {"cache-buffering-state", MPV_FORMAT_DOUBLE},
    {"audio-params", MPV_FORMAT_NODE},
    {"audio-bitrate", MPV_FORMAT_DOUBLE},
    {"audio-device", MPV_FORMAT_NODE},
    {"audio-device-list", MPV_FORMAT_NODE},
    {"video-params", MPV_FORMAT_NODE},
    {"track-list", MPV_FORMAT_NODE},
    {"eof-reached", MPV_FORMAT_FLAG},
    {"idle-active", MPV_FORMAT_FLAG},
    {"sub-text", MPV_FORMAT_NODE},
    {"secondary-sub-text", MPV_FORMAT_NODE},
};

const mpv_node *mapValue(const mpv_node &node, const char *key)
{
    if (node.format != MPV_FORMAT_NODE_MAP || !node.u.list)
        return nullptr;
    for (int i = 0; i < node.u.list->num; ++i) {
        if (qstrcmp(node.u.list->keys[i], key) == 0)
            return &node.u.list->values[i];
    }
    return nullptr;
}

std::optional<qint64> nodeInt(const mpv_node *node)
{
    if (!node)
        return std::nullopt;
    if (node->format == MPV_FORMAT_INT64)
        return node->u.int64;
    if (node->format == MPV_FORMAT_DOUBLE)
        return qint64(node->u.double_);
    return std::nullopt;
}

QString nodeText(const mpv_node *node)
{
    if (!node)
        return {};
    if (node->format == MPV_FORMAT_STRING)
        return mpvText(node->u.string);
    if (auto v = nodeInt(node))
        return QString::number(*v);
    return {};
}

bool nodeFlag(const mpv_node *node)
{
    return node && node->format == MPV_FORMAT_FLAG && node->u.flag;
}

} // namespace

bool isMpvStreamError(const QString &prefix, const QString &level, const QString &text)
{
    if (level != QLatin1String("error"))
        return false;
    // No audio device could be opened: libmpv goes on playing the picture
    // without sound. Counted as a failure of the stream, every load would
    // be reopened a second later, for ever, on a machine without one.
    if (text.contains(QLatin1String("-> no sound")))
        return false;
    static const QStringList layers = {QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                       QStringLiteral("cplayer"), QStringLiteral("stream")};
    if (layers.contains(prefix))
        return true;
    return prefix == QLatin1String("ffmpeg") && text.contains(QLatin1String("tcp:"));
}

// One pending asynchronous request. The drain completes it; the awaiting
// frame is resumed from the event loop, never from inside the drain, so a
// caller that disposes the player cannot pull the loop from under itself.
struct MpvMediaPlayer::ReplyWaiter {
    bool done = false;
    int error = 0;
    std::coroutine_handle<> waiter;

    void complete(int result)
    {
        if (done)
            return;
        done = true;
        error = result;
        if (waiter) {
            auto h = std::exchange(waiter, {});
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
        }
    }
};

namespace {
struct ReplyAwaiter {
    std::shared_ptr<MpvMediaPlayer::ReplyWaiter> w;
    bool await_ready() const noexcept { return w->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { w->waiter = h; }
    int await_resume() const noexcept { return w->error; }
};
} // namespace

MpvMediaPlayer::MpvMediaPlayer(QObject *parent) : MpvMediaPlayer(Config{}, parent) {}

MpvMediaPlayer::MpvMediaPlayer(Config config, QObject *parent)
    : MediaPlayer(parent), m_config(std::move(config)), m_drainQueued(std::make_shared<std::atomic<bool>>(false))
{
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    dispose();
}

void MpvMediaPlayer::create(const PlayerPropertyList &properties)
{
    if (m_handle)
        return;
    QString error;
    if (!MpvLibrary::load(&error))
        throw std::runtime_error(error.toStdString());
    const MpvFunctions &api = mpv();
    mpv_handle *h = api.create();
    if (!h)
        throw std::runtime_error("mpv_create failed");

    // No video track until the video output attaches; no user configuration,
    // scripts or site helpers: the app sets everything it relies on itself.
    api.set_option_string(h, "vid", "no");
    api.set_option_string(h, "config", "no");
    api.set_option_string(h, "load-scripts", "no");
    api.set_option_string(h, "ytdl", "no");
    api.set_option_string(h, "osc", "no");
    api.set_option_string(h, "load-stats-overlay", "no");
    api.set_option_string(h, "load-osd-console", "no");
    api.set_option_string(h, "load-auto-profiles", "no");
    if (!m_config.audioOutput.isEmpty())
        api.set_option_string(h, "ao", m_config.audioOutput.toUtf8().constData());
    const int initError = api.initialize(h);
    if (initError < 0) {
        api.terminate_destroy(h);
        throw std::runtime_error(std::string("mpv_initialize failed: ") + api.error_string(initError));
    }
    m_handle = h;

    for (const auto &[name, value] : properties) {
        if (name == QLatin1String("cache-dir"))
            QDir().mkpath(value);
        const int rc = api.set_property_string(h, name.toUtf8().constData(), value.toUtf8().constData());
        if (rc == MPV_ERROR_PROPERTY_NOT_FOUND) {
            // Older libmpv builds lack some options; saying so once here keeps
            // every later load free of the same complaint.
            AppLog::instance().info(QStringLiteral("libmpv"), QStringLiteral("option not available: ") + name);
        } else if (rc < 0) {
            AppLog::instance().warn(QStringLiteral("libmpv"), QStringLiteral("option %1=%2 refused: %3")
                                                                  .arg(name, value, mpvText(api.error_string(rc))));
        }
    }

    if (hardwareDecoding() == QLatin1String("no"))
        AppLog::instance().info(QStringLiteral("libmpv"),
                                QStringLiteral("no hardware video decoder device found: software decoding"));

    quint64 observeId = 1;
    for (const Observed &p : observedProperties)
        api.observe_property(h, observeId++, p.name, p.format);
    api.request_log_messages(h, "v");
    api.hook_add(h, 1, "on_load", 0);
    api.hook_add(h, 2, "on_unload", 0);

    // Called on libmpv's threads: only schedule a drain, at most one queued.
    struct Wake {
        QPointer<MpvMediaPlayer> player;
        std::shared_ptr<std::atomic<bool>> queued;
    };
    auto *wake = new Wake{this, m_drainQueued};
    connect(this, &QObject::destroyed, [wake] { delete wake; });
    api.set_wakeup_callback(
        h,
        [](void *ctx) {
            auto *w = static_cast<Wake *>(ctx);
            if (w->queued->exchange(true))
                return;
            QMetaObject::invokeMethod(w->player.data(), "drain", Qt::QueuedConnection);
        },
        wake);
    // Events queued before the callback was installed.
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void MpvMediaPlayer::attachVideoOutput()
{
    if (!m_handle)
        return;
    // Decoding runs from here on; the picture reaches the screen once the
    // video surface binds its render context and switches "vo" to libmpv.
    m_settled.remove(QStringLiteral("hwdec"));
    mpv().set_property_string(m_handle, "hwdec", hardwareDecoding().toUtf8().constData());
    mpv().set_property_string(m_handle, "vid", "auto");
}

void MpvMediaPlayer::dispose()
{
    if (!m_handle)
        return;
    mpv_handle *h = std::exchange(m_handle, nullptr);
    m_settled.clear();
    // After this returns libmpv no longer calls the old callback.
    mpv().set_wakeup_callback(h, nullptr, nullptr);
    mpv().terminate_destroy(h);
    auto waiters = std::exchange(m_waiters, {});
    for (auto &[id, w] : waiters)
        w->complete(MPV_ERROR_UNINITIALIZED);
    setPlaying(false);
}

void MpvMediaPlayer::drain()
{
    m_drainQueued->store(false);
    // The handle may go away while an event is handled (a listener disposes
    // the player): stop as soon as it does.
    QPointer<MpvMediaPlayer> self(this);
    while (self && m_handle) {
        mpv_event *event = mpv().wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvMediaPlayer::handleEvent(const mpv_event &event)
{
    switch (event.event_id) {
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY:
        completeReply(event.reply_userdata, event.error);
        break;
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        const QString prefix = mpvText(msg->prefix).trimmed();
        const QString level = mpvText(msg->level).trimmed();
        const QString text = mpvText(msg->text).trimmed();
        emit logRecord(prefix, level, text);
        // One failure of a load shows up in several layers (socket, stream,
        // player); it is reported once, or each line would count as a
        // failure of its own.
        if (isMpvStreamError(prefix, level, text) && !m_errorReported) {
            m_errorReported = true;
            emit errorText(text);
        }
        break;
    }
    case MPV_EVENT_HOOK: {
        const auto *hook = static_cast<const mpv_event_hook *>(event.data);
        if (m_handle)
            mpv().hook_continue(m_handle, hook->id);
        break;
    }
    case MPV_EVENT_START_FILE:
        m_fileLoaded = false;
        m_atEnd = false;
        m_errorReported = false;
        if (m_requested)
            m_pauseOrStopFirst = false;
        setBuffering(true);
        if (m_requested)
            emit completedChanged(false);
        break;
    case MPV_EVENT_FILE_LOADED:
        // Playing counts from here: a stream that never opens (a server that
        // does not answer) must not look like one that plays, or the connect
        // watchdog would never step in.
        m_fileLoaded = true;
        if (m_requested)
            setPlaying(true);
        break;
    case MPV_EVENT_END_FILE: {
        // A load that failed without an error line of its own (bytes that
        // are no media at all) is still a failure of the stream.
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR && !m_errorReported) {
            m_errorReported = true;
            emit errorText(QStringLiteral("Opening failed: ") + mpvText(mpv().error_string(end->error)));
        }
        // The file is gone: what the snapshot says about it no longer holds,
        // and a resume save racing the next file must not pair the old
        // position with the new title.
        m_fileLoaded = false;
        m_atEnd = false;
        m_state.positionMs = 0;
        setSubtitleText({});
        m_state.durationMs = 0;
        setPlaying(false);
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        emit playbackRestarted();
        break;
    default:
        break;
    }
}

void MpvMediaPlayer::handlePropertyChange(const mpv_event &event)
{
    const auto *prop = static_cast<const mpv_event_property *>(event.data);
    const QByteArray name(prop->name);
    const bool present = prop->format != MPV_FORMAT_NONE && prop->data;
    auto flag = [&] { return present && prop->format == MPV_FORMAT_FLAG && *static_cast<int *>(prop->data) != 0; };
    auto real = [&]() -> double {
        return present && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(prop->data) : 0.0;
    };
    const mpv_node *node = present && prop->format == MPV_FORMAT_NODE ? static_cast<mpv_node *>(prop->data) : nullptr;

    if (name == "pause") {
        m_paused = flag();
        if (m_requested && m_fileLoaded)
            setPlaying(!m_paused);
    } else if (name == "time-pos") {
        m_state.positionMs = qint64(real() * 1000.0);
    } else if (name == "duration") {
        m_state.durationMs = qint64(real() * 1000.0);
    } else if (name == "paused-for-cache") {
        // Until the file is open there is no cache to wait for: the
        // buffering raised at the start of the file stands.
        if (present && m_fileLoaded)
            setBuffering(flag());
    } else if (name == "core-idle") {
        if (!present)
            return;
        if (!flag()) {
            if (m_fileLoaded)
                setBuffering(false);
        }
        else if (m_requested && m_fileLoaded && !m_pauseOrStopFirst)
            setBuffering(true);
    } else if (name == "eof-reached") {
        const bool wasAtEnd = m_atEnd;
        m_atEnd = flag();
        // Sought back from the end while asked to play: it plays again.
        if (wasAtEnd && !m_atEnd && m_requested && m_fileLoaded && !m_paused)
            setPlaying(true);
        if (m_atEnd) {
            setPlaying(false);
            setBuffering(false);
            emit completedChanged(true);
            setSubtitleText({});
            if (!m_state.audioTracks.isEmpty() || !m_state.subtitleTracks.isEmpty()) {
                m_state.audioTracks.clear();
                m_state.subtitleTracks.clear();
                emit tracksChanged({}, {});
            }
        }
    } else if (name == "sub-text") {
        // Unavailable (no subtitle track, subtitles off, no file) reads as
        // no line.
        setSubtitleText(node ? nodeText(node) : QString());
    } else if (name == "video-params") {
        int w = 0, h = 0;
        if (node) {
            w = int(nodeInt(mapValue(*node, "dw")).value_or(0));
            h = int(nodeInt(mapValue(*node, "dh")).value_or(0));
            const qint64 rotate = nodeInt(mapValue(*node, "rotate")).value_or(0);
            if (rotate != 0 && rotate != 360)
                std::swap(w, h);
        }
        setVideoSize(w, h);
    } else if (name == "track-list") {
        const PlayerTrack autoEntry{QStringLiteral("auto"), {}, {}, std::nullopt};
        const PlayerTrack noEntry{QStringLiteral("no"), {}, {}, std::nullopt};
        QList<PlayerTrack> audio{autoEntry, noEntry}, subs{autoEntry, noEntry};
        QString aid, sid = QStringLiteral("no");
        if (node && node->format == MPV_FORMAT_NODE_ARRAY && node->u.list) {
            for (int i = 0; i < node->u.list->num; ++i) {
                const mpv_node &t = node->u.list->values[i];
                const QString type = nodeText(mapValue(t, "type"));
                PlayerTrack track;
                track.id = nodeText(mapValue(t, "id"));
                track.title = nodeText(mapValue(t, "title"));
                track.language = nodeText(mapValue(t, "lang"));
                const bool selected = nodeFlag(mapValue(t, "selected"));
                if (type == QLatin1String("audio")) {
                    if (auto ch = nodeInt(mapValue(t, "demux-channel-count")))
                        track.channels = int(*ch);
                    audio << track;
                    if (selected)
                        aid = track.id;
                } else if (type == QLatin1String("sub")) {
                    subs << track;
                    if (selected)
                        sid = track.id;
                }
            }
        }
        m_state.audioTracks = audio;
        m_state.subtitleTracks = subs;
        m_state.audioTrackId = aid;
        m_state.subtitleTrackId = sid;
        emit tracksChanged(audio, subs);
    }
}

void MpvMediaPlayer::setPlaying(bool playing)
{
    // A file held at its end does not play, whatever the pause flag says.
    playing = playing && !m_atEnd;
    m_state.playing = playing;
    if (m_playing == playing)
        return;
    m_playing = playing;
    emit playingChanged(playing);
}

void MpvMediaPlayer::setBuffering(bool buffering)
{
    if (m_buffering == buffering)
        return;
    m_buffering = buffering;
    emit bufferingChanged(buffering);
}

void MpvMediaPlayer::setSubtitleText(const QString &text)
{
    if (m_state.subtitleText == text)
        return;
    m_state.subtitleText = text;
    emit subtitleTextChanged(text);
}

void MpvMediaPlayer::setVideoSize(int width, int height)
{
    const bool newWidth = width != m_state.videoWidth;
    const bool newHeight = height != m_state.videoHeight;
    m_state.videoWidth = width;
    m_state.videoHeight = height;
    if (newWidth)
        emit videoWidthChanged(width);
    if (newHeight)
        emit videoHeightChanged(height);
}

std::shared_ptr<MpvMediaPlayer::ReplyWaiter> MpvMediaPlayer::newWaiter(quint64 *id)
{
    *id = m_nextReplyId++;
    auto w = std::make_shared<ReplyWaiter>();
    m_waiters.emplace(*id, w);
    return w;
}

void MpvMediaPlayer::completeReply(quint64 id, int error)
{
    auto it = m_waiters.find(id);
    if (it == m_waiters.end())
        return;
    auto w = it->second;
    m_waiters.erase(it);
    w->complete(error);
}

void MpvMediaPlayer::failIfNotIssued(const std::shared_ptr<ReplyWaiter> &waiter, quint64 id, int issued)
{
    if (issued < 0) {
        m_waiters.erase(id);
        waiter->complete(issued);
    }
}

// GCC 12 destroys non-trivial temporaries of a co_await expression twice;
// every awaited call below takes named values only.
static void throwOnReplyError(int error, const QString &what)
{
    if (error < 0)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(what, mpvText(mpv().error_string(error))).toStdString());
}

// The stream options the app sets before every load. Only the app writes
// them (no configuration files or scripts are loaded, and libmpv never
// changes them by itself), so the value last accepted is the value held.
static const QSet<QString> &settledOptionNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const auto &[name, value] : baseStreamOptions())
            set.insert(name);
        for (const auto &[name, value] : vodStreamOptions())
            set.insert(name);
        return set;
    }();
    return names;
}

QCoro::Task<void> MpvMediaPlayer::setProperty(QString name, QString value)
{
    if (!m_handle)
        throw std::runtime_error("player is not available");
    // Every load sets the same stream options again; writing a value the
    // engine already holds costs a trip through its core before the load can
    // start, on every channel change.
    const bool settled = settledOptionNames().contains(name);
    if (settled) {
        const auto held = m_settled.constFind(name);
        if (held != m_settled.cend() && held->confirmed && held->value == value)
            co_return;
    }
    quint64 id = 0;
    auto w = newWaiter(&id);
    const QByteArray n = name.toUtf8(), v = value.toUtf8();
    const char *data = v.constData();
    const int rc = mpv().set_property_async(m_handle, id, n.constData(), MPV_FORMAT_STRING, &data);
    if (settled) {
        if (rc < 0)
            m_settled.remove(name);
        else
            m_settled.insert(name, SettledOption{value, id, false});
    }
    failIfNotIssued(w, id, rc);
    QPointer<MpvMediaPlayer> self(this);
    ReplyAwaiter awaiter{w};
    const int error = co_await awaiter;
    if (self && settled) {
        // Only the newest write of the option decides what the engine holds.
        const auto held = m_settled.find(name);
        if (held != m_settled.end() && held->issuedBy == id) {
            if (error < 0)
                m_settled.erase(held);
            else
                held->confirmed = true;
        }
    }
    throwOnReplyError(error, name);
}

QCoro::Task<void> MpvMediaPlayer::setPropertyList(QString name, QStringList values)
{
    if (!m_handle)
        throw std::runtime_error("player is not available");
    QList<QByteArray> bytes;
    for (const QString &value : values)
        bytes << value.toUtf8();
    std::vector<mpv_node> entries(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        entries[i].format = MPV_FORMAT_STRING;
        entries[i].u.string = const_cast<char *>(bytes[i].constData());
    }
    mpv_node_list list{int(entries.size()), entries.data(), nullptr};
    mpv_node top;
    top.format = MPV_FORMAT_NODE_ARRAY;
    top.u.list = &list;
    quint64 id = 0;
    auto w = newWaiter(&id);
    // libmpv copies the node before this returns.
    const int rc = mpv().set_property_async(m_handle, id, name.toUtf8().constData(), MPV_FORMAT_NODE, &top);
    failIfNotIssued(w, id, rc);
    ReplyAwaiter awaiter{w};
    const int error = co_await awaiter;
    throwOnReplyError(error, name);
}

QCoro::Task<void> MpvMediaPlayer::command(QStringList words)
{
    if (!m_handle)
        throw std::runtime_error("player is not available");
    QList<QByteArray> bytes;
    for (const QString &word : words)
        bytes << word.toUtf8();
    std::vector<const char *> args;
    for (const QByteArray &b : bytes)
        args.push_back(b.constData());
    args.push_back(nullptr);
    quint64 id = 0;
    auto w = newWaiter(&id);
    const int rc = mpv().command_async(m_handle, id, args.data());
    failIfNotIssued(w, id, rc);
    ReplyAwaiter awaiter{w};
    const int error = co_await awaiter;
    throwOnReplyError(error, words.value(0));
}

QCoro::Task<void> MpvMediaPlayer::play()
{
    m_requested = true;
    m_pauseOrStopFirst = false;
    if (m_atEnd) {
        // Unpausing a file held at its end plays nothing: it starts again
        // from the beginning, and plays once the seek has left the end.
        QStringList words;
        words << QString::fromLatin1("seek") << QString::fromLatin1("0") << QString::fromLatin1("absolute");
        co_await command(words);
    }
    if (m_fileLoaded && !m_atEnd)
        setPlaying(true);
    const QString name = QStringLiteral("pause"), value = QStringLiteral("no");
    co_await setProperty(name, value);
}

QCoro::Task<void> MpvMediaPlayer::pause()
{
    m_requested = false;
    m_pauseOrStopFirst = true;
    setPlaying(false);
    const QString name = QStringLiteral("pause"), value = QStringLiteral("yes");
    co_await setProperty(name, value);
}

QCoro::Task<void> MpvMediaPlayer::playOrPause()
{
    if (m_playing)
        co_await pause();
    else
        co_await play();
}

QCoro::Task<void> MpvMediaPlayer::stop()
{
    m_requested = false;
    m_pauseOrStopFirst = true;
    setPlaying(false);
    setSubtitleText({});
    QStringList words;
    words << QString::fromLatin1("stop");
    co_await command(words);
}

QCoro::Task<void> MpvMediaPlayer::seek(qint64 positionMs)
{
    QStringList words;
    words << QString::fromLatin1("seek") << QString::number(double(positionMs) / 1000.0, 'f', 3)
          << QString::fromLatin1("absolute");
    co_await command(words);
}

QCoro::Task<void> MpvMediaPlayer::setRate(double rate)
{
    const QString name = QStringLiteral("speed"), value = QString::number(rate, 'f', 4);
    co_await setProperty(name, value);
}

QCoro::Task<void> MpvMediaPlayer::setVolume(double volume)
{
    const QString name = QStringLiteral("volume"), value = QString::number(volume, 'f', 2);
    co_await setProperty(name, value);
}

QCoro::Task<void> MpvMediaPlayer::setAudioTrack(QString id)
{
    const QString name = QStringLiteral("aid");
    co_await setProperty(name, id);
}

QCoro::Task<void> MpvMediaPlayer::setSubtitleTrack(QString id)
{
    const QString name = QStringLiteral("sid");
    co_await setProperty(name, id);
}
