/*
 * Sends a request through the inner client and repeats it at most once, after the origin manager
 * has agreed to switch. The manager picks the origin by rewriting the URL; the rest of the request
 * is carried over. Whatever the second attempt brings, reply or exception, goes to the caller.
 */
#include "services/failover_http_client.h"

#include "services/origin_manager.h"

FailoverHttpClient::FailoverHttpClient(std::shared_ptr<HttpClient> inner, OriginManager *origins)
    : m_inner(inner ? std::move(inner) : std::make_shared<PlatformHttpClient>()),
      m_origins(origins ? origins : &OriginManager::instance())
{
}

void FailoverHttpClient::close()
{
    m_closed = true;
    m_inner->close();
}

QCoro::Task<HttpResponse> FailoverHttpClient::send(HttpRequest request)
{
    // Keeps this client alive across the awaits, since m_closed is read after them.
    const std::shared_ptr<HttpClient> keep = weak_from_this().lock();
    const std::shared_ptr<HttpClient> inner = m_inner;
    OriginManager *origins = m_origins;

    if (m_closed)
        throw HttpError(HttpFailureKind::cancelled, QStringLiteral("the client is closed"));

    const HttpRequest first = cloneRequest(request, origins->rewriteUrl(request.url));
    std::exception_ptr failure;
    std::optional<HttpResponse> reply;
    try {
        reply = co_await inner->send(first);
    } catch (const HttpError &e) {
        // Saved because C++ allows no co_await inside a handler, and the second attempt needs one.
        failure = std::current_exception();
        if (!e.isOriginFailure())
            throw; // our own cancellation, or a request no origin could serve
    }

    if (reply) {
        if (reply->status() < 500)
            co_return *reply;
        // With no origin to switch to, the caller gets the 5xx reply itself, its body still
        // unread.
        if (!origins->failOver(first.url))
            co_return *reply;
        co_await reply->discardBody();
    } else if (!origins->failOver(first.url)) {
        std::rethrow_exception(failure);
    }

    // The caller may have given up while we were switching.
    if (request.cancel && request.cancel->isCancelled())
        throw HttpError(HttpFailureKind::cancelled, request.cancel->reason());
    if (m_closed)
        throw HttpError(HttpFailureKind::cancelled, QStringLiteral("the client is closed"));
    const HttpRequest second = cloneRequest(request, origins->rewriteUrl(first.url));
    co_return co_await inner->send(second);
}
