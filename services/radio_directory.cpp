// The backend's radio directory: a JSON list of stations, or an object with
// its "radios" or "stations".

#include "services/api_client.h"

#include "core/app_log.h"
#include "core/build_settings.h"
#include "services/origin_manager.h"
#include "services/radio_parse.h"
#include "services/reply_json.h"

namespace {

HttpHeaders jsonAcceptHeader()
{
    return {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
}

} // namespace

QCoro::Task<QList<StreamItem>> ApiClient::fetchRadioDirectory()
{
    const QUrl url(backendRequestBase() + BuildSettings::current().radioDirectoryPath);
    std::shared_ptr<HttpClient> client = m_main;
    QList<StreamItem> stations;
    try {
        const HttpResponse response = co_await client->get(url, jsonAcceptHeader(), ReplyLimit::medium);
        const QByteArray body = co_await response.readBody();
        const QByteArray contentType = response.header("Content-Type");
        const JsonDoc doc = parseReplyJson(contentType, body);
        if (!doc.ok()) {
            // Directories that publish a playlist file instead of JSON.
            const QString text = decodeReplyText(contentType, body);
            if (text.contains(QLatin1String("#EXTINF")) || text.trimmed().startsWith(QLatin1String("#EXTM3U")))
                co_return parseRadioM3u(text.trimmed());
        }
        JsonView root = doc.root();
        if (root.isObject())
            root = pick(root, {"radios", "stations"});
        if (root.isArray())
            stations = parseRadioList(root);
        else
            AppLog::instance().warn(QStringLiteral("radio"),
                                    QStringLiteral("radio directory reply holds no station list (status %1)")
                                        .arg(response.status()));
    } catch (...) {
        // The transport failure already has its own "socket" line.
        stations.clear();
    }
    co_return stations;
}
