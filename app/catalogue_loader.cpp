/*
 * Loads the provider's catalogue straight into the controller: six lists in a fixed order, then
 * the radios, and on request the details of one item. Each load carries a generation number. After
 * a wait the controller may be gone or a newer load may have begun, so both are checked before a
 * result is stored, and an overtaken load ends quietly.
 */
#include "app/catalogue_loader.h"

#include "app/app_controller.h"
#include "core/app_log.h"
#include "core/crash_log.h"
#include "services/api_client.h"
#include "services/provider_credentials.h"
#include "services/provider_parse.h"
#include "services/radio_builtin.h"
#include "services/radio_parse.h"

#include <QPointer>

// An empty path selects the built-in asset. The leading :: is needed because the parameter hides
// the function of the same name.
ProviderCatalogueLoader::ProviderCatalogueLoader(std::shared_ptr<ApiClient> api, QString builtInRadiosPath)
    : m_api(std::move(api)), m_radiosPath(builtInRadiosPath.isEmpty() ? ::builtInRadiosPath() : builtInRadiosPath)
{
}

QCoro::Task<void> ProviderCatalogueLoader::loadCatalogue(AppController *controller, bool reset, quint64 generation)
{
    QPointer<AppController> ctl(controller);
    std::shared_ptr<ApiClient> api = m_api;
    // QPointer turns null when the controller is destroyed, so it is tested before the call
    // through it. Capturing by reference works because the lambda is used only inside this
    // coroutine, whose frame holds the locals.
    auto current = [&] { return ctl && ctl->isCurrentLoad(generation); };
    if (!current())
        co_return;

    // Read once, so all six requests use the same account even if the device status changes during
    // the load.
    const ProviderCredentials creds = providerCredentials(ctl->deviceStatus());
    std::exception_ptr failure;
    try {
        // One action at a time, each list stored as soon as it is parsed, so
        // the screens fill while the rest is still on its way.
        JsonDoc doc = co_await api->fetchList(QStringLiteral("get_live_categories"), creds.password, creds.userName);
        // Returning here also skips the radios and the notify, which the newer load sees to
        // itself.
        if (!current())
            co_return;
        ctl->setLiveCategories(parseCategories(doc.root()));

        doc = co_await api->fetchList(QStringLiteral("get_live_streams"), creds.password, creds.userName);
        if (!current())
            co_return;
        ctl->setLiveItems(parseStreamItems(doc.root(), QStringLiteral("live")));

        doc = co_await api->fetchList(QStringLiteral("get_vod_categories"), creds.password, creds.userName);
        if (!current())
            co_return;
        ctl->setVodCategories(parseCategories(doc.root()));

        doc = co_await api->fetchList(QStringLiteral("get_vod_streams"), creds.password, creds.userName);
        if (!current())
            co_return;
        ctl->setVodItems(parseStreamItems(doc.root(), QStringLiteral("movie")));

        doc = co_await api->fetchList(QStringLiteral("get_series_categories"), creds.password, creds.userName);
        if (!current())
            co_return;
        ctl->setSeriesCategories(parseCategories(doc.root()));

        doc = co_await api->fetchList(QStringLiteral("get_series"), creds.password, creds.userName);
        if (!current())
            co_return;
        ctl->setSeriesItems(parseStreamItems(doc.root(), QStringLiteral("series")));
        // Drops the series reply now instead of at the end of the try block, before the selection
        // is made.
        doc = JsonDoc();

        if (reset) {
            const QList<StreamItem> &live = ctl->liveItems();
            ctl->setCurrentItem(live.isEmpty() ? std::nullopt : std::optional<StreamItem>(live.first()));
        } else if (!ctl->currentItem()) {
            ctl->setCurrentItem(ctl->pickStartupChannel());
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        if (!current())
            co_return;
        AppLog::instance().warn(QStringLiteral("catalogue"),
                                QStringLiteral("catalogue load stopped: %1").arg(exceptionText(failure)));
        // If get_vod_streams fails, the live lists and the movie categories are already new. A
        // reset load clears those too; without reset they stay, and the movie items and series
        // keep what they held before.
        if (reset) {
            ctl->setLiveCategories({});
            ctl->setLiveItems({});
            ctl->setVodCategories({});
            ctl->setVodItems({});
            ctl->setSeriesCategories({});
            ctl->setSeriesItems({});
            ctl->setCurrentItem(std::nullopt);
        }
    }

    co_await loadRadios(ctl, generation);
    if (!current())
        co_return;
    ctl->notify();
}

// Merges the built-in stations with the backend's directory. If either fails, one source alone is
// used: with the directory down, the second read of the asset supplies the list; with the asset
// unreadable, the directory does.
QCoro::Task<void> ProviderCatalogueLoader::loadRadios(AppController *controller, quint64 generation)
{
    QPointer<AppController> ctl(controller);
    // The members are copied to locals so that nothing of the loader is read after the first wait.
    std::shared_ptr<ApiClient> api = m_api;
    const QString path = m_radiosPath;
    auto current = [&] { return ctl && ctl->isCurrentLoad(generation); };
    if (!current())
        co_return;

    QList<StreamItem> stations;
    bool builtInFailed = false;
    QString why;
    try {
        const QList<StreamItem> builtIn = co_await loadBuiltInRadios(path);
        const QList<StreamItem> backend = co_await api->fetchRadioDirectory();
        stations = mergeRadioLists(builtIn, backend);
    } catch (const std::exception &e) {
        // Set for a failed directory request or merge as well, not just for the asset.
        builtInFailed = true;
        why = QString::fromUtf8(e.what());
    }
    // The retry sits outside the handler because co_await is not allowed inside a catch block.
    if (builtInFailed) {
        if (!current())
            co_return;
        AppLog::instance().warn(QStringLiteral("radio"), why);
        // The asset again on its own; when that fails too, the backend's list.
        bool again = true;
        try {
            stations = co_await loadBuiltInRadios(path);
        } catch (...) {
            again = false;
        }
        if (!again) {
            if (!current())
                co_return;
            // A failure here is not caught: it goes to the caller and the controller's radios stay
            // as they were.
            stations = co_await api->fetchRadioDirectory();
        }
    }
    if (!current())
        co_return;
    ctl->setRadios(std::move(stations));
}

namespace {

// The details action of an item and its parameters, in the order sent.
QPair<QString, QList<QPair<QString, QString>>> detailsRequest(const StreamItem &item)
{
    if (item.type == QLatin1String("series"))
        return {QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), item.id}}};
    return {QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), item.id}, {QStringLiteral("stream_id"), item.id}}};
}

} // namespace

// The controller must exist when the call is made; it is read once for the credentials and not
// used after the wait, so no QPointer is needed.
QCoro::Task<JsonDoc> ProviderCatalogueLoader::fetchDetailsReply(AppController *controller, StreamItem item)
{
    const ProviderCredentials creds = providerCredentials(controller->deviceStatus());
    std::shared_ptr<ApiClient> api = m_api;
    const auto request = detailsRequest(item);
    co_return co_await api->callAction(request.first, request.second, creds.password, creds.userName);
}
