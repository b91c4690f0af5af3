/*
 * Trims the glibc heap; a no-op elsewhere.
 */
#include "core/heap_trim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void trimHeap()
{
#if defined(__GLIBC__)
    // 0 asks for no extra top padding.
    malloc_trim(0);
#endif
}
