#include "app/remote_theme_source.h"

#include "core/remote_theme.h"
#include "services/remote_theme_client.h"


BackendRemoteThemeSource::BackendRemoteThemeSource(Fetch fetch) : m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [] { return RemoteThemeClient().fetch(); };
}

QCoro::Task<std::optional<RemoteThemeConfig>> BackendRemoteThemeSource::fetchRemoteTheme()
{
    const Fetch fetch = m_fetch;
    std::optional<JsonDoc> document;
    try {
        document = co_await fetch();
    } catch (...) {
        // An unreachable backend leaves the appearance as it is.
        co_return std::nullopt;
    }
    if (!document || !document->root().isObject())
        co_return std::nullopt;
    co_return RemoteThemeConfig::fromJson(document->root());
}
