#pragma once

#include <QtGlobal>

// Limits of the in-memory cache of decoded artwork; set once at start-up.
struct ImageCacheLimits {
    int maxImages = 1000;
    qint64 maxBytes = 100ll * 1024 * 1024;

    static ImageCacheLimits &current();
};
