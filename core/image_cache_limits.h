#pragma once

#include <QtGlobal>

// Limits of the in-memory cache of decoded artwork (the artwork cache keeps
// at most this many decoded images, of at most this many bytes together, and
// reads them when it is made). Start-up sets them before the cache is made.
struct ImageCacheLimits {
    int maxImages = 120;
    qint64 maxBytes = 64ll * 1024 * 1024;

    static ImageCacheLimits &current();
};
