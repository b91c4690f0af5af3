// The controller's catalogue operations over the provider.

#include "app/app_controller.h"

#include "app/app_logging.h"
#include "core/app_log.h"
#include "core/app_settings.h"
#include "core/crash_log.h"
#include "services/catalogue_loader.h"
#include "services/http_client.h"
#include "services/provider_credentials.h"

#include <QElapsedTimer>

namespace {

// Steps not named here, whatever their number, count as live.
CatalogueKind kindOfStep(CatalogueStep step)
{
    switch (step) {
    case CatalogueStep::vodCategories:
    case CatalogueStep::vodItems:
        return CatalogueKind::movie;
    case CatalogueStep::seriesCategories:
    case CatalogueStep::seriesItems:
        return CatalogueKind::series;
    default:
        return CatalogueKind::live;
    }
}

// An exception_ptr shows its type only when rethrown, so it is thrown and caught here. The pointer
// must not be null; the caller asks only after a failure.
bool isReplyTooLarge(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        return e.kind() == HttpFailureKind::tooLarge;
    } catch (...) {
        return false;
    }
}

} // namespace

// Files one loaded list under its kind. A category step uses only the categories; an item step
// passes its index along when the loader made one, and otherwise hands over the items alone.
void AppController::storeCataloguePart(CataloguePart part)
{
    const CatalogueKind kind = kindOfStep(part.step);
    if (isCategoryStep(part.step))
        m_catalogue->setCategories(kind, std::move(part.categories));
    else if (part.index)
        m_catalogue->setItems(kind, std::move(part.items), std::move(*part.index));
    else
        m_catalogue->setItems(kind, std::move(part.items));
}

// Runs the loader with a sink that stores each list in m_catalogue, then picks the current item,
// then loads the radios. A newer generation makes this load stop at its next check without
// touching the lists, the selection or the log.
QCoro::Task<void> AppController::loadCatalogue(bool reset, quint64 generation)
{
    std::shared_ptr<CatalogueLoader> loader = m_deps.catalogue;
    if (!loader)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    // The order matters: isCurrentLoad is a member call, so alive has to be known true before it.
    auto current = [alive, this, generation] { return *alive && isCurrentLoad(generation); };
    if (!current())
        co_return;

    const ProviderCredentials creds = providerCredentials(m_deviceStatus);
    QElapsedTimer stopwatch;
    stopwatch.start();
    std::exception_ptr failure;
    // Lists come in step order, so the number stored names the step that
    // failed.
    int stored = 0;
    CatalogueSink sink;
    sink.wanted = current;
    // The sink refers to the local counter, which stays valid because this coroutine waits for
    // loadParts to finish. If two lists are stored and the next one fails, stored is 2 and
    // CatalogueStep(2) is the step reported below.
    sink.store = [this, current, &stored](CataloguePart part) {
        if (!current())
            return;
        // Each list is stored as soon as it is ready, so the screens fill
        // while the rest is still on its way.
        storeCataloguePart(std::move(part));
        ++stored;
    };
    try {
        QCoro::Task<void> loading = loader->loadParts(creds, std::move(sink));
        co_await std::move(loading);
        if (!current())
            co_return;
        qCDebug(lcApp).nospace() << "catalogue loaded in " << stopwatch.elapsed() << " ms: " << liveItems().size()
                                 << " live, " << vodItems().size() << " movies, " << seriesItems().size() << " series";
        // A reset load selects the first live channel even if something was selected; any other
        // load leaves an existing selection alone.
        if (reset) {
            const StreamItemList &live = liveItems();
            setCurrentItem(live.isEmpty() ? std::nullopt : std::optional<StreamItem>(live.first()));
        } else if (!currentItem()) {
            setCurrentItem(pickStartupChannel());
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // The failure of an overtaken load is dropped without a log line, as the lists now belong
        // to the newer load.
        if (!current())
            co_return;
        AppLog::instance().warn(QStringLiteral("catalogue"),
                                QStringLiteral("catalogue load stopped: %1").arg(exceptionText(failure)));
        if (isReplyTooLarge(failure)) {
            AppLog::instance().error(QStringLiteral("catalogue"),
                                     QStringLiteral("the %1 list is larger than a catalogue list may be")
                                         .arg(catalogueAction(CatalogueStep(stored))));
            emit catalogueListTooLarge(kindOfStep(CatalogueStep(stored)));
        }
        // Only a reset load empties everything. Otherwise the lists stored before the failure
        // stay, next to the earlier contents of those not reached.
        if (reset) {
            m_catalogue->clearCatalogue();
            setCurrentItem(std::nullopt);
        }
    }

    // Radios are loaded after a failed catalogue too, as they do not depend on its lists.
    co_await loadRadios(generation);
    if (!current())
        co_return;
    emit changed();
}

QCoro::Task<void> AppController::loadRadios(quint64 generation)
{
    std::shared_ptr<CatalogueLoader> loader = m_deps.catalogue;
    if (!loader)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    auto current = [alive, this, generation] { return *alive && isCurrentLoad(generation); };
    if (!current())
        co_return;
    const QList<StreamItem> stations = co_await loader->loadRadios();
    if (!current())
        co_return;
    setRadios(StreamItemList(stations));
}

// Returns the last watched channel if the startup setting is on and its id is still in the live
// list, else the first one. Empty only when there are no live channels.
std::optional<StreamItem> AppController::pickStartupChannel() const
{
    const StreamItemList &live = liveItems();
    if (live.isEmpty())
        return std::nullopt;
    const QString last = m_settings->lastLiveId();
    if (m_settings->startup() && !last.isEmpty()) {
        const qsizetype row = live.indexOfId(last);
        if (row >= 0)
            return live.at(row);
    }
    return live.first();
}

// Throws when there is no catalogue loader, and a failed request reaches the caller as well. After
// the wait only the reply and the item copy are used, so no alive check is needed.
QCoro::Task<ContentDetails> AppController::fetchDetails(StreamItem item)
{
    if (!m_deps.catalogue)
        throw std::runtime_error("no provider to ask for details");
    std::shared_ptr<CatalogueLoader> catalogue = m_deps.catalogue;
    const JsonDoc reply = co_await catalogue->fetchDetailsReply(providerCredentials(m_deviceStatus), item);
    if (item.type == QLatin1String("series"))
        co_return ContentDetails::fromSeriesInfo(reply.root(), item);
    co_return ContentDetails::fromVodInfo(reply.root(), item);
}
