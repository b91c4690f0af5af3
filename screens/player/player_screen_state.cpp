/*
 * Turns keys, taps and button calls into AppController calls and derives the texts, times and
 * progress the view binds to. State comes back through the controller's changed signal, which
 * notify() passes on to the view. A controller has to be set before mount(), because mount()
 * returns without one and the timers are made from the controller's clock. The overlay, the
 * channel panel and a pending seek share one hide timer, so the code that opens a panel or starts
 * a seek stops it, and the code that ends either arms it again. Timer callbacks and coroutines
 * hold a copy of the shared m_alive flag and test it before they touch the screen.
 */
#include "screens/player/player_screen_state.h"

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/localisation_scope.h"
#include "playback/desktop_window.h"
#include "screens/epg/epg_guide.h"
#include "screens/player/player_texts.h"
#include "screens/player/track_dialog.h"
#include "services/epg_service.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStyleHints>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace {

// A wrap-around index that also holds for an empty list (0) and for a start
// outside the list: the panel's rows wrap at both ends.
int wrapIndex(qint64 value, int count)
{
    if (count <= 0)
        return 0;
    // The remainder keeps the sign of the dividend in C++, so a step back from the first row needs
    // the correction: with 5 rows, -1 % 5 is -1 and becomes 4, while 5 % 5 is 0.
    const qint64 m = value % count;
    return int(m < 0 ? m + count : m);
}

bool isOkKey(int key)
{
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isBackKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Back;
}

QString aspectLabelKey(AspectMode mode)
{
    switch (mode) {
    case AspectMode::fit: return QStringLiteral("aspect_fit");
    case AspectMode::fill: return QStringLiteral("aspect_stretch");
    case AspectMode::widescreen: return QStringLiteral("aspect_169");
    case AspectMode::fourThree: return QStringLiteral("aspect_43");
    }
    // Reached for a value that no case names. The switch has no default, so a compiler can warn
    // when an enumerator is left out.
    return QStringLiteral("aspect_fit");
}

} // namespace

// ---- panel model ----

QVariant PlayerPanelModel::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row, so just the upper bound is tested. That matters for an
    // index kept from before a reset to a shorter list.
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const StreamItem &e = m_entries.at(index.row());
    switch (role) {
    case nameRole: return e.name;
    case categoryIdRole: return e.categoryId;
    case iconRole: return e.icon;
    case numberRole: return channelNumberText(e, index.row());
    case entryIdRole: return e.id;
    default: return {};
    }
}

QHash<int, QByteArray> PlayerPanelModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one here breaks the delegates that use it.
    return {{nameRole, "name"}, {categoryIdRole, "categoryId"}, {iconRole, "icon"},
            {numberRole, "number"}, {entryIdRole, "entryId"}};
}

void PlayerPanelModel::setEntries(QList<StreamItem> entries)
{
    // The swap has to sit between the two reset calls: attached views drop their rows and read the
    // new list afterwards. Indexes taken before the call are no longer valid.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// ---- state ----

PlayerScreenState::PlayerScreenState(QObject *parent) : QObject(parent), m_panelModel(new PlayerPanelModel(this)) {}

// Unmounting comes first, while the object is still whole. The flag is then cleared for the
// callbacks and coroutines that hold a copy of it and may run after the object is gone.
PlayerScreenState::~PlayerScreenState()
{
    unmount();
    *m_alive = false;
}

void PlayerScreenState::setController(AppController *controller)
{
    if (m_controller == controller)
        return;
    // The old connection is cut before m_controllerListener is overwritten; otherwise the previous
    // controller would go on triggering notify() with no handle left to disconnect it.
    QObject::disconnect(m_controllerListener);
    m_controller = controller;
    if (controller) {
        m_controllerListener = connect(controller, &AppController::changed, this, &PlayerScreenState::notify);
        m_hideTimer = controller->clock()->createTimer();
        m_commitTimer = controller->clock()->createTimer();
        m_refreshTimer = controller->clock()->createTimer();
        m_tapTimer = controller->clock()->createTimer();
    }
    notify();
}

void PlayerScreenState::setEmbedded(bool embedded)
{
    if (m_embedded == embedded)
        return;
    m_embedded = embedded;
    emit changed();
}

// mount() is where the action is looked at, so it has to be set before the screen is mounted to be
// run.
void PlayerScreenState::setStartAction(PageAction *action)
{
    m_startAction = action;
    emit changed();
}

// When set, close() runs this action instead of stopping playback and popping the page itself. An
// embedded player also runs it on Back when no panel is open.
void PlayerScreenState::setCloseAction(PageAction *action)
{
    m_closeAction = action;
    emit changed();
}

// Position has a signal of its own so that the refresh timer can announce it alone, without making
// the view read everything else again.
void PlayerScreenState::notify()
{
    emit changed();
    emit positionChanged();
}

bool PlayerScreenState::hideTimerActive() const
{
    return m_hideTimer && m_hideTimer->isActive();
}

bool PlayerScreenState::commitTimerActive() const
{
    return m_commitTimer && m_commitTimer->isActive();
}

// ---- reads ----

int PlayerScreenState::doubleTapMs() const
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

bool PlayerScreenState::busy() const
{
    return m_controller && m_controller->playerBusy();
}

bool PlayerScreenState::isLiveOrRadio() const
{
    const QString type = itemType();
    return type == QLatin1String("live") || type == QLatin1String("radio");
}

// True also implies that m_controller is set; stepSeek(), dragStart() and dragUpdate() rely on
// this and use the pointer without a further test.
bool PlayerScreenState::canSeek() const
{
    return m_controller && !isLiveOrRadio() && m_controller->canSeekVod();
}

bool PlayerScreenState::playing() const
{
    return m_controller && m_controller->isPlaying();
}

// Covers a missing controller as well as a missing item, so the readers that test it may
// dereference currentItem() straight away.
bool PlayerScreenState::hasItem() const
{
    return m_controller && m_controller->currentItem().has_value();
}

QString PlayerScreenState::itemType() const
{
    return hasItem() ? m_controller->currentItem()->type : QString();
}

QString PlayerScreenState::itemIcon() const
{
    return hasItem() ? m_controller->currentItem()->icon : QString();
}

QString PlayerScreenState::currentItemId() const
{
    return hasItem() ? m_controller->currentItem()->id : QString();
}

QString PlayerScreenState::title() const
{
    if (!hasItem())
        return ::tr(this, QStringLiteral("channel"));
    return m_controller->currentItem()->name;
}

QString PlayerScreenState::subLine() const
{
    if (!m_controller)
        return {};
    // A live or radio type can come only from an existing item, so the optional holds a value
    // here. The film line further down may be given an empty one.
    if (isLiveOrRadio())
        return QStringLiteral("N° ") + channelNumberText(m_controller->currentItem(), m_controller->zapIndex());
    return vodInfoLine(m_controller->currentItem());
}

QString PlayerScreenState::engineLabel() const
{
    return m_controller ? m_controller->engineInfoLabel() : QString();
}

// Looks in what is already at hand and starts no load; epgGuideFlow() does that when the result is
// empty. Items that are not live have no listing.
std::optional<EpgListing> PlayerScreenState::listingFor(const StreamItem &item) const
{
    if (!m_controller || item.type != QLatin1String("live"))
        return std::nullopt;
    const std::optional<EpgListing> &current = m_controller->currentEpg();
    // The controller's listing may belong to another channel than the one asked for, so it counts
    // only when the ids match. Otherwise the EPG service's cache is asked.
    if (current && current->channelId == item.id)
        return current;
    if (EpgService *epg = m_controller->epg())
        return epg->getCached(item.id);
    return std::nullopt;
}

namespace {
struct NowNext {
    std::optional<EpgProgramme> now;
    std::optional<EpgProgramme> next;
};
// Both programmes are taken for the same instant, and the next one is looked up relative to the
// current one. Without a listing both stay empty, which callers show as their fallback text.
NowNext nowNextOf(const std::optional<EpgListing> &listing, const QDateTime &at)
{
    NowNext out;
    if (!listing)
        return out;
    out.now = listing->current(at);
    out.next = listing->nextAfter(out.now, at);
    return out;
}
} // namespace

QString PlayerScreenState::programmeTitle() const
{
    if (!hasItem())
        return ::tr(this, QStringLiteral("no_program_info"));
    const NowNext nn = nowNextOf(listingFor(*m_controller->currentItem()), m_controller->clock()->now());
    if (!nn.now || nn.now->title.isEmpty())
        return ::tr(this, QStringLiteral("no_program_info"));
    return nn.now->title;
}

double PlayerScreenState::programmeProgress() const
{
    if (!hasItem())
        return 0;
    // The time is read once, so the programme is chosen and its progress measured at the same
    // moment, even when one programme is just giving way to the next.
    const QDateTime at = m_controller->clock()->now();
    const NowNext nn = nowNextOf(listingFor(*m_controller->currentItem()), at);
    return nn.now ? nn.now->progressAt(at) : 0.0;
}

QString PlayerScreenState::programmeTimeRange() const
{
    if (hasItem()) {
        const NowNext nn = nowNextOf(listingFor(*m_controller->currentItem()), m_controller->clock()->now());
        if (nn.now)
            return nn.now->timeRange();
    }
    return ::tr(this, QStringLiteral("streaming"));
}

QString PlayerScreenState::nextLine() const
{
    if (hasItem()) {
        const NowNext nn = nowNextOf(listingFor(*m_controller->currentItem()), m_controller->clock()->now());
        if (nn.next) {
            return ::tr(this, QStringLiteral("next")) + QStringLiteral("  ") + formatClock(nn.next->start) +
                   QStringLiteral("  ") + nn.next->title;
        }
    }
    return QStringLiteral("—");
}

QString PlayerScreenState::volumeText() const
{
    // Rounds to a whole percent, so 49.6 reads as 50%. Without a controller the text is 0%.
    return QString::number(std::lround(m_controller ? m_controller->volume() : 0.0)) + QLatin1Char('%');
}

QString PlayerScreenState::speedText() const
{
    return formatSpeed(m_controller ? m_controller->playbackRate() : 1.0);
}

QString PlayerScreenState::aspectKey() const
{
    return aspectLabelKey(m_controller ? m_controller->aspectMode() : AspectMode::fit);
}

QString PlayerScreenState::panelNowNextText() const
{
    if (!hasItem())
        return {};
    const StreamItem item = *m_controller->currentItem();
    // Other types have no listing to look in, so they show the controller's own title for what is
    // playing. Live channels get one line for now and, if the next programme has a title, a second
    // one.
    if (item.type != QLatin1String("live")) {
        const QString now = m_controller->nowTitle();
        return now.isEmpty() ? ::tr(this, QStringLiteral("no_program_info")) : now;
    }
    const NowNext nn = nowNextOf(listingFor(item), m_controller->clock()->now());
    QString text = nn.now && !nn.now->title.isEmpty()
                       ? nn.now->timeRange() + QStringLiteral("  ") + nn.now->title
                       : ::tr(this, QStringLiteral("no_program_info"));
    if (nn.next && !nn.next->title.isEmpty()) {
        text += QLatin1Char('\n') + ::tr(this, QStringLiteral("next")) + QStringLiteral("  ") +
                formatClock(nn.next->start) + QStringLiteral("  ") + nn.next->title;
    }
    return text;
}

// openPanel(), movePanelHighlight() and playPanelEntry() each call this afresh, so an index means
// the same row to all three while the controller's lists stay the same. The live items stand in
// when there is no zap list.
QList<StreamItem> PlayerScreenState::panelEntries() const
{
    if (!m_controller)
        return {};
    const ZapList &zap = m_controller->zapList();
    if (!zap.isEmpty())
        return zap.first(panelLimit);
    const StreamItemList &live = m_controller->liveItems();
    QList<StreamItem> out;
    const qsizetype n = std::min<qsizetype>(live.size(), panelLimit);
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out << live.at(i);
    return out;
}

// During a seek the target wins over the player's position, so the bar and the time text follow
// the keys or the drag before the player has moved.
qint64 PlayerScreenState::displayedPositionMs() const
{
    if (m_seek.active)
        return m_seek.target;
    return m_controller ? m_controller->playbackPosition() : 0;
}

double PlayerScreenState::seekFraction() const
{
    const qint64 duration = m_controller ? m_controller->mediaDuration() : 0;
    // An unknown or zero duration would otherwise be divided by. Beyond that, 30000 of 120000 ms
    // gives 0.25, and a position past the end is held at 1.
    if (duration < 1)
        return 0;
    return std::clamp(double(displayedPositionMs()) / double(duration), 0.0, 1.0);
}

QString PlayerScreenState::positionText() const
{
    // Whether hours are shown is decided from the duration, here as in durationText() and
    // previewText(), so the position and the length are written in the same form.
    const qint64 duration = m_controller ? m_controller->mediaDuration() : 0;
    return formatPlaybackTime(displayedPositionMs(), forceHoursFor(duration));
}

QString PlayerScreenState::durationText() const
{
    const qint64 duration = m_controller ? m_controller->mediaDuration() : 0;
    return formatPlaybackTime(duration, forceHoursFor(duration));
}

QString PlayerScreenState::previewText() const
{
    const qint64 duration = m_controller ? m_controller->mediaDuration() : 0;
    const bool hours = forceHoursFor(duration);
    return formatPlaybackTime(m_seek.target, hours) + QStringLiteral(" / ") + formatPlaybackTime(duration, hours);
}

// ---- lifecycle ----

void PlayerScreenState::mount(QQuickItem *view)
{
    // A second call does nothing until unmount() has run. The controller test also vouches for the
    // refresh timer used below, which setController() creates.
    if (m_mounted || !m_controller)
        return;
    // Set before showOverlay(), which withholds its focus request from a screen that is not
    // mounted.
    m_mounted = true;
    // A failure in here is logged and the mount goes on, so the refresh timer and the start action
    // still get their turn.
    try {
        if (!m_embedded)
            m_controller->setPlayerSurface(PlayerSurface::player);
        m_panelIndex = m_controller->zapIndex();
        showOverlay();
        m_controller->surface()->acquireKeepAwake();
    } catch (...) {
        logFatal(QStringLiteral("PlayerScreen.initState"), std::current_exception());
    }
    // VOD times move on between the controller's notifications.
    std::shared_ptr<bool> alive = m_alive;
    m_refreshTimer->start(
        positionRefreshMs,
        [this, alive] {
            if (*alive && m_mounted && !isLiveOrRadio() && playing())
                emit positionChanged();
        },
        true);

    if (!m_startAction || !view)
        return;
    // The start action runs once, after the first frame has been drawn.
    QPointer<QQuickItem> guard(view);
    auto runAfterFrame = [this, alive, guard](QQuickWindow *window) {
        if (!window)
            return;
        // The lambda has to disconnect the very connection that calls it, and that handle exists
        // only once connect() has returned. A shared heap object lets both sides reach it.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this, alive, once] {
                // frameSwapped may come from the render thread, so the call is queued to this
                // object's thread. Another frame can have queued a second call by now; m_started
                // in startPlayback() stops that one.
                QObject::disconnect(*once);
                if (*alive)
                    spawnGuarded(startPlayback(), QStringLiteral("PlayerScreen.startPlayback"));
            },
            Qt::QueuedConnection);
        // A scene in which nothing changes draws no new frame, so one is asked for; otherwise the
        // start action could wait indefinitely.
        window->update();
    };
    if (view->window()) {
        runAfterFrame(view->window());
    } else {
        // The view is not in a window yet. The connection stays until windowChanged brings a real
        // window, and a null one is passed over.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(view, &QQuickItem::windowChanged, this, [runAfterFrame, once](QQuickWindow *window) {
            if (!window)
                return;
            QObject::disconnect(*once);
            runAfterFrame(window);
        });
    }
}

QCoro::Task<void> PlayerScreenState::startPlayback()
{
    // The screen may have been unmounted or left between the frame and this call. m_started is set
    // before the wait, so a second call arriving meanwhile ends here.
    if (!m_mounted || m_left || m_started || !m_startAction)
        co_return;
    m_started = true;
    QPointer<PageAction> action = m_startAction;
    if (!action)
        co_return;
    try {
        QCoro::Task<void> run = action->start();
        co_await std::move(run);
    } catch (...) {
        logFatal(QStringLiteral("PlayerScreen.startPlayback"), std::current_exception());
    }
}

void PlayerScreenState::unmount()
{
    // Makes the call harmless when repeated, as when the destructor follows an explicit unmount,
    // and keeps one releaseKeepAwake() to each acquire in mount().
    if (!m_mounted)
        return;
    if (m_hideTimer)
        m_hideTimer->stop();
    if (m_commitTimer)
        m_commitTimer->stop();
    if (m_refreshTimer)
        m_refreshTimer->stop();
    if (m_tapTimer)
        m_tapTimer->stop();
    leave();
    m_mounted = false;
    if (m_controller)
        m_controller->surface()->releaseKeepAwake();
}

void PlayerScreenState::leave()
{
    // m_left lets the stop start just once, although backRequest() and close() call this before
    // the page goes and unmount() calls it again. An embedded player leaves playback running.
    if (m_embedded || m_left || !m_controller)
        return;
    m_left = true;
    // Nothing of the screen is needed once the stop has started: the page
    // may be gone before it ends.
    spawnGuarded(m_controller->stopPlayback(), QStringLiteral("PlayerScreen.leave"));
}

// ---- overlay ----

void PlayerScreenState::showOverlay(int focusTarget)
{
    // Each call also starts the hide countdown over. A negative focusTarget leaves the focus where
    // it is.
    m_overlayVisible = true;
    emit changed();
    armHideTimer();
    if (focusTarget >= 0 && m_mounted)
        emit focusRequested(focusTarget);
}

void PlayerScreenState::armHideTimer()
{
    if (!m_hideTimer)
        return;
    m_hideTimer->stop();
    // The running countdown is stopped before this test, so calling this during a seek cancels the
    // hide. commitSeek() arms it again once the seek has ended.
    if (m_seek.active)
        return;
    std::shared_ptr<bool> alive = m_alive;
    m_hideTimer->start(hideDelayMs, [this, alive] {
        if (*alive)
            onHideTimer();
    });
}

void PlayerScreenState::onHideTimer()
{
    // A panel or a seek may have begun since the timer was armed. The overlay then stays, and
    // closePanel() or commitSeek() starts a new countdown.
    if (!m_mounted || m_panelOpen || m_seek.active)
        return;
    m_overlayVisible = false;
    emit changed();
    emit focusRequested(targetRoot);
}

// ---- leaving ----

bool PlayerScreenState::backRequest()
{
    // True means that a page was popped. Closing the panel or running the close action gives
    // false, and handleKey() ignores the result. An open panel takes the request first, so leaving
    // the page then needs a second Back.
    if (!m_embedded && !m_panelOpen) {
        PageNavigator *navigator = PageNavigator::of(this);
        if (navigator && navigator->canPop()) {
            // Stop first: popping may take this state with the page.
            leave();
            navigator->pop();
            return true;
        }
    }
    if (m_panelOpen)
        closePanel();
    else if (m_embedded && m_closeAction)
        m_closeAction->run();
    return false;
}

void PlayerScreenState::close()
{
    if (!m_mounted)
        return;
    // The close action replaces the whole default path: neither leave() nor the pop runs here when
    // one is set.
    if (m_closeAction) {
        m_closeAction->run();
        return;
    }
    leave();
    if (PageNavigator *navigator = PageNavigator::of(this); navigator && navigator->canPop())
        navigator->pop();
}

void PlayerScreenState::videoTap()
{
    if (m_panelOpen) {
        closePanel();
    } else if (!m_overlayVisible) {
        showOverlay();
    } else {
        // Hides at once, so the countdown is stopped; left running, it would send the same signals
        // and pull the focus to the root a second time.
        if (m_hideTimer)
            m_hideTimer->stop();
        m_overlayVisible = false;
        emit changed();
        emit focusRequested(targetRoot);
    }
}

void PlayerScreenState::videoClicked()
{
    if (!m_tapTimer)
        return;
    // A single tap is held back for the double-click interval, so that videoDoubleClicked() can
    // cancel it. Without the wait a double click would toggle the overlay as well as fullscreen.
    std::shared_ptr<bool> alive = m_alive;
    m_tapTimer->start(doubleTapMs(), [this, alive] {
        if (*alive && m_mounted)
            videoTap();
    });
}

void PlayerScreenState::videoDoubleClicked()
{
    if (m_tapTimer)
        m_tapTimer->stop();
    toggleFullscreen();
}

void PlayerScreenState::toggleFullscreen()
{
    spawnGuarded(DesktopWindow::requestToggleFullscreen(), QStringLiteral("PlayerScreen.toggleFullscreen"));
}

// ---- keys ----

bool PlayerScreenState::handleKey(int key, int /*modifiers*/, bool autoRepeat, int focusArea)
{
    if (!m_controller)
        return false;
    // A held Back key is swallowed after its first press, so that it cannot close the panel and
    // then go on to leave the page.
    if (isBackKey(key)) {
        if (!autoRepeat)
            backRequest();
        return true;
    }
    if (m_panelOpen) {
        // While the panel is open, repeats are used up without effect: holding Up or Down moves
        // the highlight by one row, and holding OK plays one entry.
        if (autoRepeat)
            return true;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            movePanelHighlight(key == Qt::Key_Up ? -1 : 1);
            return true;
        }
        if (isOkKey(key)) {
            playPanelEntry(m_panelIndex);
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        return handleHorizontalKey(key == Qt::Key_Right, autoRepeat, focusArea);
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (autoRepeat)
            return false;
        handleVerticalKey(key == Qt::Key_Up, focusArea);
        return true;
    case Qt::Key_F12:
        if (autoRepeat)
            return false;
        showLogs();
        return true;
    case Qt::Key_F11:
        if (autoRepeat)
            return false;
        toggleFullscreen();
        return true;
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        if (autoRepeat)
            return false;
        togglePause();
        return true;
    default:
        break;
    }
    if (isOkKey(key)) {
        if (autoRepeat)
            return false;
        // With the overlay hidden, OK just brings it up and does not pause. The focus goes to the
        // seek bar if the item can seek, otherwise to play/pause.
        if (!m_overlayVisible) {
            showOverlay(canSeek() ? targetSeekBar : targetPlayPause);
            return true;
        }
        if (focusArea != focusNone) {
            togglePause();
            return true;
        }
        return false;
    }
    // Any other key wakes the overlay but is reported as unused, so it can still be handled
    // elsewhere.
    if (!autoRepeat)
        showOverlay();
    return false;
}

void PlayerScreenState::handleVerticalKey(bool up, int focusArea)
{
    // For live and radio the panel opens with the neighbour already highlighted: Up gives the
    // entry before the current one, Down the one after it.
    if (isLiveOrRadio()) {
        openPanel(up ? -1 : 1);
        return;
    }
    if (!m_overlayVisible) {
        showOverlay(targetSeekBar);
        return;
    }
    showOverlay();
    if (up) {
        if (focusArea != focusSeekBar)
            emit focusRequested(targetSeekBar);
    } else {
        emit focusRequested(targetNext);
    }
}

bool PlayerScreenState::handleHorizontalKey(bool right, bool autoRepeat, int focusArea)
{
    // Repeats are used up, so one press makes one volume or seek step, however long the key is
    // held.
    if (autoRepeat)
        return true;
    if (isLiveOrRadio()) {
        spawnGuarded(m_controller->changeVolume(right ? 5 : -5), QStringLiteral("PlayerScreen.changeVolume"));
        showOverlay();
        return true;
    }
    if (canSeek()) {
        // On one of the buttons (play/pause as much as the others) the
        // arrows move the focus between them; only the screen itself and the
        // seek bar seek.
        if ((focusArea == focusOther || focusArea == focusPlayPause) && !m_seek.active)
            return false;
        // Also reached from a button while a seek is active, so the arrows go on adjusting that
        // seek instead of moving the focus.
        stepSeek(right ? 1 : -1);
        return true;
    }
    showOverlay();
    return true;
}

// ---- seeking ----

namespace {
// The screen may be gone when these waits end: `alive` says whether it is not.
QCoro::Task<void> togglePauseThenShow(QPointer<AppController> c, PlayerScreenState *screen, std::shared_ptr<bool> alive)
{
    if (!c)
        co_return;
    QCoro::Task<void> toggled = c->togglePause();
    co_await std::move(toggled);
    // The flag must be tested first: when it is false the screen pointer is dangling, and the
    // short circuit keeps mounted() from being called on it.
    if (*alive && screen->mounted())
        screen->showOverlay();
}

QCoro::Task<void> seekThenShow(QPointer<AppController> c, PlayerScreenState *screen, std::shared_ptr<bool> alive,
                               int seconds)
{
    if (!c)
        co_return;
    QCoro::Task<void> sought = c->seekBy(seconds);
    co_await std::move(sought);
    if (*alive && screen->mounted())
        screen->showOverlay();
}
} // namespace

void PlayerScreenState::togglePause()
{
    if (!m_controller)
        return;
    std::shared_ptr<bool> alive = m_alive;
    spawnGuarded(togglePauseThenShow(m_controller, this, alive),
        QStringLiteral("PlayerScreen.togglePause"));
}

void PlayerScreenState::stepSeek(int direction)
{
    if (!canSeek())
        return;
    // Moves only the target in m_seek; the player hears of it when commitSeek() runs. Note that
    // step() takes the duration before the position, while begin() in dragStart() takes them the
    // other way round.
    m_seek.step(direction, m_controller->mediaDuration(), m_controller->playbackPosition());
    m_overlayVisible = true;
    notify();
    emit focusRequested(targetSeekBar);
    // The overlay has to stay up while the target is still being chosen, so no hide may be pending
    // until commitSeek() arms the timer again.
    m_hideTimer->stop();
    std::shared_ptr<bool> alive = m_alive;
    m_commitTimer->start(seekCommitMs, [this, alive] {
        if (*alive)
            spawnGuarded(commitSeek(), QStringLiteral("PlayerScreen.commitSeek"));
    });
}

QCoro::Task<void> PlayerScreenState::commitSeek()
{
    // Without an active seek there is nothing to send, so a dragEnd() with no drag before it, or a
    // commit that comes after another, does nothing.
    if (!m_mounted || !m_seek.active || !m_controller)
        co_return;
    // The target is copied and the seek state cleared before the wait, so that a step or drag made
    // while the player is still seeking starts a seek of its own and is not wiped out afterwards.
    const qint64 target = m_seek.target;
    m_seek.reset();
    notify();
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<void> sought = m_controller->seekTo(target);
    co_await std::move(sought);
    if (*alive && m_mounted)
        armHideTimer();
}

void PlayerScreenState::seekBySeconds(int seconds)
{
    // Skips m_seek altogether, so there is no preview and no commit delay. The overlay comes up
    // when the controller has finished the jump.
    if (!canSeek())
        return;
    spawnGuarded(seekThenShow(m_controller, this, m_alive, seconds),
        QStringLiteral("PlayerScreen.seekBySeconds"));
}

void PlayerScreenState::dragStart()
{
    if (!canSeek())
        return;
    // A key step may still be waiting to be committed; left alone, it would fire in the middle of
    // the drag and end it.
    m_commitTimer->stop();
    m_seek.begin(m_controller->playbackPosition(), m_controller->mediaDuration());
    m_overlayVisible = true;
    notify();
    m_hideTimer->stop();
}

void PlayerScreenState::dragUpdate(double x, double width)
{
    // Written as a negation so that a width that is not a number is turned away along with zero
    // and negative ones.
    if (!canSeek() || !(width > 0))
        return;
    // The pointer may run past either end of the bar, hence the clamp. With x 150, width 600 and a
    // duration of 120000 ms, the fraction is 0.25 and the target 30000 ms.
    const double fraction = std::clamp(x / width, 0.0, 1.0);
    const qint64 duration = m_controller->mediaDuration();
    m_seek.dragTo(qint64(std::llround(double(duration) * fraction)), duration);
    notify();
}

void PlayerScreenState::dragEnd()
{
    spawnGuarded(commitSeek(), QStringLiteral("PlayerScreen.commitSeek"));
}

// ---- channel panel ----

void PlayerScreenState::openPanel(int delta)
{
    QList<StreamItem> entries = panelEntries();
    // Counted before the list is moved into the model, after which it can no longer be relied on.
    // An empty list leaves the panel closed.
    const int count = int(entries.size());
    if (count == 0)
        return;
    m_panelModel->setEntries(std::move(entries));
    m_panelOpen = true;
    // Starts from the channel that is playing and wraps: at zap index 0 with 10 entries, a delta
    // of -1 highlights row 9.
    m_panelIndex = wrapIndex(qint64(m_controller->zapIndex()) + delta, count);
    m_overlayVisible = true;
    emit changed();
    if (m_hideTimer)
        m_hideTimer->stop();
    emit panelScrollRequested();
}

void PlayerScreenState::movePanelHighlight(int delta)
{
    const int count = int(panelEntries().size());
    if (count == 0)
        return;
    m_panelIndex = wrapIndex(qint64(m_panelIndex) + delta, count);
    emit changed();
    emit panelScrollRequested();
}

void PlayerScreenState::closePanel()
{
    // showOverlay() then starts the countdown that openPanel() stopped, and the focus goes back to
    // the root because the rows are no longer there to hold it.
    m_panelOpen = false;
    emit changed();
    showOverlay();
    emit focusRequested(targetRoot);
}

void PlayerScreenState::playPanelEntry(int index)
{
    if (!m_controller)
        return;
    const QList<StreamItem> entries = panelEntries();
    if (index < 0 || index >= entries.size())
        return;
    closePanel();
    AppController::PlayOptions options;
    // What the panel showed becomes the new zap list, so later zapping follows the same rows. It
    // is a copy because the chosen entry is still read from entries below.
    options.zapList = entries;
    spawnGuarded(m_controller->playItem(entries.at(index), std::move(options)),
                 QStringLiteral("PlayerScreen.playPanelEntry"));
}

double PlayerScreenState::panelScrollOffset(int index, double maxOffset)
{
    // Leaves 120 pixels above the row so that earlier rows stay in sight; row 0 gives -120 and is
    // held at 0. The inner max keeps the upper bound from falling below the lower one, which clamp
    // does not allow.
    return std::clamp(double(index) * panelRowHeight - 120.0, 0.0, std::max(maxOffset, 0.0));
}

double PlayerScreenState::rowOffsetFor(double offset, double view, double content, double x, double width)
{
    // Scrolls as little as needed to bring an item into view. With offset 0, view 300 and content
    // 1000, an item at 350 that is 100 wide ends at 450, so the offset becomes 150; an item
    // already in view changes nothing.
    const double largest = std::max(content - view, 0.0);
    double to = offset;
    if (x < to)
        to = x;
    else if (x + width > to + view)
        to = x + width - view;
    return std::clamp(to, 0.0, largest);
}

// ---- choosers, guide, speed and aspect ----

void PlayerScreenState::openAudioDialog()
{
    spawnGuarded(audioDialogFlow(), QStringLiteral("PlayerScreen.openAudioDialog"));
}

void PlayerScreenState::openSubtitleDialog()
{
    spawnGuarded(subtitleDialogFlow(), QStringLiteral("PlayerScreen.openSubtitleDialog"));
}

void PlayerScreenState::openEpgGuide()
{
    spawnGuarded(epgGuideFlow(), QStringLiteral("PlayerScreen.openEpgGuide"));
}

void PlayerScreenState::changeSpeed()
{
    spawnGuarded(cycleFlow(Cycle::speed), QStringLiteral("PlayerScreen.changeSpeed"));
}

void PlayerScreenState::changeAspect()
{
    spawnGuarded(cycleFlow(Cycle::aspect), QStringLiteral("PlayerScreen.changeAspect"));
}

void PlayerScreenState::selectEngine()
{
    if (m_controller)
        spawnGuarded(m_controller->selectEngine(PlayerEngine::vlc), QStringLiteral("PlayerScreen.selectEngine"));
}

void PlayerScreenState::showLogs()
{
    showLogsDialog(this);
}

QCoro::Task<void> PlayerScreenState::audioDialogFlow()
{
    if (!m_controller)
        co_return;
    // The screen and the controller can both go away during a wait, so each co_await below is
    // followed by a test of these local copies before any member is used.
    std::shared_ptr<bool> alive = m_alive;
    QPointer<AppController> c = m_controller;
    // Keeps the overlay from hiding behind the dialog. While the screen is still mounted, the ways
    // out of the flow end in showOverlay(), which starts the countdown again.
    if (m_hideTimer)
        m_hideTimer->stop();
    QCoro::Task<QList<TrackInfo>> listed = c->listAudioTracks();
    const QList<TrackInfo> tracks = co_await std::move(listed);
    if (!*alive || !m_mounted || !c)
        co_return;
    if (tracks.isEmpty()) {
        showToast(this, ::tr(this, QStringLiteral("no_audio_tracks")));
        showOverlay();
        co_return;
    }
    std::optional<QString> preselected;
    for (const TrackInfo &t : tracks) {
        if (t.selected) {
            preselected = t.id;
            break;
        }
    }
    if (!preselected && !c->audioTrackIds().isEmpty()) {
        const QStringList &ids = c->audioTrackIds();
        // Used when no track reports itself as selected. The index is held inside the list, so 5
        // with three ids picks the last one; the test for an empty list above keeps the upper
        // bound from being -1.
        preselected = ids.at(std::clamp(c->audioIndex(), 0, int(ids.size()) - 1));
    }
    QCoro::Task<std::optional<TrackInfo>> dialog = showTrackDialog(
        this, QStringLiteral("audio"), preselected, ::tr(this, QStringLiteral("select_audio")), tracks);
    const std::optional<TrackInfo> chosen = co_await std::move(dialog);
    if (!*alive || !m_mounted || !c)
        co_return;
    if (chosen) {
        QCoro::Task<void> selected = c->selectAudioTrack(*chosen);
        co_await std::move(selected);
        if (!*alive || !m_mounted)
            co_return;
        showToast(this, ::tr(this, QStringLiteral("audio_toast"), {{QStringLiteral("name"), trackLabel(*chosen)}}));
    }
    showOverlay();
}

QCoro::Task<void> PlayerScreenState::subtitleDialogFlow()
{
    if (!m_controller)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QPointer<AppController> c = m_controller;
    if (m_hideTimer)
        m_hideTimer->stop();
    QCoro::Task<QList<TrackInfo>> listed = c->listSubtitleTracks();
    const QList<TrackInfo> tracks = co_await std::move(listed);
    if (!*alive || !m_mounted || !c)
        co_return;
    // Unlike the audio flow, an empty list does not end this one: the dialog is still shown, with
    // the text for switching subtitles off.
    std::optional<QString> preselected;
    for (const TrackInfo &t : tracks) {
        if (t.selected) {
            preselected = t.id;
            break;
        }
    }
    // With no track marked as selected, subtitle index 0 is taken to mean that subtitles are off,
    // and that row is preselected.
    if (!preselected && c->subtitleIndex() == 0)
        preselected = QStringLiteral("off");
    const QString offText = ::tr(this, QStringLiteral("off"));
    QCoro::Task<std::optional<TrackInfo>> dialog =
        showTrackDialog(this, QStringLiteral("subtitles"), preselected, ::tr(this, QStringLiteral("select_subtitles")),
                        tracks, true, offText);
    const std::optional<TrackInfo> chosen = co_await std::move(dialog);
    if (!*alive || !m_mounted || !c)
        co_return;
    if (chosen) {
        const bool off = chosen->id == QLatin1String("off");
        // The row for off is not a real track, so it is passed to the controller as an empty
        // optional.
        std::optional<TrackInfo> row;
        if (!off)
            row = *chosen;
        QCoro::Task<void> selected = c->selectSubtitleTrack(row);
        co_await std::move(selected);
        if (!*alive || !m_mounted)
            co_return;
        showToast(this, ::tr(this, QStringLiteral("subtitles_toast"),
                           {{QStringLiteral("name"), off ? offText : trackLabel(*chosen)}}));
    }
    showOverlay();
}

QCoro::Task<void> PlayerScreenState::epgGuideFlow()
{
    if (!m_controller || !m_controller->currentItem() ||
        m_controller->currentItem()->type != QLatin1String("live"))
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QPointer<AppController> c = m_controller;
    // A copy, because the current item can change during the load; the guide then still shows the
    // channel it was opened for.
    const StreamItem item = *c->currentItem();
    if (m_hideTimer)
        m_hideTimer->stop();
    std::optional<EpgListing> listing = listingFor(item);
    if (!listing) {
        // The guide shows the whole listing, not the short now/next one.
        QCoro::Task<void> loaded = c->loadEpgForChannel(item, true);
        co_await std::move(loaded);
        if (!*alive || !c)
            co_return;
        // The load returns no listing itself, so the result is looked up again the same way as
        // before and may still be missing.
        listing = listingFor(item);
    }
    if (!m_mounted)
        co_return;
    // Without any data the guide still opens, on an empty listing for this channel.
    if (!listing)
        listing = EpgListing::empty(item.id, c->clock()->now());
    QCoro::Task<void> shown = showEpgGuide(item.name, this, *listing);
    co_await std::move(shown);
    if (*alive && m_mounted)
        showOverlay();
}

// Speed and aspect each step to their next value, then name it in a notice.
QCoro::Task<void> PlayerScreenState::cycleFlow(Cycle which)
{
    if (!m_controller)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QPointer<AppController> c = m_controller;
    QCoro::Task<void> cycled = which == Cycle::speed ? c->cycleSpeed() : c->cycleAspect();
    co_await std::move(cycled);
    if (!*alive || !m_mounted || !c)
        co_return;
    // Read after the wait, so the notice names the value the step has arrived at, not the one it
    // left.
    const QString name =
        which == Cycle::speed ? formatSpeed(c->playbackRate()) : ::tr(this, aspectLabelKey(c->aspectMode()));
    showToast(this, ::tr(this, which == Cycle::speed ? QStringLiteral("speed_toast") : QStringLiteral("aspect_toast"),
                       {{QStringLiteral("name"), name}}));
    showOverlay();
}
