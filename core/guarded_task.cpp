#include "core/guarded_task.h"

#include "core/crash_log.h"

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (...) {
        logFatal(tag, std::current_exception());
    }
}

} // namespace

void spawnGuarded(QCoro::Task<void> task, const QString &tag)
{
    // The wrapper runs on by itself; dropping its handle detaches it.
    guarded(std::move(task), tag);
}
