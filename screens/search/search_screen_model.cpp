/*
 * Ties one results pane to the current controller and turns its rows into actions. Setting a
 * controller replaces the pane state and the focus timer and rearms two one-shot steps, the index
 * build and the field focus, which both wait for a frame of the window first. A row picked in QML
 * goes through resultAt, which finds the item behind the filtered row, and then into a guarded
 * coroutine that owns its copy of the item. Playing and opening details pass the parental gate and
 * then check that the model and the controller still exist.
 */
#include "screens/search/search_screen_model.h"

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "core/guarded_task.h"
#include "screens/browse/browse_screen_model.h"
#include "screens/parental/pin_flows.h"

#include <QQuickItem>
#include <QQuickWindow>

SearchScreenModel::SearchScreenModel(QObject *parent) : QObject(parent) {}

SearchScreenModel::~SearchScreenModel()
{
    // Work still running finds the pane gone and applies nothing.
    if (m_results)
        m_results->unmount();
}

void SearchScreenModel::setController(AppController *controller)
{
    // Setting the same controller again keeps the pane with its query, hits and index.
    if (controller == m_controller)
        return;
    m_controller = controller;
    if (m_results)
        m_results->unmount();
    m_results.reset();
    m_focusTimer.reset();
    // Both one-shot flags fall back with the old pane; left set, the new pane would get neither an
    // index nor the field's focus.
    m_indexStarted = false;
    m_focusScheduled = false;
    if (controller) {
        m_results = std::make_unique<SearchResultsState>(controller->clock());
        m_results->setUserState(controller->settings(), controller->history());
        m_focusTimer = controller->clock()->createTimer();
    }
    emit controllerChanged();
}

// Without a window `then` runs before this returns, so callers set their flags first. With one it
// runs later on this object's thread, and not at all once the model is destroyed, as the model is
// the connection's context.
void SearchScreenModel::afterNextFrame(QQuickItem *item, std::function<void()> then)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window) {
        then();
        return;
    }
    // Queued: a threaded render loop reports frames from its render thread.
    // (Not a single-shot connection: with queued delivery Qt 6.4 may call
    // its slot after freeing it.)
    auto connection = std::make_shared<QMetaObject::Connection>();
    // Several frames may be swapped before the first queued call runs, and disconnecting does not
    // take back calls already queued. The second one finds this flag set and returns, so `then`
    // runs once.
    auto done = std::make_shared<bool>(false);
    *connection = connect(window, &QQuickWindow::frameSwapped, this, [connection, done, then = std::move(then)] {
        // Locals first: disconnecting may free this lambda's captures.
        const std::shared_ptr<bool> once = done;
        const std::function<void()> next = then;
        QObject::disconnect(*connection);
        if (*once)
            return;
        *once = true;
        next();
    }, Qt::QueuedConnection);
    // An idle window may swap no frame by itself; asking for one keeps `then` from waiting
    // indefinitely.
    window->update();
}

void SearchScreenModel::buildIndexAfterFrame(QQuickItem *pane)
{
    // A call without a controller leaves the flag unset, so a later call can still build the
    // index.
    if (m_indexStarted || !m_controller)
        return;
    m_indexStarted = true;
    // The controller may be unset or destroyed during the wait for the frame, hence the second
    // check inside.
    afterNextFrame(pane, [this] {
        if (!m_controller || !m_results)
            return;
        // The lists as they are now: a catalogue that changes later is not
        // searched until the screen is opened again.
        SearchCatalogue catalogue{m_controller->liveItems(),     m_controller->vodItems(),
                                  m_controller->seriesItems(),   m_controller->liveCategories(),
                                  m_controller->vodCategories(), m_controller->seriesCategories()};
        // The build is started, not awaited: paneShown does not mean that the index is ready.
        spawnGuarded(m_results->buildSearchIndex(std::move(catalogue)), QStringLiteral("SearchResults.buildSearchIndex"));
        emit paneShown();
    });
}

void SearchScreenModel::focusFieldLater(QQuickItem *item)
{
    if (!m_focusTimer || m_focusScheduled)
        return;
    m_focusScheduled = true;
    QPointer<SearchScreenModel> self(this);
    // The 160 ms count from the frame, not from the call. The timer is looked up again because
    // setController(nullptr) may have dropped it meanwhile.
    afterNextFrame(item, [self] {
        if (self && self->m_focusTimer)
            self->m_focusTimer->start(160, [self] {
                if (self)
                    emit self->focusFieldRequested();
            });
    });
}

// Rows count within the filtered hits, not within the index's list. With hits at list positions 4,
// 9 and 20, row 1 has source row 9 and returns a copy of the item there.
std::optional<StreamItem> SearchScreenModel::resultAt(int scope, int row) const
{
    if (!m_results || !m_results->index())
        return std::nullopt;
    const SearchIndex &index = *m_results->index();
    StreamItemFilterModel *hits = nullptr;
    const StreamItemList *list = nullptr;
    switch (SearchScope(scope)) {
    case SearchScope::live: hits = m_results->liveHits(); list = &index.live; break;
    case SearchScope::movie: hits = m_results->movieHits(); list = &index.movies; break;
    case SearchScope::series: hits = m_results->seriesHits(); list = &index.series; break;
    // The mixed rows have no single list behind them, so a row number of this scope names no item.
    case SearchScope::all: return std::nullopt;
    }
    // The hits can change between the press and this call; a row past their end yields nothing and
    // the action is dropped.
    if (row < 0 || row >= hits->rowCount())
        return std::nullopt;
    return list->at(hits->sourceRow(row));
}

void SearchScreenModel::playLiveResult(int row)
{
    if (const std::optional<StreamItem> item = resultAt(int(SearchScope::live), row))
        spawnGuarded(playSearchResult(*item), QStringLiteral("SearchScreen.playSearchResult"));
}

void SearchScreenModel::openResult(int scope, int row)
{
    if (SearchScope(scope) == SearchScope::live)
        return;
    if (const std::optional<StreamItem> item = resultAt(scope, row))
        spawnGuarded(openSearchDetails(*item), QStringLiteral("SearchScreen.openSearchDetails"));
}

void SearchScreenModel::toggleResultLock(int scope, int row)
{
    if (const std::optional<StreamItem> item = resultAt(scope, row); item && m_controller)
        spawnGuarded(toggleItemLock(this, m_controller, *item), QStringLiteral("SearchScreen.toggleItemLock"));
}

namespace {

QCoro::Task<void> playWithLiveZapList(QPointer<AppController> controller, StreamItem item)
{
    if (!controller)
        co_return;
    AppController::PlayOptions options;
    // The zap list is read when playback starts, so it is the controller's list of that moment,
    // not the indexed one.
    options.zapList = controller->liveItems();
    QCoro::Task<void> play = controller->playItem(std::move(item), std::move(options));
    co_await std::move(play);
}

} // namespace

QCoro::Task<void> SearchScreenModel::playSearchResult(StreamItem item)
{
    QPointer<SearchScreenModel> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    QCoro::Task<bool> gate = confirmItemAccess(this, controller, item);
    const bool allowed = co_await std::move(gate);
    // The gate can stay open for long. `self` is tested before `this` and m_playerPage are used
    // again, since the model may have been destroyed while the coroutine was suspended.
    if (!allowed || !self || !controller)
        co_return;

    QCoro::Task<bool> shown = showPlayerPage(this, controller, m_playerPage,
                                             [controller, item] { return playWithLiveZapList(controller, item); });
    co_await std::move(shown);
}

QCoro::Task<void> SearchScreenModel::openSearchDetails(StreamItem item)
{
    QPointer<SearchScreenModel> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    QCoro::Task<bool> gate = confirmItemAccess(this, controller, item);
    const bool allowed = co_await std::move(gate);
    if (!allowed || !self || !controller)
        co_return;
    // The page receives a plain pointer, taken only after the check above and with no suspension
    // in between.
    const QVariantMap properties{{QStringLiteral("controller"), QVariant::fromValue(controller.data())},
                                 {QStringLiteral("item"), QVariant::fromValue(item)}};
    const QUrl page = m_detailsPage;
    QCoro::Task<bool> push = pushPage(this, page, properties);
    co_await std::move(push);
}
