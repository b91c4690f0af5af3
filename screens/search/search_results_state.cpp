#include "screens/search/search_results_state.h"

#include "core/guarded_task.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

QString searchScopeText(SearchScope scope)
{
    switch (scope) {
    case SearchScope::all: return QStringLiteral("SearchScope.all");
    case SearchScope::live: return QStringLiteral("SearchScope.live");
    case SearchScope::movie: return QStringLiteral("SearchScope.movie");
    case SearchScope::series: return QStringLiteral("SearchScope.series");
    }
    return QString();
}

namespace {
// A plain function, not a capturing lambda: a coroutine's frame must not
// refer to a lambda object that is gone once the call has returned.
QCoro::Task<void> runSearchJob(std::function<void()> job, bool onWorker)
{
    if (onWorker) {
        QFuture<void> done = QtConcurrent::run(std::move(job));
        co_await done;
    } else {
        // A deferred task: the frame being built is not held up by it.
        QTimer defer;
        defer.setSingleShot(true);
        defer.start(0);
        co_await defer;
        job();
    }
}
} // namespace

SearchJobRunner defaultSearchJobRunner() { return &runSearchJob; }

SearchResultsState::SearchResultsState(std::shared_ptr<Clock> clock, SearchJobRunner runner, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_runner(std::move(runner)), m_debounce(m_clock->createTimer())
{
    const CatalogueKind kinds[] = {CatalogueKind::live, CatalogueKind::movie, CatalogueKind::series};
    for (size_t i = 0; i < 3; ++i) {
        m_listModels[i] = new StreamItemListModel(kinds[i], this);
        m_hitModels[i] = new StreamItemFilterModel(this);
        m_hitModels[i]->setSource(m_listModels[i]);
    }
    m_allRows = new SearchAllModel(m_hitModels[0], m_hitModels[1], m_hitModels[2], this);
}

void SearchResultsState::setUserState(AppSettings *settings, WatchHistoryStore *history)
{
    for (StreamItemListModel *model : m_listModels)
        model->setUserState(settings, history);
}

void SearchResultsState::applyHits(const QString &query, const SearchPositions &positions)
{
    m_query = query;
    if (m_index) {
        m_hits = hitsFromIndices(*m_index, positions);
        const QList<int> *lists[] = {&positions.live.positions, &positions.movies.positions,
                                     &positions.series.positions};
        for (size_t i = 0; i < 3; ++i)
            m_hitModels[i]->setRows(std::vector<int>(lists[i]->begin(), lists[i]->end()));
    } else {
        m_hits = SearchHits();
        for (StreamItemFilterModel *model : m_hitModels)
            model->setRows({});
    }
    m_allRows->rebuild({m_hits.liveCount, m_hits.movieCount, m_hits.seriesCount});
    emit resultsChanged();
}

SearchResultsState::~SearchResultsState() { unmount(); }

void SearchResultsState::unmount()
{
    m_mounted = false;
    m_debounce->stop();
}

void SearchResultsState::setScope(SearchScope scope)
{
    // The hits stay as they are: the scope only filters what is shown.
    if (scope == m_scope)
        return;
    m_scope = scope;
    emit scopeChanged();
}

QString SearchResultsState::chipKey(int scope) const
{
    switch (SearchScope(scope)) {
    case SearchScope::all: return QStringLiteral("search_all");
    case SearchScope::live: return QStringLiteral("search_live_tv");
    case SearchScope::movie: return QStringLiteral("movies");
    case SearchScope::series: return QStringLiteral("series");
    }
    return QString();
}

QString SearchResultsState::chipText(const QString &label, int count) const
{
    return count < 1 ? label : label + QStringLiteral("  ") + QString::number(count);
}

QString SearchResultsState::statusKey() const
{
    if (queryEmpty())
        return QStringLiteral("search_empty");
    return m_hits.total() > 0 ? QStringLiteral("search_found") : QStringLiteral("search_none");
}

void SearchResultsState::onQueryChanged(const QString &text)
{
    QPointer<SearchResultsState> self(this);
    m_debounce->start(300, [self, text] {
        if (self)
            spawnGuarded(self->runSearch(text), QStringLiteral("SearchResults.runSearch"));
    });
}

void SearchResultsState::clear()
{
    m_debounce->stop();
    m_pending.reset();
    ++m_generation;
    applyHits(QString(), {});
}

QCoro::Task<void> SearchResultsState::buildSearchIndex(SearchCatalogue catalogue)
{
    QPointer<SearchResultsState> self(this);
    const qsizetype total = catalogue.live.size() + catalogue.movies.size() + catalogue.series.size();
    const bool onWorker = total >= kSearchWorkerThreshold;
    // The job reads the lists (immutable, shared) and fills a record of its
    // own that the GUI thread reads only once the job has finished. Even the
    // haystacks are made there: for a large catalogue that alone would hold
    // the GUI thread up for a frame or more.
    auto built = std::make_shared<SearchHaystackBuffers>();
    const SearchCatalogue input = catalogue;
    const int threads = onWorker ? searchBuildThreads() : 1;
    // (Awaited through a named task: GCC 12 destroys temporaries inside a
    // co_await expression twice.)
    QCoro::Task<void> normalised = m_runner(
        [built, input, threads] {
            built->live = buildHaystackBuffer(input.live, input.liveCategories, threads);
            built->movies = buildHaystackBuffer(input.movies, input.movieCategories, threads);
            built->series = buildHaystackBuffer(input.series, input.seriesCategories, threads);
        },
        onWorker);
    co_await std::move(normalised);
    if (!self || !self->m_mounted)
        co_return;
    self->m_index = SearchIndex{catalogue.live, catalogue.movies, catalogue.series, std::move(built)};
    const StreamItemList *lists[] = {&catalogue.live, &catalogue.movies, &catalogue.series};
    for (size_t i = 0; i < 3; ++i)
        self->m_listModels[i]->setItems(*lists[i]);
    if (self->m_pending) {
        QCoro::Task<void> answer = self->runSearch(*self->m_pending);
        co_await std::move(answer);
    }
}

QCoro::Task<void> SearchResultsState::runSearch(QString text)
{
    QPointer<SearchResultsState> self(this);
    const quint64 generation = ++m_generation;
    if (normalizeSearchText(text).isEmpty()) {
        m_pending.reset();
        if (current(generation))
            applyHits(text, {});
        co_return;
    }
    if (!m_index) {
        // Answered by the index build; only the latest such query is kept.
        m_pending = text;
        co_return;
    }
    m_pending.reset();

    // The worker gets the query and the index's read-only buffers and hands
    // back positions of its own.
    auto result = std::make_shared<SearchPositions>();
    const bool onWorker = m_index->size() >= kSearchWorkerThreshold;
    const SearchWorkerMessage message = m_index->workerMessage(text);
    QCoro::Task<void> matched =
        m_runner([result, message] { *result = searchWorker(message.q, *message.haystacks); }, onWorker);
    co_await std::move(matched);
    if (!self || !self->current(generation))
        co_return;
    self->applyHits(text, *result);
}
