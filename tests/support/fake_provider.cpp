/*
 * Serves the player API from scripted handlers or a generated catalogue, and notes every departure
 * from the expected query. `answer` logs the action and checks the request first, then tries the
 * handlers, the generated lists and the generated details in that order. A wrong password ends the
 * request with 401, while wrong keys or a wrong user name are only noted.
 */
#include "fake_provider.h"

FakeProvider::FakeProvider(FakeBackend &server, const QString &apiPath, const QString &radioPath)
{
    // The routes capture `this`, so this object must stay alive and in place while the server can
    // still call them. The radio route reads its reply at request time, so a later
    // `setRadioDirectory` takes effect.
    server.route("GET", apiPath, [this](const FakeRequest &request) { return answer(request); });
    if (!radioPath.isEmpty())
        server.route("GET", radioPath, [this](const FakeRequest &) { return m_radioReply; });
}

void FakeProvider::setAccount(const QString &userName, const QString &password)
{
    m_userName = userName;
    m_password = password;
}

void FakeProvider::setCatalogue(const CatalogueShape &shape)
{
    m_spec = shape;
    m_catalogue = generateCatalogue(shape);
    m_hasCatalogue = true;
}

void FakeProvider::setActionReply(const QString &action, const FakeReply &reply)
{
    m_handlers.insert(action, [reply](const FakeRequest &) { return reply; });
}

void FakeProvider::setActionHandler(const QString &action, FakeHandler handler)
{
    m_handlers.insert(action, std::move(handler));
}

void FakeProvider::setRadioDirectory(const FakeReply &reply)
{
    m_radioReply = reply;
}

void FakeProvider::clearLog()
{
    m_violations.clear();
    m_actions.clear();
}

QStringList FakeProvider::parameterNamesOf(const QString &action)
{
    if (action == QLatin1String("get_vod_info"))
        return {QStringLiteral("vod_id"), QStringLiteral("stream_id")};
    if (action == QLatin1String("get_series_info"))
        return {QStringLiteral("series_id")};
    if (action == QLatin1String("get_short_epg"))
        return {QStringLiteral("stream_id"), QStringLiteral("limit")};
    if (action == QLatin1String("get_simple_data_table"))
        return {QStringLiteral("stream_id")};
    // Actions without parameters of their own end here, and so do unknown ones.
    return {};
}

FakeReply FakeProvider::answer(const FakeRequest &request)
{
    // The keys as sent, in order.
    QStringList keys;
    for (const QByteArray &pair : request.rawQuery.split('&')) {
        // A pair without "=" counts as a key in full.
        if (!pair.isEmpty())
            keys << QUrl::fromPercentEncoding(pair.left(pair.indexOf('=') < 0 ? pair.size() : pair.indexOf('=')));
    }
    const QString action = request.queryValue(QStringLiteral("action"));
    m_actions << action;
    const QStringList expected = QStringList{QStringLiteral("username"), QStringLiteral("password"),
                                             QStringLiteral("action")}
        + parameterNamesOf(action);
    // The lists must match exactly, so a missing, extra, repeated or reordered key is noted. For
    // "get_vod_info", sending "vod_id" without "stream_id" is a violation.
    if (keys != expected)
        m_violations << QStringLiteral("%1: query keys %2").arg(action, keys.join(QLatin1Char(',')));
    if (request.queryValue(QStringLiteral("username")) != m_userName)
        m_violations << QStringLiteral("%1: wrong user name").arg(action);
    if (request.queryValue(QStringLiteral("password")) != m_password) {
        m_violations << QStringLiteral("%1: wrong password").arg(action);
        return FakeReply::json(R"({"user_info":{"auth":0}})", 401);
    }

    // Handlers come after the checks, so a scripted action still has its query checked.
    if (auto it = m_handlers.constFind(action); it != m_handlers.constEnd())
        return (*it)(request);
    // Without a catalogue even an unknown action gets an empty list and no violation.
    if (!m_hasCatalogue)
        return FakeReply::json("[]");
    const QByteArray list = m_catalogue.forAction(action);
    // No bytes means that the catalogue has no list for this action, so the detail actions are
    // tried next.
    if (!list.isEmpty())
        return FakeReply::json(list);
    if (action == QLatin1String("get_vod_info"))
        return FakeReply::json(generateVodInfo(m_spec, request.queryValue(QStringLiteral("vod_id"))));
    if (action == QLatin1String("get_series_info"))
        return FakeReply::json(generateSeriesInfo(m_spec, request.queryValue(QStringLiteral("series_id"))));
    m_violations << QStringLiteral("%1: unknown action").arg(action);
    return FakeReply::json("[]", 404);
}
