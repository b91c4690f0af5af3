/*
 * Opens the programme guide of a channel in a panel. showEpgGuideForItem picks the listing
 * (cached, current or empty) and passes it to showEpgGuide, which builds the dialog and finishes
 * when it closes. Names, items and listings are taken by value because a coroutine can outlive its
 * caller's variables.
 */
#include "epg_guide.h"

#include "app/app_controller.h"
#include "components/dialog_host.h"
#include "services/epg_service.h"

#include <QPointer>
#include <QUrl>

QCoro::Task<void> showEpgGuide(QString channelName, QObject *context, EpgListing listing)
{
    QQmlComponent *panel = dialogComponent(context, QUrl(QStringLiteral("qrc:/Tarvelion/screens/epg/EpgGuidePanel.qml")));
    auto shown = showAppDialog(context, panel, QStringLiteral("epg-guide"),
                               {{QStringLiteral("channelName"), channelName},
                                {QStringLiteral("listing"), QVariant::fromValue(listing)}});
    co_await std::move(shown);
}

QCoro::Task<void> showEpgGuideForItem(QObject *context, AppController *controller, StreamItem item)
{
    QPointer<QObject> mounted = context;
    if (!controller || controller->isDisposed())
        co_return;
    auto cachedFor = [&]() -> std::optional<EpgListing> {
        std::optional<EpgListing> found = controller->epg() ? controller->epg()->getCached(item.id) : std::nullopt;
        // The controller holds one current listing, so the channel has to match, or another
        // channel's programmes would appear under this name.
        if (!found && controller->currentEpg() && controller->currentEpg()->channelId == item.id)
            found = controller->currentEpg();
        return found;
    };
    std::optional<EpgListing> listing = cachedFor();
    if (!listing) {
        // Only schedules the warm-up: the cache usually fills for the next open.
        controller->warmEpg({item});
        listing = cachedFor();
    }
    // The context may have been destroyed since the start; a dialog needs a living one.
    if (!mounted)
        co_return;
    EpgListing shown = listing ? *listing : EpgListing::empty(item.id);
    auto guide = showEpgGuide(item.name, mounted.data(), std::move(shown));
    co_await std::move(guide);
}
