/*
 * Holds what one details screen shows and runs the path from its watch actions to the player.
 * componentComplete starts the first load, and each result goes through applyDetails, which
 * rebuilds the season and episode lists before it announces the change. watchFlow makes sure
 * details are there, settles on an episode for a series, asks for a start position and hands a
 * PlayRequest to m_startPlayback. The screen may be destroyed while a flow waits, so loadDetails
 * and watchFlow check a QPointer to it before they touch members again.
 */
#include "screens/details/details_screen_state.h"

#include "core/app_settings.h"
#include "core/guarded_task.h"
#include "core/watch_history_store.h"
#include "screens/details/details_logic.h"
#include "screens/details/resume_prompt.h"

#include <stdexcept>

namespace {

// Free coroutines rather than capturing lambdas: a coroutine's frame must not
// refer to a lambda object that is gone once the call has returned.
QCoro::Task<void> playRequested(QPointer<AppController> controller, StreamItem item,
                                AppController::PlayOptions options)
{
    // Checked when the action runs, not when it is made: the controller may be gone by the time
    // the player page starts it.
    if (!controller)
        co_return;
    auto played = controller->playItem(std::move(item), std::move(options));
    co_await std::move(played);
}

// Any exception of the fetch becomes an empty optional, so callers have a single failure case. The
// arguments are taken by value so that the frame owns them while it is suspended.
QCoro::Task<std::optional<ContentDetails>> tryFetchDetails(QPointer<AppController> controller, StreamItem item)
{
    if (!controller)
        co_return std::nullopt;
    try {
        auto fetched = controller->fetchDetails(std::move(item));
        ContentDetails details = co_await std::move(fetched);
        co_return details;
    } catch (...) {
        // Nothing is shown or logged here: the caller keeps what it has.
        co_return std::nullopt;
    }
}

} // namespace

DetailsScreenState::DetailsScreenState(QObject *parent) : QObject(parent)
{
    // Both models are children of this object, which frees them with it and lets the callback
    // below capture this.
    m_seasons = new SeasonChipModel(this);
    // The model gets progress through this lookup instead of holding a history of its own. No
    // controller, no history and no entry all count as 0.
    m_episodes = new EpisodeTileModel(
        [this](const QString &episodeId) -> double {
            if (!m_controller || !m_controller->history())
                return 0.0;
            const std::optional<WatchEntry> entry = m_controller->history()->episodeEntry(episodeId);
            return entry ? entry->progress() : 0.0;
        },
        this);
    // Defaults for the two replaceable steps of watchFlow. They must be set here, because the flow
    // calls them without checking for an empty function.
    m_askResume = [this](qint64 positionMs) { return showResumePrompt(this, positionMs); };
    m_startPlayback = [this](PlayRequest request) { return openPlayer(playAction(std::move(request))); };
}

DetailsScreenState::~DetailsScreenState()
{
    // The QObject base would drop the connection too, but only after the members used by
    // onControllerChanged have been destroyed.
    disconnect(m_controllerListener);
}

void DetailsScreenState::setController(AppController *controller)
{
    if (controller == m_controller)
        return;
    // The old listener goes first, or the previous controller would keep triggering updates here.
    // On the first call the connection is still empty and the disconnect does nothing.
    disconnect(m_controllerListener);
    m_controller = controller;
    if (controller)
        m_controllerListener = connect(controller, &AppController::changed, this, &DetailsScreenState::onControllerChanged);
    // Run once by hand, since another controller can bring other favourites and another history
    // without sending a notification.
    onControllerChanged();
    emit detailsChanged();
}

void DetailsScreenState::setItem(const StreamItem &item)
{
    m_item = item;
    // The cached value must belong to the new item, as onControllerChanged compares against it to
    // decide whether to notify.
    m_favourite = favourite();
    emit detailsChanged();
    emit favouriteChanged();
}

void DetailsScreenState::setItemVariant(const QVariant &item)
{
    // A variant that holds something else is ignored and the current item stays.
    if (item.canConvert<StreamItem>())
        setItem(item.value<StreamItem>());
}

void DetailsScreenState::componentComplete()
{
    // QML calls this once the initial properties are set, so the load sees the item and controller
    // given there. The flag keeps a repeated call from starting another load.
    if (m_started)
        return;
    m_started = true;
    spawnGuarded(loadDetails(), QStringLiteral("DetailsScreen.loadDetails"));
}

// ---- derived values ----

QString DetailsScreenState::title() const
{
    // The loaded name wins. Until there is one, or when it is empty, the name the item came with
    // is shown.
    if (m_details && !m_details->name.isEmpty())
        return m_details->name;
    return m_item.name;
}

bool DetailsScreenState::titleRtl() const
{
    return hasArabicScript(title());
}

QString DetailsScreenState::metaLine() const
{
    return m_details ? detailsMetaLine(*m_details) : QString();
}

QString DetailsScreenState::ratingText() const
{
    if (m_details && !m_details->rating.isEmpty())
        return m_details->rating;
    return m_item.rating;
}

int DetailsScreenState::filledStars() const
{
    return m_details ? filledStarCount(m_details->stars) : 0;
}

QString DetailsScreenState::posterUrl() const
{
    if (m_details && !m_details->cover.isEmpty())
        return m_details->cover;
    return m_item.artworkUrl();
}

QString DetailsScreenState::backdropUrl() const
{
    // Falls back in steps: the backdrop, then the loaded cover, then the item's own artwork.
    if (m_details && !m_details->backdrop.isEmpty())
        return m_details->backdrop;
    return posterUrl();
}

bool DetailsScreenState::favourite() const
{
    return m_controller && m_controller->settings() && m_controller->settings()->isVodFavourite(m_item.id);
}

const SeasonInfo *DetailsScreenState::currentSeason() const
{
    // The leading :: selects the free function; without it the name would mean this member.
    return m_details ? ::currentSeason(*m_details, m_selectedSeason) : nullptr;
}

std::optional<EpisodeInfo> DetailsScreenState::resumeTarget() const
{
    std::optional<WatchEntry> latest;
    if (m_controller && m_controller->history())
        latest = m_controller->history()->latestForSeries(m_item.id);
    return ::resumeTarget(m_details, m_selectedSeason, latest);
}

// ---- state changes ----

void DetailsScreenState::onControllerChanged()
{
    // Every notification may change the favourites and the watch progress:
    // only what really changed is passed on.
    const bool favourite = this->favourite();
    if (favourite != m_favourite) {
        m_favourite = favourite;
        emit favouriteChanged();
    }
    m_episodes->refreshProgress();
}

void DetailsScreenState::applyDetails(ContentDetails details)
{
    // Details and loading flag are set before the signal, so its receivers read a consistent
    // state. The caller sets m_selectedSeason beforehand, because rebuildLists picks the episodes
    // by it.
    m_details = std::move(details);
    m_loading = false;
    rebuildLists();
    emit detailsChanged();
}

void DetailsScreenState::setSelectedSeason(const QString &label)
{
    if (label == m_selectedSeason)
        return;
    m_selectedSeason = label;
    rebuildLists();
    emit detailsChanged();
}

void DetailsScreenState::rebuildLists()
{
    // Without details, or without a matching season, the lists are emptied instead of keeping old
    // rows.
    m_seasons->setSeasons(m_details ? m_details->seasons : QList<SeasonInfo>{}, m_selectedSeason);
    const SeasonInfo *season = currentSeason();
    m_episodes->setEpisodes(season ? season->episodes : QList<EpisodeInfo>{});
}

// ---- user actions ----

void DetailsScreenState::watch()
{
    // No episode is named here: the resume target is worked out inside the flow, after a pending
    // load has ended.
    spawnGuarded(watchFlow(std::nullopt), QStringLiteral("DetailsScreen.watch"));
}

void DetailsScreenState::watchEpisode(const QString &episodeId)
{
    const SeasonInfo *season = currentSeason();
    if (!season)
        return;
    for (const EpisodeInfo &episode : season->episodes) {
        if (episode.id == episodeId) {
            // The flow takes its own copy of the episode. It may replace the details while it
            // runs, so the loop must not go on after this call.
            spawnGuarded(watchFlow(episode), QStringLiteral("DetailsScreen.watch"));
            return;
        }
    }
}

void DetailsScreenState::selectSeason(const QString &label)
{
    setSelectedSeason(label);
}

void DetailsScreenState::toggleFavourite()
{
    if (m_controller && m_controller->settings())
        spawnGuarded(m_controller->settings()->toggleVodFavourite(m_item.id),
                     QStringLiteral("DetailsScreen.toggleFavourite"));
}

// ---- flows ----

QCoro::Task<void> DetailsScreenState::loadDetails()
{
    QPointer<DetailsScreenState> self(this);
    auto fetched = tryFetchDetails(m_controller, m_item);
    std::optional<ContentDetails> details = co_await std::move(fetched);
    if (!self)
        co_return;
    if (details) {
        m_fetched = true;
    } else {
        // Two loads may overlap (watch during the first one): a failed one
        // never replaces what the other brought from the provider.
        if (m_fetched)
            co_return;
        details = fallbackDetails(m_item);
    }
    // Assigned directly, as setSelectedSeason would rebuild the lists from the old details and
    // emit once too often. The label is read before the details are moved away.
    m_selectedSeason = details->seasons.isEmpty() ? QString() : details->seasons.first().label;
    applyDetails(std::move(*details));
}

QCoro::Task<void> DetailsScreenState::watchFlow(std::optional<EpisodeInfo> episode)
{
    QPointer<DetailsScreenState> self(this);
    if (m_loading) {
        // Pressed before the first load ended: a second load is awaited.
        auto loaded = loadDetails();
        co_await std::move(loaded);
    }
    if (!self)
        co_return;

    if (!isSeries()) {
        auto asked = askResume(false, m_item.id);
        const std::optional<qint64> position = co_await std::move(asked);
        // An empty position means the prompt was dismissed and nothing plays; 0 is a valid answer
        // and starts from the beginning.
        if (!self || !position)
            co_return;
        PlayRequest request{m_item, {}};
        request.options.startPositionMs = *position;
        if (m_details)
            request.options.containerExtension = m_details->container;
        auto started = m_startPlayback(std::move(request));
        co_await std::move(started);
        co_return;
    }

    // A series without seasons has nothing to play, as can happen after a failed load, so the
    // fetch is tried once more. If that fails too, the details stay as they are.
    if (!m_details || m_details->seasons.isEmpty()) {
        auto fetched = tryFetchDetails(m_controller, m_item);
        std::optional<ContentDetails> details = co_await std::move(fetched);
        if (!self)
            co_return;
        if (details) {
            m_fetched = true;
            // A season already selected is kept; only an empty selection takes the first one.
            if (m_selectedSeason.isEmpty() && !details->seasons.isEmpty())
                m_selectedSeason = details->seasons.first().label;
            applyDetails(std::move(*details));
        }
    }

    // A given episode wins. Otherwise the target is computed only now, so that it can use details
    // fetched just above.
    const std::optional<EpisodeInfo> target = episode ? episode : resumeTarget();
    if (!target)
        co_return;
    // Stays 0 when the episode is found in no season; playback still goes ahead.
    int seasonNumber = 0;
    if (m_details) {
        if (const SeasonInfo *season = seasonOfEpisode(*m_details, m_selectedSeason, target->id)) {
            seasonNumber = season->number;
            // Moves the screen to the season of the episode about to play, which for a resume
            // target may differ from the one shown.
            setSelectedSeason(season->label);
        }
    }

    auto asked = askResume(true, target->id);
    const std::optional<qint64> position = co_await std::move(asked);
    if (!self || !position)
        co_return;
    PlayRequest request{m_item, {}};
    request.options.episodeId = target->id;
    request.options.containerExtension = target->container;
    request.options.startPositionMs = *position;
    request.options.season = seasonNumber;
    request.options.episode = target->number;
    auto started = m_startPlayback(std::move(request));
    co_await std::move(started);
}

QCoro::Task<std::optional<qint64>> DetailsScreenState::askResume(bool isEpisode, QString id)
{
    std::optional<WatchEntry> entry;
    if (m_controller && m_controller->history())
        entry = isEpisode ? m_controller->history()->episodeEntry(id) : m_controller->history()->movieEntry(id);
    // For an entry in progress at 90000 ms, resume gives 90000, start over gives 0 and a dismissed
    // prompt gives none. Without such an entry the prompt is skipped and the result is 0.
    if (!entry || !entry->isInProgress())
        co_return qint64(0);
    // Copied before the wait, so the position returned is the one the prompt showed.
    const qint64 resumeAt = entry->positionMs;
    auto asked = m_askResume(resumeAt);
    const std::optional<ResumeChoice> choice = co_await std::move(asked);
    if (!choice)
        co_return std::nullopt;
    co_return *choice == ResumeChoice::resume ? resumeAt : qint64(0);
}

PageAction::Fn DetailsScreenState::playAction(PlayRequest request) const
{
    // The action holds copies and a guarded pointer but not this object, so it can run after the
    // screen is gone.
    QPointer<AppController> controller = m_controller;
    return [controller, request]() { return playRequested(controller, request.item, request.options); };
}

QCoro::Task<void> DetailsScreenState::openPlayer(PageAction::Fn action)
{
    QPointer<DetailsScreenState> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    controller->presentItem(m_item);
    // A page that could not be shown has been logged by the navigator.
    QCoro::Task<bool> shown = showPlayerPage(this, controller, m_playerPage, std::move(action));
    co_await std::move(shown);
}
