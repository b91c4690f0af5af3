/*
 * Drives the home screen: it condenses controller and settings into one comparable snapshot, keeps
 * the clock text, starts a channel as the preview and runs the flows behind the buttons. Work
 * begins once the controller is set and QML has completed the object, whichever comes last.
 * Opening the browse page pauses the preview, hands the player surface over, waits for the push to
 * finish, then takes the surface back and restores the preview. The screen or the controller may
 * go away during such a wait, so these coroutines hold both in QPointers and check them
 * afterwards.
 */
#include "screens/home/home_screen_state.h"

#include "app/app_controller.h"
#include "components/clock_chip_state.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/app_settings.h"
#include "core/clock.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "core/localisation_scope.h"
#include "core/startup_marks.h"
#include "playback/native_player_view.h"
#include "screens/dialogs/dialog_flows.h"
#include "services/device_identity.h"

#include <QGuiApplication>
#include <QQuickWindow>

namespace {

const QString kInitState = QStringLiteral("HomeScreen.initState");
const QString kOpenBrowse = QStringLiteral("HomeScreen.openBrowse");
const QString kPausePreview = QStringLiteral("HomeScreen.pausePreview");
const QString kRestore = QStringLiteral("HomeScreen.restoreLivePreview");
const QString kBuild = QStringLiteral("HomeScreen.build");

// The default for m_push. The URL and properties are taken by value so that they stay alive while
// the push is awaited.
QCoro::Task<bool> pushRoute(QObject *context, QUrl page, QVariantMap properties)
{
    QCoro::Task<bool> pushed = pushPage(context, page, std::move(properties));
    co_return co_await std::move(pushed);
}


QCoro::Task<void> pushPlaylists(QPointer<HomeScreenState> state, HomePagePusher push, AppController *controller)
{
    const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue(controller)}};
    QCoro::Task<bool> pushed = push(state.data(), HomeScreenState::playlistsPage, properties);
    co_await std::move(pushed);
}

// Options and item belong to this coroutine's frame, since start() returns without waiting for the
// playback.
QCoro::Task<void> playFirstChannel(AppController *controller, AppController::PlayOptions options, StreamItem item)
{
    QCoro::Task<void> play = controller->playItem(std::move(item), std::move(options));
    co_await std::move(play);
}

// The window the home screen draws into (the app has one).
QQuickWindow *appWindow()
{
    for (QWindow *w : QGuiApplication::topLevelWindows()) {
        if (auto *quick = qobject_cast<QQuickWindow *>(w))
            return quick;
    }
    return nullptr;
}

// Reports `mark` once the window has swapped its next frame.
void markAfterNextFrame(const char *mark)
{
    QQuickWindow *window = appWindow();
    // A mark already reported needs no further frame, and without a window there is no frame to
    // wait for.
    if (!window || startupMarkReported(mark))
        return;
    // The handler has to disconnect itself, but its connection exists only after connect()
    // returns; the shared holder bridges that gap. frameSwapped can be emitted on the render
    // thread, so the queued delivery moves the handler to the window's thread.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection, mark] {
            QObject::disconnect(*connection);
            reportStartupMark(mark);
        },
        Qt::QueuedConnection);
    // An idle scene may not draw again by itself; requesting an update makes sure a swap follows.
    window->update();
}

} // namespace

const QUrl HomeScreenState::browsePage{QStringLiteral("qrc:/Tarvelion/screens/browse/BrowseScreen.qml")};
const QUrl HomeScreenState::playlistsPage{QStringLiteral("qrc:/Tarvelion/screens/playlists/PlaylistsScreen.qml")};

// Accepts a short and a long spelling for three layouts; every other value, including an empty
// one, becomes "bento".
QString homeLayoutFor(const QString &setting)
{
    if (setting == QLatin1String("hero") || setting == QLatin1String("hero_spotlight"))
        return QStringLiteral("hero");
    if (setting == QLatin1String("strip") || setting == QLatin1String("cinematic_strip"))
        return QStringLiteral("strip");
    if (setting == QLatin1String("minimal") || setting == QLatin1String("floating_minimal"))
        return QStringLiteral("minimal");
    return QStringLiteral("bento");
}

// Day and month are padded to two digits: 5 March 2024 becomes "05/03/2024".
QString homeDateText(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// Decides whether onControllerChanged() tells the view anything. Items are compared by five fields
// only, so a view that starts to show another field needs it added here, or a change in that field
// alone would go unnoticed.
bool HomeScreenState::ViewState::operator==(const ViewState &o) const
{
    auto sameItem = [](const std::optional<StreamItem> &a, const std::optional<StreamItem> &b) {
        // Past this check both are present or both are empty, so testing `a` alone is enough
        // below.
        if (a.has_value() != b.has_value())
            return false;
        return !a || (a->id == b->id && a->name == b->name && a->rating == b->rating && a->poster == b->poster
                      && a->icon == b->icon);
    };
    return layout == o.layout && refreshing == o.refreshing && playlistName == o.playlistName
           && deviceMac == o.deviceMac && radioOnAir == o.radioOnAir && radioName == o.radioName
           && sameItem(firstMovie, o.firstMovie) && sameItem(firstSeries, o.firstSeries);
}

HomeScreenState::HomeScreenState(QObject *parent) : QObject(parent), m_push(pushRoute) {}

HomeScreenState::~HomeScreenState() = default;

void HomeScreenState::setController(AppController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controllerListener)
        disconnect(m_controllerListener);
    if (m_settingsListener)
        disconnect(m_settingsListener);
    m_controller = controller;
    if (controller) {
        m_controllerListener = connect(controller, &AppController::changed, this, &HomeScreenState::onControllerChanged);
        // The layout is a setting; the controller passes the settings' own
        // notifications on only once its first load has run.
        m_settingsListener = connect(controller->settings(), &AppSettings::changed, this,
                                     &HomeScreenState::onControllerChanged);
        // Snapshot and clock are filled before the signals below, so bindings that react to them
        // already read the new controller's values.
        m_view = readView();
        setClockFrom(controller->clock()->now());
    }
    emit controllerChanged();
    emit viewChanged();
    // Covers a controller that arrives after QML has completed the object; in the opposite order
    // componentComplete() makes the effective call.
    if (m_completed)
        start();
}

void HomeScreenState::componentComplete()
{
    m_completed = true;
    start();
}

HomeScreenState::ViewState HomeScreenState::readView() const
{
    ViewState v;
    AppController *c = m_controller;
    if (!c)
        return v;
    v.layout = homeLayoutFor(c->settings()->layout());
    v.refreshing = c->refreshing();
    v.playlistName = c->deviceStatus().playlistName;
    v.deviceMac = formatMacForDisplay(c->deviceStatus());
    const std::optional<StreamItem> &current = c->currentItem();
    const PlayerStatus status = c->status();
    // A radio station that is still connecting does not count as on air; its name stays empty
    // until it plays or buffers.
    v.radioOnAir = current && current->type == QLatin1String("radio")
                   && (status == PlayerStatus::playing || status == PlayerStatus::buffering);
    v.radioName = v.radioOnAir ? current->name : QString();
    if (!c->vodItems().isEmpty())
        v.firstMovie = c->vodItems().first();
    if (!c->seriesItems().isEmpty())
        v.firstSeries = c->seriesItems().first();
    return v;
}

// The controller signals far more than this screen shows, so a fresh snapshot is compared first
// and viewChanged is emitted only when it differs.
void HomeScreenState::onControllerChanged()
{
    ViewState next = readView();
    if (next == m_view)
        return;
    m_view = std::move(next);
    emit viewChanged();
}

void HomeScreenState::setPreviewShown(bool shown)
{
    if (m_previewShown == shown)
        return;
    m_previewShown = shown;
    emit previewShownChanged();
}

void HomeScreenState::setOpening(bool opening)
{
    if (m_opening == opening)
        return;
    m_opening = opening;
    emit openingChanged();
}

void HomeScreenState::setClockFrom(const QDateTime &now)
{
    const QString clock = ::clockText(now.time());
    const QString date = homeDateText(now.date());
    // A tick that leaves both texts unchanged emits nothing, which spares the bindings a pointless
    // update.
    if (clock == m_clockText && date == m_dateText)
        return;
    m_clockText = clock;
    m_dateText = date;
    emit clockChanged();
}

void HomeScreenState::tickClock()
{
    if (m_controller)
        setClockFrom(m_controller->clock()->now());
}

void HomeScreenState::start()
{
    // Runs its body once, and only with a controller. A call that comes too early leaves m_started
    // false, so the later one still works.
    if (m_started || !m_controller)
        return;
    m_started = true;
    AppController *c = m_controller;
    try {
        // The clock loop: a repeating timer of the controller's clock, which
        // ends with this state (the screen).
        m_clockTimer = c->clock()->createTimer();
        QPointer<HomeScreenState> self(this);
        m_clockTimer->start(
            clockRefreshMs,
            [self] {
                if (self)
                    self->tickClock();
            },
            true);

        c->setPlayerSurface(PlayerSurface::home);
        // An item already chosen in the controller takes precedence over the first live channel;
        // with neither, nothing is played.
        std::optional<StreamItem> item = c->currentItem();
        if (!item && !c->liveItems().isEmpty())
            item = c->liveItems().first();
        if (item) {
            AppController::PlayOptions options;
            options.zapList = c->liveItems();
            // The screen starts this channel by itself, so it should not count as one the user
            // picked.
            options.recordAsRecent = false;
            spawnGuarded(playFirstChannel(c, std::move(options), *item), kInitState);
        }
    } catch (...) {
        // A failure here is logged and goes no further, so the screen stays up and the startup
        // marks are still armed.
        logFatal(kInitState, std::current_exception());
    }
    armStartupMarks();
}

void HomeScreenState::armStartupMarks()
{
    if (!startupMarksEnabled())
        return;
    markAfterNextFrame(kStartupMarkHomeShown);
    if (startupMarkReported(kStartupMarkHomeVideo))
        return;
    // The first picture of the preview: the player's first frame while the
    // home tile is the place that draws it, once the window has shown it.
    QPointer<HomeScreenState> self(this);
    auto watch = std::make_shared<QMetaObject::Connection>();
    // The player may not have a video output yet, so this runs again on each controller change
    // until there is one to connect to. The test of *watch prevents a second connection while one
    // is in place.
    auto hook = [self, watch] {
        if (!self || !self->m_controller || *watch)
            return;
        MpvVideoOutput *output = self->m_controller->videoOutput();
        if (!output)
            return;
        *watch = QObject::connect(
            output, &MpvVideoOutput::frameReady, self.data(),
            [self, watch] {
                // A frame that arrives while the preview is hidden or the surface belongs
                // elsewhere is ignored; the connection stays and waits for one that the home tile
                // draws.
                if (!self || !self->m_controller || !self->m_previewShown
                    || self->m_controller->playerSurface() != PlayerSurface::home)
                    return;
                disconnect(*watch);
                markAfterNextFrame(kStartupMarkHomeVideo);
            },
            Qt::QueuedConnection);
    };
    connect(m_controller.data(), &AppController::changed, this, hook);
    // An output that already exists may bring no further change signal, so it is tried at once.
    hook();
}

// ---- user actions ----

// A flow started from a button: nobody awaits it, and whatever escapes it is
// reported with the tag of the screen.
void HomeScreenState::startFlow(std::function<QCoro::Task<void>()> flow)
{
    // `flow` is destroyed when this method returns, while its task may still be running. The
    // lambdas passed in are therefore plain functions that hand their captures to a coroutine as
    // arguments; a lambda that itself awaited would lose its captures.
    spawnGuarded(flow(), QStringLiteral("HomeScreen.menu"));
}

void HomeScreenState::activateSection(const QString &kind)
{
    spawnGuarded(openBrowse(kind), kOpenBrowse);
}

void HomeScreenState::refresh()
{
    showToast(this, ::tr(this, QStringLiteral("refresh_toast")));
    if (m_controller)
        m_controller->reload();
}

void HomeScreenState::changePlaylist()
{
    if (m_controller)
        startFlow([this, c = m_controller.data()] { return pushPlaylists(this, m_push, c); });
}

void HomeScreenState::chooseLanguage()
{
    if (m_controller)
        startFlow([this, c = m_controller.data()] { return showLanguagePicker(this, c); });
}

void HomeScreenState::timeShift()
{
    showToast(this, ::tr(this, QStringLiteral("timeshift_toast")));
}

void HomeScreenState::openSettings()
{
    if (m_controller)
        startFlow([this, c = m_controller.data()] { return showSettingsDialog(this, c); });
}

void HomeScreenState::openAccount()
{
    if (m_controller)
        startFlow([this, c = m_controller.data()] { return showAccountDialog(this, c); });
}

void HomeScreenState::openLogs()
{
    // The log needs no controller, so this flow starts without the check the other dialogs have.
    startFlow([this] { return showDiagnosticsDialog(this); });
}

void HomeScreenState::requestExit()
{
    if (m_controller)
        startFlow([this, c = m_controller.data()] { return confirmExit(this, c); });
}

QString HomeScreenState::languageLabel(const QString &languageId) const
{
    return languageNamedLabel(languageId);
}

void HomeScreenState::reportBuildFailure(const QString &error) const
{
    logFatal(kBuild, error);
}

// ---- the flows ----

QCoro::Task<void> HomeScreenState::openBrowse(QString kind)
{
    // The flag stays set until the push has finished, so a second press in the meantime is dropped
    // instead of stacking another page.
    if (m_opening || !m_controller)
        co_return;
    setOpening(true);
    QPointer<HomeScreenState> self(this);
    QPointer<AppController> controller = m_controller;

    // Keeps the failure beyond the try block, so that a failed opening takes the same way back as
    // a finished page: flag cleared, surface returned, preview restored.
    std::exception_ptr failure;
    try {
        QCoro::Task<void> paused = pausePreview();
        co_await std::move(paused);
        // Either object may have gone during the wait. With only the controller gone the flag must
        // still be cleared, or the sections would stay blocked; with the screen gone no member may
        // be touched.
        if (!self || !controller) {
            if (self)
                self->setOpening(false);
            co_return;
        }
        // Comes after pausePreview() has released the home surface and let it settle, and before
        // the push, so the page opens with the surface already its own.
        QCoro::Task<void> handOver = controller->switchPlayerSurface(PlayerSurface::browse);
        co_await std::move(handOver);
        if (!self || !controller) {
            if (self)
                self->setOpening(false);
            co_return;
        }
        const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue(controller.data())},
                                     {QStringLiteral("sectionKind"), kind}};
        QCoro::Task<bool> pushed = m_push(this, browsePage, properties);
        co_await std::move(pushed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        logFatal(kOpenBrowse, failure);

    if (!self)
        co_return;
    // Cleared before the way back, so another section can be opened while the preview is still
    // being restored.
    setOpening(false);
    if (!controller)
        co_return;
    try {
        QCoro::Task<void> handBack = controller->switchPlayerSurface(PlayerSurface::home);
        co_await std::move(handBack);
    } catch (...) {
        // A failed hand-back is only logged; the preview is still shown and restored below.
        logFatal(kOpenBrowse, std::current_exception());
    }
    if (!self)
        co_return;
    setPreviewShown(true);
    QCoro::Task<void> restored = restoreLivePreview();
    co_await std::move(restored);
}

QCoro::Task<void> HomeScreenState::pausePreview()
{
    QPointer<HomeScreenState> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    // The tile is hidden before the pause, so its picture is already gone from the screen when the
    // surface is released.
    setPreviewShown(false);
    try {
        QCoro::Task<void> paused = controller->pausePlayback();
        co_await std::move(paused);
    } catch (...) {
        // A failed pause does not end the hand-over: the surface still has to be released for the
        // next page.
        logFatal(kPausePreview, std::current_exception());
    }
    if (!self || !controller)
        co_return;
    controller->setPlayerSurface(PlayerSurface::none);
    // A frame without the picture, one more, then 80 ms: the video item has
    // let go of the picture before another place claims it.
    QCoro::Task<void> settled = controller->awaitSurfaceSettle();
    co_await std::move(settled);
}

QCoro::Task<void> HomeScreenState::restoreLivePreview()
{
    QPointer<HomeScreenState> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    try {
        const PlayerStatus status = controller->status();
        // The status stays "playing" while the engine is paused (the preview
        // was paused on the way out): only the engine tells whether a
        // picture still moves.
        EngineAdapter *engine = controller->engine();
        // Without an engine nothing can be running, so a missing one counts as stopped.
        const bool engineRuns = engine && engine->isPlaying();
        const std::optional<StreamItem> &current = controller->currentItem();
        const bool radio = current && current->type == QLatin1String("radio");
        // A station that is still sounding is left alone, buffering included, so returning home
        // does not replace it with a live channel.
        if (radio && (status == PlayerStatus::playing || status == PlayerStatus::buffering) && engineRuns)
            co_return;
        // A connecting player is left alone as well, since its start is already under way. A
        // paused preview, with status playing but engineRuns false, passes both checks and goes on
        // to be restarted.
        if ((status == PlayerStatus::playing && engineRuns) || status == PlayerStatus::connecting)
            co_return;
        if (controller->liveItems().isEmpty() || !self)
            co_return;
        if (engine && !engineRuns && (status == PlayerStatus::playing || status == PlayerStatus::buffering)) {
            // A paused stream still counts as the one playing, so opening the
            // same channel again would be skipped: stop it first.
            QCoro::Task<void> stopped = controller->stopPlayback();
            co_await std::move(stopped);
            // Stopping is another wait, and the lines below read the live list from the
            // controller, so both objects are checked again.
            if (!self || !controller)
                co_return;
        }
        AppController::PlayOptions options;
        options.zapList = controller->liveItems();
        options.recordAsRecent = false;
        QCoro::Task<void> played = controller->playItem(controller->liveItems().first(), std::move(options));
        co_await std::move(played);
    } catch (...) {
        // Ends the failure here: openBrowse() awaits this as its last step and has no handler
        // around it.
        logFatal(kRestore, std::current_exception());
    }
}
