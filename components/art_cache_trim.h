#pragma once

// The start-up trim of the artwork folder: the running cache enforces its
// entry limit and stale period, but only this keeps the folder's bytes under
// a cap.

#include <QString>

#include <functional>

struct ArtTrimResult {
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0;
    int deleted = 0;
};

inline constexpr qint64 kArtCacheMaxBytes = 200ll * 1024 * 1024;

// Counts the cache's own files below `folder` (recursively; names as
// artCacheFileName makes them, so never an index ending ".json"); when they
// total more than `maxBytes`, deletes the oldest by modification time until
// the total is at most `maxBytes`. A file that cannot be deleted stays counted
// and the next is tried. A missing folder, or a link in its place, is left
// alone; links below it are neither followed nor deleted, and files of other
// names are neither counted nor deleted. `remove` deletes one file
// (QFile::remove when empty).
ArtTrimResult trimArtCache(const QString &folder, qint64 maxBytes = kArtCacheMaxBytes,
                           const std::function<bool(const QString &)> &remove = {});

// Creates the process-wide cache and starts the trim of its folder on a
// worker thread; returns at once: start-up does not wait for it. Files the
// cache index still lists may go; the cache takes such a file as a miss.
void startArtCacheTrim();
