/*
 * Keeps one current backend origin for the process and moves URLs onto it. Start-up probes the
 * configured origins one by one and takes the first healthy one; after a failed request failOver()
 * switches without a probe. Both go through setCurrent(), which also stores the id, so the next
 * start probes that origin first. Until one is chosen, rewriteUrl() leaves URLs alone and
 * backendRequestBase() gives the configured default.
 */
#include "services/origin_manager.h"

#include "core/build_settings.h"
#include "core/prefs_store.h"
#include "services/http_client.h"

namespace {

// Text without a scheme, such as "backend/api", parses as a path and gives an empty host, which
// callers must skip.
QString hostOf(const QString &url)
{
    const QUrl parsed(url);
    return parsed.isValid() ? parsed.host().toLower() : QString();
}

} // namespace

OriginManager &OriginManager::instance()
{
    static OriginManager manager;
    return manager;
}

QList<BackendOrigin> OriginManager::origins() const
{
    const BuildSettings &s = BuildSettings::current();
    QList<BackendOrigin> out;
    if (!s.defaultBackendUrl.isEmpty())
        out.append({1, s.defaultBackendUrl});
    if (!s.secondOriginUrl.isEmpty())
        out.append({13, s.secondOriginUrl});
    if (!s.thirdOriginUrl.isEmpty())
        out.append({14, s.thirdOriginUrl});
    return out;
}

QSet<QString> OriginManager::configuredHosts() const
{
    QSet<QString> hosts;
    for (const BackendOrigin &o : origins()) {
        const QString host = hostOf(o.url);
        if (!host.isEmpty())
            hosts.insert(host);
    }
    return hosts;
}

QCoro::Task<void> OriginManager::selectAtStartup()
{
    if (!m_probeClient)
        m_probeClient = std::make_shared<PlatformHttpClient>();
    const QList<BackendOrigin> all = origins();
    if (all.isEmpty())
        co_return;

    const std::optional<qint64> stored = PrefsStore::instance().getInt(storedOriginKey);
    QList<BackendOrigin> order;
    if (stored) {
        for (const BackendOrigin &o : all) {
            if (o.id == *stored)
                order.append(o);
        }
    }
    // With 13 stored and all three origins configured the order is 13, 1, 14; a stored id that is
    // no longer configured adds nothing.
    for (const BackendOrigin &o : all) {
        if (!order.contains(o))
            order.append(o);
    }

    // Probes run one after another, so three silent origins take about 3 x 2500 ms = 7.5 s before
    // the fallback.
    for (const BackendOrigin &o : order) {
        if (co_await probe(o.url)) {
            setCurrent(o.id, o.url);
            co_return;
        }
    }
    setCurrent(all.first().id, all.first().url);
}

QCoro::Task<bool> OriginManager::probe(QString originUrl)
{
    const QString path = BuildSettings::current().originProbePath;
    if (path.isEmpty())
        co_return false;
    if (!m_probeClient)
        m_probeClient = std::make_shared<PlatformHttpClient>();
    const std::shared_ptr<HttpClient> client = m_probeClient;

    HttpRequest request;
    request.method = "HEAD";
    request.url = QUrl(originUrl + path);
    request.cancel = HttpCancelToken::withDeadline(probeTimeoutMs);
    try {
        const HttpResponse response = co_await client->send(request);
        // A 404 or 405 still shows a server that answers; 503 counts as unhealthy.
        co_return response.status() < 500;
    } catch (...) {
        // Unreachable, too slow or malformed: unhealthy, and nothing to log.
    }
    co_return false;
}

void OriginManager::setCurrent(int id, const QString &url)
{
    m_current = url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
    PrefsStore::instance().setInt(storedOriginKey, id);
}

bool OriginManager::failOver(const QUrl &failedUrl)
{
    const QList<BackendOrigin> all = origins();
    if (all.size() < 2)
        return false;
    const QString failedHost = failedUrl.host().toLower();
    const BackendOrigin *picked = nullptr;
    // The host of the failed URL decides, not the current origin, so repeated failures of one host
    // pick the same origin.
    for (const BackendOrigin &o : all) {
        const QString host = hostOf(o.url);
        if (!host.isEmpty() && host != failedHost) {
            picked = &o;
            break;
        }
    }
    if (!picked)
        picked = &all.first();
    setCurrent(picked->id, picked->url);
    return true;
}

QUrl OriginManager::rewriteUrl(const QUrl &url) const
{
    if (m_current.isEmpty())
        return url;
    const QSet<QString> hosts = configuredHosts();
    if (hosts.isEmpty() || !hosts.contains(url.host().toLower()))
        return url;
    const QUrl origin(m_current);
    QUrl out = url;
    // A user name and password inside the URL are dropped; path, query and fragment stay.
    out.setUserInfo(QString());
    out.setScheme(origin.scheme());
    out.setHost(origin.host());
    // port() is -1 when the origin names none, and setting that clears the old port, so the
    // scheme's default applies.
    out.setPort(origin.port());
    return out;
}

void OriginManager::resetForTesting()
{
    m_current.clear();
    m_probeClient.reset();
}

QString backendBaseUrl()
{
    // Trimming comes first, as a space after the last "/" would hide it from the check.
    QString base = backendRequestBase().trimmed();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString backendRequestBase()
{
    const QString current = OriginManager::instance().current();
    return current.isEmpty() ? BuildSettings::current().defaultBackendUrl : current;
}
