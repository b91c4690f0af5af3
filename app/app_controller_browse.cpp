// The browse screen's lists that the controller answers: recent channels and
// continue watching, looked up in the catalogue in one pass each.

#include "app/app_controller.h"

#include "core/app_settings.h"
#include "core/watch_history_store.h"

#include <string>
#include <unordered_map>

namespace {

// The first row of each wanted id, in the order of `ids`; ids without a row
// are skipped. One scan of the list, which ends as soon as every id is found.
std::vector<int> firstRowsOfIds(const StreamItemList &list, const QStringList &ids)
{
    std::unordered_map<std::string, int> wanted;
    for (const QString &id : ids) {
        if (!id.isEmpty())
            wanted.emplace(id.toStdString(), -1);
    }
    size_t missing = wanted.size();
    for (qsizetype row = 0; row < list.size() && missing > 0; ++row) {
        const QUtf8StringView v = list.utf8(row, StreamField::id);
        const auto it = wanted.find(std::string(v.data(), size_t(v.size())));
        if (it != wanted.end() && it->second < 0) {
            it->second = int(row);
            --missing;
        }
    }
    std::vector<int> rows;
    for (const QString &id : ids) {
        const auto it = wanted.find(id.toStdString());
        if (it != wanted.end() && it->second >= 0)
            rows.push_back(it->second);
    }
    return rows;
}

QList<StreamItem> itemsOfRows(const StreamItemList &list, const std::vector<int> &rows)
{
    QList<StreamItem> out;
    out.reserve(qsizetype(rows.size()));
    for (const int row : rows)
        out.append(list.at(row));
    return out;
}

} // namespace

std::vector<int> AppController::recentLiveRows() const
{
    return firstRowsOfIds(liveItems(), m_settings->recentLiveIds());
}

std::vector<int> AppController::continueWatchingRows(const QString &kind) const
{
    QStringList ids;
    if (kind == QLatin1String("movie")) {
        for (const WatchEntry &e : m_history->continueMovies())
            ids << e.id;
        return firstRowsOfIds(vodItems(), ids);
    }
    if (kind == QLatin1String("series")) {
        for (const WatchEntry &e : m_history->continueSeries())
            ids << e.seriesId;
        return firstRowsOfIds(seriesItems(), ids);
    }
    return {};
}

QList<StreamItem> AppController::recentLiveChannels() const
{
    return itemsOfRows(liveItems(), recentLiveRows());
}

QList<StreamItem> AppController::continueWatching(const QString &kind) const
{
    if (kind == QLatin1String("movie"))
        return itemsOfRows(vodItems(), continueWatchingRows(kind));
    if (kind == QLatin1String("series"))
        return itemsOfRows(seriesItems(), continueWatchingRows(kind));
    return {};
}
