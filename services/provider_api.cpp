// The provider player API on the backend: the list call of the catalogue
// actions and the object call of the details (and guide) actions.

#include "services/api_client.h"

#include "core/build_settings.h"
#include "services/origin_manager.h"
#include "services/reply_json.h"

#include <stdexcept>

namespace {

// A provider reply that must not be read as data: an error page or an error
// object in place of a catalogue list would otherwise wipe the catalogue.
class ProviderStatusError : public std::runtime_error {
public:
    ProviderStatusError(const QString &action, int status)
        : std::runtime_error(QStringLiteral("provider action %1 answered with status %2")
                                 .arg(action)
                                 .arg(status)
                                 .toStdString())
    {
    }
};

HttpHeaders jsonAcceptHeader()
{
    return {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
}

JsonDoc emptyJsonList()
{
    return JsonDoc::parse(std::string_view("[]"));
}

QCoro::Task<JsonDoc> providerReply(std::shared_ptr<HttpClient> client, QString action, QUrl url, qint64 maxBodyBytes)
{
    const HttpResponse response = co_await client->get(url, jsonAcceptHeader(), maxBodyBytes);
    if (response.status() >= 400) {
        co_await response.discardBody();
        throw ProviderStatusError(action, response.status());
    }
    const JsonDoc doc = co_await readReplyJson(response);
    if (!doc.ok())
        throw std::runtime_error(QStringLiteral("provider action %1 answered with invalid JSON: %2")
                                     .arg(action, doc.error())
                                     .toStdString());
    co_return doc;
}

} // namespace

QUrl ApiClient::providerUrl(const QString &action, const QList<QPair<QString, QString>> &params,
                            const QString &password, const QString &userName)
{
    QList<QPair<QString, QString>> query;
    query.reserve(params.size() + 3);
    query.append({QStringLiteral("username"), userName});
    query.append({QStringLiteral("password"), password});
    query.append({QStringLiteral("action"), action});
    query.append(params);
    return urlWithQuery(backendRequestBase() + BuildSettings::current().providerApiPath, query);
}

QCoro::Task<JsonDoc> ApiClient::fetchList(QString action, QString password, QString userName)
{
    const QUrl url = providerUrl(action, {}, password, userName);
    // A catalogue list: the largest replies of the app.
    const JsonDoc doc = co_await providerReply(m_main, action, url, ReplyLimit::large);
    co_return doc.root().isArray() ? doc : emptyJsonList();
}

QCoro::Task<QByteArray> ApiClient::fetchListUtf8(QString action, QString password, QString userName)
{
    const QUrl url = providerUrl(action, {}, password, userName);
    std::shared_ptr<HttpClient> client = m_main;
    // A catalogue list: the largest replies of the app.
    const HttpResponse response = co_await client->get(url, jsonAcceptHeader(), ReplyLimit::large);
    if (response.status() >= 400) {
        co_await response.discardBody();
        throw ProviderStatusError(action, response.status());
    }
    const QByteArray body = co_await response.readBody();
    co_return replyBodyUtf8(response.header("content-type"), body);
}

QCoro::Task<JsonDoc> ApiClient::callAction(QString action, QList<QPair<QString, QString>> params, QString password,
                                           QString userName)
{
    const QUrl url = providerUrl(action, params, password, userName);
    // The details of one movie or series, with all its episodes.
    const JsonDoc doc = co_await providerReply(m_main, action, url, ReplyLimit::medium);
    co_return objectOrEmpty(doc);
}
