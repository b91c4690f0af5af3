#include "screens/search/search_results_state.h"

#include "core/guarded_task.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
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
    m_query.clear();
    m_hits = SearchHits();
    emit resultsChanged();
}

QCoro::Task<void> SearchResultsState::buildSearchIndex(SearchCatalogue catalogue)
{
    QPointer<SearchResultsState> self(this);
    auto haystacks = std::make_shared<SearchHaystacks>(SearchHaystacks{
        searchHaystack(catalogue.live, catalogue.liveCategories),
        searchHaystack(catalogue.movies, catalogue.movieCategories),
        searchHaystack(catalogue.series, catalogue.seriesCategories)});
    const qsizetype total = catalogue.live.size() + catalogue.movies.size() + catalogue.series.size();
    // The job works on its own copy of the texts and hands back new ones.
    // (Awaited through a named task: GCC 12 destroys temporaries inside a
    // co_await expression twice.)
    QCoro::Task<void> normalised =
        m_runner([haystacks] { *haystacks = normalizeHaystacks(std::move(*haystacks)); }, total >= kSearchWorkerThreshold);
    co_await std::move(normalised);
    if (!self || !self->m_mounted)
        co_return;
    self->m_index = SearchIndex{std::move(catalogue.live), std::move(catalogue.movies), std::move(catalogue.series),
                                std::move(*haystacks)};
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
        if (current(generation)) {
            m_query = text;
            m_hits = SearchHits();
            emit resultsChanged();
        }
        co_return;
    }
    if (!m_index) {
        // Answered by the index build; only the latest such query is kept.
        m_pending = text;
        co_return;
    }
    m_pending.reset();

    // The worker gets copies of the texts; the index itself stays here.
    auto result = std::make_shared<SearchPositions>();
    const bool onWorker = m_index->size() >= kSearchWorkerThreshold;
    SearchHaystacks haystacks = m_index->haystacks;
    QCoro::Task<void> matched =
        m_runner([result, text, haystacks = std::move(haystacks)] { *result = searchWorker(text, haystacks); }, onWorker);
    co_await std::move(matched);
    if (!self || !self->current(generation))
        co_return;
    self->m_query = text;
    self->m_hits = hitsFromIndices(*self->m_index, *result);
    emit self->resultsChanged();
}
