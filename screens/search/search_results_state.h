#pragma once

// The state of the search screen's results pane: the shown query, the scope,
// the index built once per screen, the single pending query, the hits, the
// 300 ms debounce and the generation counter that lets only the newest query
// apply its result. Small catalogues are indexed and matched on the GUI
// thread, large ones on a worker, each on copies of its input.

#include "core/catalogue_models.h"
#include "core/clock.h"
#include "core/enums.h"
#include "screens/search/search_all_model.h"
#include "screens/search/search_index.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

QString searchScopeText(SearchScope scope); // "SearchScope.all", ...

// What the index is built from: the catalogue lists and their categories.
struct SearchCatalogue {
    StreamItemList live, movies, series;
    QList<Category> liveCategories, movieCategories, seriesCategories;
};

// Runs one job of the pipeline and completes when it has run: on a worker
// thread when `onWorker`, else on the GUI thread as a deferred task.
using SearchJobRunner = std::function<QCoro::Task<void>(std::function<void()> job, bool onWorker)>;
SearchJobRunner defaultSearchJobRunner();

class SearchResultsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search screen")
    Q_PROPERTY(QString query READ query NOTIFY resultsChanged)
    Q_PROPERTY(Enums::SearchScope scope READ scope WRITE setScope NOTIFY scopeChanged)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY resultsChanged)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY resultsChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY resultsChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY resultsChanged)
    Q_PROPERTY(bool queryEmpty READ queryEmpty NOTIFY resultsChanged)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY resultsChanged)
    // The hits of each list as rows of list models over the index's lists
    // (whose lock and progress roles follow the settings and the history).
    // QML knows them by their base type.
    Q_PROPERTY(QAbstractListModel *liveHits READ liveHits CONSTANT)
    Q_PROPERTY(QAbstractListModel *movieHits READ movieHits CONSTANT)
    Q_PROPERTY(QAbstractListModel *seriesHits READ seriesHits CONSTANT)
    // The "all" scope's rows: headers, live rows and rows of four posters.
    Q_PROPERTY(QAbstractListModel *allRows READ allRows CONSTANT)

public:
    explicit SearchResultsState(std::shared_ptr<Clock> clock = Clock::system(),
                                SearchJobRunner runner = defaultSearchJobRunner(), QObject *parent = nullptr);
    ~SearchResultsState() override;

    const QString &query() const { return m_query; }
    SearchScope scope() const { return m_scope; }
    void setScope(SearchScope scope);
    const SearchHits &hits() const { return m_hits; }
    // Every match of each list (at most kSearchHitsPerList of them listed).
    int liveCount() const { return m_hits.liveCount; }
    int movieCount() const { return m_hits.movieCount; }
    int seriesCount() const { return m_hits.seriesCount; }
    int totalCount() const { return m_hits.total(); }
    bool queryEmpty() const { return normalizeSearchText(m_query).isEmpty(); }
    // A scope chip's label key (the scope by number, as QML hands its enum
    // values over) and its text: the label alone below one hit, else the
    // label, two blanks and the count.
    Q_INVOKABLE QString chipKey(int scope) const;
    Q_INVOKABLE QString chipText(const QString &label, int count) const;
    // "search_empty" for an empty query, else "search_found" with hits, else "search_none".
    QString statusKey() const;

    StreamItemFilterModel *liveHits() const { return m_hitModels[0]; }
    StreamItemFilterModel *movieHits() const { return m_hitModels[1]; }
    StreamItemFilterModel *seriesHits() const { return m_hitModels[2]; }
    SearchAllModel *allRows() const { return m_allRows; }
    // Where the hit models' lock and progress marks come from.
    void setUserState(AppSettings *settings, WatchHistoryStore *history);

    quint64 generation() const { return m_generation; }
    const std::optional<SearchIndex> &index() const { return m_index; }
    const std::optional<QString> &pendingQuery() const { return m_pending; }
    bool debouncePending() const { return m_debounce->isActive(); }

    // Every text change: restarts the 300 ms debounce that runs the search.
    Q_INVOKABLE void onQueryChanged(const QString &text);
    // Forgets the query and the hits; results still running are dropped.
    Q_INVOKABLE void clear();

    // Builds the index once, then answers the pending query.
    QCoro::Task<void> buildSearchIndex(SearchCatalogue catalogue);
    // Runs one query and applies its hits when it is still the newest.
    QCoro::Task<void> runSearch(QString text);
    // The pane has gone: nothing more is applied.
    void unmount();
    bool mounted() const { return m_mounted; }

signals:
    void resultsChanged();
    void scopeChanged();

private:
    bool current(quint64 generation) const { return m_mounted && generation == m_generation; }
    void applyHits(const QString &query, const SearchPositions &positions);

    std::shared_ptr<Clock> m_clock;
    SearchJobRunner m_runner;
    std::unique_ptr<Timer> m_debounce;
    QString m_query;
    SearchScope m_scope = SearchScope::all;
    quint64 m_generation = 0;
    std::optional<SearchIndex> m_index;
    std::optional<QString> m_pending;
    SearchHits m_hits;
    bool m_mounted = true;
    std::array<StreamItemListModel *, 3> m_listModels{};
    std::array<StreamItemFilterModel *, 3> m_hitModels{};
    SearchAllModel *m_allRows = nullptr;
};
