/*
 * Holds the one shared ImageCacheLimits, made on first use and changeable through the reference.
 */
#include "core/image_cache_limits.h"

ImageCacheLimits &ImageCacheLimits::current()
{
    static ImageCacheLimits limits;
    return limits;
}
