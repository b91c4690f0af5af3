// The controller's catalogue operations over the provider.

#include "app/app_controller.h"

#include "core/app_settings.h"

std::optional<StreamItem> AppController::pickStartupChannel() const
{
    if (m_liveItems.isEmpty())
        return std::nullopt;
    const QString last = m_settings->lastLiveId();
    if (m_settings->startup() && !last.isEmpty()) {
        for (const StreamItem &item : m_liveItems) {
            if (item.id == last)
                return item;
        }
    }
    return m_liveItems.first();
}

QCoro::Task<ContentDetails> AppController::fetchDetails(StreamItem item)
{
    if (!m_deps.catalogue)
        throw std::runtime_error("no provider to ask for details");
    std::shared_ptr<CatalogueLoader> catalogue = m_deps.catalogue;
    const JsonDoc reply = co_await catalogue->fetchDetailsReply(this, item);
    if (item.type == QLatin1String("series"))
        co_return ContentDetails::fromSeriesInfo(reply.root(), item);
    co_return ContentDetails::fromVodInfo(reply.root(), item);
}
