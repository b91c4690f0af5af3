/*
 * Decodes a reply body by its content type and parses it, with fallbacks that give callers an
 * object.
 */
#include "services/reply_json.h"

JsonDoc parseReplyJson(const QByteArray &contentType, const QByteArray &body)
{
    return JsonDoc::parse(replyBodyUtf8(contentType, body));
}

// Taken by value so that the coroutine's own copy lives across the await.
QCoro::Task<JsonDoc> readReplyJson(HttpResponse response)
{
    const QByteArray body = co_await response.readBody();
    co_return parseReplyJson(response.header("content-type"), body);
}

JsonDoc emptyJsonObject()
{
    return JsonDoc::parse(std::string_view("{}"));
}

JsonDoc objectOrEmpty(const JsonDoc &doc)
{
    if (doc.ok() && doc.root().isObject())
        return doc;
    return emptyJsonObject();
}
