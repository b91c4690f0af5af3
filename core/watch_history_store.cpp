#include "core/watch_history_store.h"

WatchHistoryStore::WatchHistoryStore(QObject *parent) : QObject(parent) {}

QCoro::Task<void> WatchHistoryStore::load()
{
    m_loaded = true;
    co_return;
}
