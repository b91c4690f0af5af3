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

// The names of the items as they are, in list order: what a hit's title rank
// is judged on once normalised.
QStringList searchTitles(const StreamItemList &items);

// Lower-cased (locale-free, with the simple case folding), then every
// character taken apart into its base and marks (canonical and compatibility
// forms, so full-width and half-width forms, ligatures and presentation forms
// become their plain letters), the marks of every script and the Arabic
// tatweel dropped, the Latin folding table applied (æ, ß, ø, ı...), the alef
// forms made a bare alef; the letters and digits of every script kept, every
// run of anything else made one blank, trimmed. Hangul syllables stay whole.
QString normalizeSearchText(const QString &text);

// The three haystack lists of the catalogue, in catalogue order.
struct SearchHaystacks {
    QStringList live;
    QStringList movies;
    QStringList series;
    bool operator==(const SearchHaystacks &) const = default;
};
SearchHaystacks normalizeHaystacks(SearchHaystacks input);

// What one list gives for a query: every match is counted, and at most
// kSearchHitsPerList positions are listed: the items whose whole title is
// the query first, then those whose title starts with it, then the other
// matches; each group in catalogue order.
struct SearchMatches {
    QList<int> positions;
    int total = 0;
    bool operator==(const SearchMatches &) const = default;
};

// The matches of each list.
struct SearchPositions {
    SearchMatches live;
    SearchMatches movies;
    SearchMatches series;
    bool operator==(const SearchPositions &) const = default;
};

// The most hits one list shows.
inline constexpr int kSearchHitsPerList = 80;
// Below this many items (the three lists together) indexing and matching run
// on the GUI thread; from it on, on a worker.
inline constexpr int kSearchWorkerThreshold = 1500;

// Every blank-separated token of the normalised query occurs in the haystack.
bool matchesAllTokens(const QString &haystack, const QString &normalizedQuery);
// How a matching item ranks: its normalised title is the query, starts with
// it, or neither.
enum class SearchRank { wholeTitle, titlePrefix, other };
SearchRank searchRank(QStringView normalizedTitle, QStringView normalizedQuery);
// The reference matcher, one title at a time: the matches of the normalised
// haystacks, ranked by the normalised titles parallel to them.
SearchMatches matchScope(const QStringList &haystacks, const QStringList &titles, const QString &normalizedQuery);

// The normalised haystacks of one list, compactly: their UTF-8 one after the
// other in one buffer, each ended by a line feed (which no normalised text
// holds, so no match runs across two). `starts` has one entry per haystack
// and one past the last. Each haystack begins with the item's normalised
// title, which ends at `titleEnds` of its row. Built once per screen, then
// only read, from any thread.
struct SearchHaystackBuffer {
    std::string text;
    std::vector<quint32> starts{0};
    std::vector<quint32> titleEnds;
    qsizetype size() const { return qsizetype(starts.size()) - 1; }
    std::string_view at(qsizetype i) const
    {
        return std::string_view(text).substr(starts[size_t(i)], starts[size_t(i) + 1] - starts[size_t(i)] - 1);
    }
    std::string_view titleAt(qsizetype i) const
    {
        return std::string_view(text).substr(starts[size_t(i)], titleEnds[size_t(i)] - starts[size_t(i)]);
    }
};
// Normalises the haystacks of `items` into a buffer. Large lists are cut into
// parts normalised on `threads` threads at once.
SearchHaystackBuffer buildHaystackBuffer(const StreamItemList &items, const QList<Category> &categories,
                                         int threads = 1);
// The threads a large index is built on: all cores but one, left to the GUI.
int searchBuildThreads();
// The same as the reference matcher over the texts and titles. The longest
// token is looked for first over the whole buffer (one fast substring scan);
// the others only inside the haystacks it was found in.
SearchMatches matchScope(const SearchHaystackBuffer &haystacks, const QString &normalizedQuery);

// The three lists' buffers of an index: immutable once built, handed to the
// matching worker as they are (never written again, so never shared mutable).
struct SearchHaystackBuffers {
    SearchHaystackBuffer live, movies, series;
};
// The worker's body: normalises the query as typed, then matches each list.
SearchPositions searchWorker(const QString &query, const SearchHaystackBuffers &haystacks);

// The listed items of each list and the number of matches of each (which
// may be more than are listed).
struct SearchHits {
    QList<StreamItem> live;
    QList<StreamItem> movies;
    QList<StreamItem> series;
    int liveCount = 0;
    int movieCount = 0;
    int seriesCount = 0;
    int total() const { return liveCount + movieCount + seriesCount; }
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

// The items at the positions, in their order; positions outside a list are
// skipped. The counts are the lists' match totals.
SearchHits hitsFromIndices(const SearchIndex &index, const SearchPositions &positions);
