#include "core/page_prefault.h"

#include <QThreadPool>

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void prefaultPagesAhead(void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || page == std::uintptr_t(-1))
        return;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin)
        return;
    // A pool of its own: the shared pool may be busy reading the reply before
    // this one, and prefaulting only helps while it runs ahead of the writes.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(5000);
        return p;
    }();
    pool->start([begin, end] {
        // A kernel without it answers EINVAL; an unmapped range, ENOMEM. The
        // pages then fault in as they are written, as they would have.
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    });
#else
    (void)data;
    (void)bytes;
#endif
}
