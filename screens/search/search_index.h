#pragma once

// What the search screen searches: one text per catalogue item (its
// haystack), the normaliser that the haystacks and the query both pass
// through, and the matcher. Pure functions over plain values, so the matching
// can run on a worker thread on copies of its input.

#include "core/models.h"
#include "core/stream_item_list.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

// One haystack per item: name, year, genre, number and the name of the
// item's category (the first of `categories` with its id), joined by blanks.
QStringList searchHaystack(const StreamItemList &items, const QList<Category> &categories);

// Lower-cased (locale-free), accents folded, Arabic marks dropped, every run
// of anything but a-z, 0-9 and the Arabic block made one blank, trimmed.
QString normalizeSearchText(const QString &text);

// The three haystack lists of the catalogue, in catalogue order.
struct SearchHaystacks {
    QStringList live;
    QStringList movies;
    QStringList series;
    bool operator==(const SearchHaystacks &) const = default;
};
SearchHaystacks normalizeHaystacks(SearchHaystacks input);

// Matching positions in each list.
struct SearchPositions {
    QList<int> live;
    QList<int> movies;
    QList<int> series;
    bool operator==(const SearchPositions &) const = default;
};

// The most hits one list gives; the first ones in catalogue order, unranked.
inline constexpr int kSearchHitsPerList = 80;
// Below this many items (the three lists together) indexing and matching run
// on the GUI thread; from it on, on a worker.
inline constexpr int kSearchWorkerThreshold = 1500;

// Every blank-separated token of the normalised query occurs in the haystack.
bool matchesAllTokens(const QString &haystack, const QString &normalizedQuery);
// The positions of the matching haystacks, at most kSearchHitsPerList.
QList<int> matchScope(const QStringList &haystacks, const QString &normalizedQuery);

// The normalised haystacks of one list, compactly: their UTF-8 one after the
// other in one buffer, each ended by a line feed (which no normalised text
// holds, so no match runs across two). `starts` has one entry per haystack
// and one past the last. Built once per screen, then only read, from any
// thread.
struct SearchHaystackBuffer {
    std::string text;
    std::vector<quint32> starts{0};
    qsizetype size() const { return qsizetype(starts.size()) - 1; }
    std::string_view at(qsizetype i) const
    {
        return std::string_view(text).substr(starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)] - 1);
    }
};
// Normalises the haystacks of `items` into a buffer. Large lists are cut into
// parts normalised on `threads` threads at once.
SearchHaystackBuffer buildHaystackBuffer(const StreamItemList &items, const QList<Category> &categories,
                                         int threads = 1);
// The threads a large index is built on: all cores but one, left to the GUI.
int searchBuildThreads();
// The same as matchScope over the texts: the first kSearchHitsPerList
// positions in list order whose haystack holds every token. The longest
// token is looked for first over the whole buffer (one fast substring scan);
// the others only inside the haystacks it was found in.
QList<int> matchScope(const SearchHaystackBuffer &haystacks, const QString &normalizedQuery);

// The three lists' buffers of an index: immutable once built, handed to the
// matching worker as they are (never written again, so never shared mutable).
struct SearchHaystackBuffers {
    SearchHaystackBuffer live, movies, series;
};
// The worker's body: normalises the query as typed, then matches each list.
SearchPositions searchWorker(const QString &query, const SearchHaystackBuffers &haystacks);

struct SearchHits {
    QList<StreamItem> live;
    QList<StreamItem> movies;
    QList<StreamItem> series;
    int total() const { return int(live.size() + movies.size() + series.size()); }
};

// What one query hands to the worker: the query as typed and the index's
// buffers (shared, read-only).
struct SearchWorkerMessage {
    QString q;
    std::shared_ptr<const SearchHaystackBuffers> haystacks;
};

// The catalogue as it was when the index was built (shared with the store,
// never copied), with its normalised haystacks parallel to each list.
struct SearchIndex {
    StreamItemList live;
    StreamItemList movies;
    StreamItemList series;
    std::shared_ptr<const SearchHaystackBuffers> haystacks = std::make_shared<SearchHaystackBuffers>();
    int size() const { return int(live.size() + movies.size() + series.size()); }
    SearchWorkerMessage workerMessage(const QString &query) const { return {query, haystacks}; }
};

// The items at the positions, in their order; positions outside a list are skipped.
SearchHits hitsFromIndices(const SearchIndex &index, const SearchPositions &positions);
