/*
 * Presents the controller's current radio item and playback status as properties, and forwards
 * play, stop, favourite, volume and zapping requests as guarded coroutines. Playback values are
 * not cached: the getters ask the controller and its engine each time, and changed() tells views
 * to read again. The one resource held here is a keep-awake hold on the display. Enabling and
 * releasing it are asynchronous, so open() and close() work with those tasks through a small
 * shared flag object.
 */
#include "screens/radio/radio_screen_state.h"

#include "components/dialog_host.h"
#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "playback/keep_awake_system.h"
#include "screens/browse/browse_rows.h"

#include <QStringList>

#include <cmath>

namespace {

QCoro::Task<void> togglePause(QPointer<AppController> controller)
{
    if (!controller)
        co_return;
    auto toggled = controller->togglePause();
    co_await std::move(toggled);
}

QCoro::Task<void> playStation(QPointer<AppController> controller, StreamItem station)
{
    if (!controller)
        co_return;
    AppController::PlayOptions options;
    // Hands the controller's present zapping list back to it, so that restarting a station keeps
    // the list that up and down step along.
    options.zapList = controller->zapList();
    auto played = controller->playItem(std::move(station), std::move(options));
    co_await std::move(played);
}

} // namespace

// The screen's own hold on the display, taken directly from the facility (so
// the playback side's hold flag is not touched). A release asked for while
// the enable still waits for its answer runs after it: otherwise the hold
// taken late would outlive the screen.
struct RadioKeepAwakeHold {
    // True from the request to enable until its answer or failure; close() reads it to decide who
    // does the release.
    bool enabling = false;
    bool releaseAsked = false;
};

namespace {
QCoro::Task<void> enableScreenHold(std::shared_ptr<RadioKeepAwakeHold> hold);
QCoro::Task<void> releaseScreenHold(std::shared_ptr<RadioKeepAwakeHold> hold);
} // namespace

RadioScreenState::RadioScreenState(QObject *parent) : QObject(parent) {}

// The release may finish after this object is gone; its task works on the shared hold and the
// facility, not on `this`.
RadioScreenState::~RadioScreenState()
{
    for (const QMetaObject::Connection &c : std::as_const(m_listeners))
        disconnect(c);
    close();
}

void RadioScreenState::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    // The list holds the engine's connection as well as the controller's, so both go together and
    // a former engine can no longer trigger changed().
    for (const QMetaObject::Connection &c : std::as_const(m_listeners))
        disconnect(c);
    m_listeners.clear();
    m_controller = controller;
    if (controller) {
        m_listeners << connect(controller, &AppController::changed, this, &RadioScreenState::changed);
        // Needs m_controller to be set already, as it looks up the engine through it.
        watchEngine();
    }
    emit changed();
}

void RadioScreenState::watchEngine()
{
    // A pause changes no status and so brings no notification of the
    // controller; the engine's own playing flag does.
    if (EngineAdapter *engine = m_controller ? m_controller->engine() : nullptr) {
        m_listeners << connect(engine, &EngineAdapter::event, this, [this](const EngineEvent &event) {
            if (event.kind == EngineEvent::Kind::playing)
                emit changed();
        });
    }
}

// An item of another type counts as no station, so name, artwork and details fall back to their
// empty forms while it is current.
std::optional<StreamItem> RadioScreenState::station() const
{
    if (!m_controller)
        return std::nullopt;
    const std::optional<StreamItem> &current = m_controller->currentItem();
    if (current && current->type == QLatin1String("radio"))
        return current;
    return std::nullopt;
}

QString RadioScreenState::stationName() const
{
    const std::optional<StreamItem> s = station();
    return s ? s->name : QStringLiteral("\u2014");
}

QString RadioScreenState::artUrl() const
{
    const std::optional<StreamItem> s = station();
    return s ? s->artworkUrl() : QString();
}

// Country "France" and genre "Jazz" with an empty stream label give "France  ·  Jazz"; skipping
// empty parts avoids stray separators.
QString RadioScreenState::detailLine() const
{
    const std::optional<StreamItem> s = station();
    if (!s)
        return QString();
    QStringList parts;
    for (const QString &part : {s->country, s->genre, radioStreamInfoLabel(*s)}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral("  \u00B7  "));
}

bool RadioScreenState::paused() const
{
    if (!m_controller || !hasStation() || m_controller->status() != PlayerStatus::playing)
        return false;
    const EngineAdapter *engine = m_controller->engine();
    return engine && !engine->isPlaying();
}

// Never true together with paused(). Buffering always counts as playing here, because paused()
// requires the status to be exactly playing.
bool RadioScreenState::playing() const
{
    if (!m_controller || !hasStation())
        return false;
    const PlayerStatus status = m_controller->status();
    return (status == PlayerStatus::playing || status == PlayerStatus::buffering) && !paused();
}

bool RadioScreenState::busy() const
{
    return m_controller && m_controller->playerBusy();
}

// The order decides: an error wins over everything, even when the current item is no radio
// station, and busy() is asked only once playing() is false.
QString RadioScreenState::statusKey() const
{
    if (m_controller && m_controller->status() == PlayerStatus::error)
        return QStringLiteral("stream_unavailable");
    if (playing())
        return QStringLiteral("radio_live");
    // Opening, reconnecting or waiting for data is not a pause.
    return busy() ? QStringLiteral("radio_buffering") : QStringLiteral("radio_paused");
}

QString RadioScreenState::engineInfo() const
{
    return m_controller ? m_controller->engineInfoLabel() : QString();
}

int RadioScreenState::volumePercent() const
{
    return m_controller ? int(std::lround(m_controller->volume())) : 0;
}

bool RadioScreenState::favourite() const
{
    const std::optional<StreamItem> s = station();
    // station() is empty without a controller, so testing `s` first also guards the m_controller
    // access; toggleFavourite() relies on the same.
    return s && m_controller->settings() && m_controller->settings()->isRadioFavourite(s->id);
}

void RadioScreenState::playPause()
{
    if (!m_controller)
        return;
    // busy() does not look at the station, so a stream still opening is toggled, not started a
    // second time. Otherwise the current station is played anew, and without one nothing happens.
    if (playing() || busy() || paused()) {
        spawnGuarded(togglePause(m_controller), QStringLiteral("RadioScreen.playPause"));
        return;
    }
    if (const std::optional<StreamItem> s = station())
        spawnGuarded(playStation(m_controller, *s), QStringLiteral("RadioScreen.playPause"));
}

void RadioScreenState::toggleFavourite()
{
    const std::optional<StreamItem> s = station();
    if (s && m_controller->settings())
        spawnGuarded(m_controller->settings()->toggleRadioFavourite(s->id), QStringLiteral("RadioScreen.favourite"));
}

void RadioScreenState::stop()
{
    if (m_controller)
        spawnGuarded(m_controller->stopPlayback(), QStringLiteral("RadioScreen.stop"));
}

void RadioScreenState::showLogs()
{
    ::showLogsDialog(this);
}

// Arrow keys count as used even when there is no controller, so the caller does not handle them in
// another way.
bool RadioScreenState::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_controller)
            spawnGuarded(m_controller->changeVolume(key == Qt::Key_Left ? -5 : 5), QStringLiteral("RadioScreen.volume"));
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_controller)
            spawnGuarded(m_controller->zap(key == Qt::Key_Up ? -1 : 1), QStringLiteral("RadioScreen.zap"));
        return true;
    case Qt::Key_F12:
        showLogs();
        return true;
    default:
        return false;
    }
}

namespace {

QCoro::Task<void> enableScreenHold(std::shared_ptr<RadioKeepAwakeHold> hold)
{
    // A QCoro task runs at once up to its first wait, so the flag is already set when open()
    // returns and an immediate close() sees it.
    hold->enabling = true;
    try {
        auto enabled = keepAwakeFacility().enable();
        co_await std::move(enabled);
    } catch (...) {
        // Keeping the display on is a comfort, never a reason to fail.
    }
    hold->enabling = false;
    // If close() came during the wait, it only left this mark and the release happens here, after
    // the enable. That also applies when enabling failed.
    if (hold->releaseAsked) {
        auto released = releaseScreenHold(hold);
        co_await std::move(released);
    }
}

QCoro::Task<void> releaseScreenHold(std::shared_ptr<RadioKeepAwakeHold> hold)
{
    Q_UNUSED(hold);
    try {
        auto released = keepAwakeFacility().release();
        co_await std::move(released);
    } catch (...) {
    }
}

} // namespace

void RadioScreenState::open()
{
    // A non-null m_keepAwake means the screen is open, so a second open() takes no second hold.
    if (m_keepAwake)
        return;
    m_keepAwake = std::make_shared<RadioKeepAwakeHold>();
    spawnGuarded(enableScreenHold(m_keepAwake), QStringLiteral("RadioScreen.keepAwake"));
}

void RadioScreenState::close()
{
    if (!m_keepAwake)
        return;
    // Emptying the member makes a repeated close(), such as the destructor's, do nothing, and
    // gives a later open() a fresh hold with its own flags.
    const std::shared_ptr<RadioKeepAwakeHold> hold = std::exchange(m_keepAwake, nullptr);
    if (hold->enabling)
        hold->releaseAsked = true;
    else
        spawnGuarded(releaseScreenHold(hold), QStringLiteral("RadioScreen.keepAwake"));
}
