#pragma once

// What the search screen searches: one text per catalogue item (its
// haystack), the normaliser that the haystacks and the query both pass
// through, and the matcher. Pure functions over plain values, so the matching
// can run on a worker thread on copies of its input.

#include "core/models.h"

#include <QList>
#include <QString>
#include <QStringList>

// One haystack per item: name, year, genre, number and the name of the
// item's category (the first of `categories` with its id), joined by blanks.
QStringList searchHaystack(const QList<StreamItem> &items, const QList<Category> &categories);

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
// Normalises the query as typed, then matches each list.
SearchPositions searchWorker(const QString &query, const SearchHaystacks &haystacks);

struct SearchHits {
    QList<StreamItem> live;
    QList<StreamItem> movies;
    QList<StreamItem> series;
    int total() const { return int(live.size() + movies.size() + series.size()); }
};

// The catalogue as it was when the index was built, with its normalised
// haystacks parallel to each list.
struct SearchIndex {
    QList<StreamItem> live;
    QList<StreamItem> movies;
    QList<StreamItem> series;
    SearchHaystacks haystacks;
    int size() const { return int(live.size() + movies.size() + series.size()); }
};

// The items at the positions, in their order; positions outside a list are skipped.
SearchHits hitsFromIndices(const SearchIndex &index, const SearchPositions &positions);
