/*
 * Downloads the theme document and passes it to the settings, provided the controller still exists
 * and is not disposed when the download ends.
 */
#include "app/remote_theme_source.h"

#include "app/app_controller.h"
#include "core/app_settings.h"
#include "core/remote_theme.h"
#include "services/remote_theme_client.h"

#include <QPointer>

BackendRemoteThemeSource::BackendRemoteThemeSource(Fetch fetch) : m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [] { return RemoteThemeClient().fetch(); };
}

QCoro::Task<void> BackendRemoteThemeSource::refreshRemoteTheme(AppController *controller)
{
    QPointer<AppController> owner = controller;
    // The copy lives in the coroutine frame, so the callable lasts through the download even if
    // this object goes.
    const Fetch fetch = m_fetch;
    std::optional<JsonDoc> document;
    try {
        document = co_await fetch();
    } catch (...) {
        // An unreachable backend leaves the appearance as it is.
        co_return;
    }
    // owner is tested before isDisposed is called on it, as the controller may have been destroyed
    // during the wait.
    if (!document || !owner || owner->isDisposed() || !document->root().isObject())
        co_return;
    const RemoteThemeConfig config = RemoteThemeConfig::fromJson(document->root());
    try {
        co_await owner->settings()->applyRemoteTheme(config);
    } catch (...) {
        // A store that refuses the write keeps the previous appearance.
    }
}
