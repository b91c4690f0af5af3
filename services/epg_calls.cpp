/*
 * Turns guide calls into programme listings, with a time limit on each call. The short fetch
 * answers an ordinary failure with an empty listing; the full fetch starts from that result and
 * asks for the whole table only when it is thin. Both pass EpgAborted on, so a caller can tell an
 * abandoned request from a channel without programmes.
 */
#include "services/epg_calls.h"

#include "core/app_log.h"
#include "core/crash_log.h"
#include "services/epg_parsing.h"

#include <QCoro/QCoroSignal>
#include <QObject>

#include <chrono>
#include <memory>

namespace {

class CallDone : public QObject {
    Q_OBJECT
signals:
    void done();
};

// Owned jointly by runCall and withEpgTimeout, so a call that ends after the timeout still has
// somewhere to write. Once finished is true, either value or error is set.
struct CallState {
    std::unique_ptr<CallDone> notifier = std::make_unique<CallDone>();
    std::optional<JsonDoc> value;
    std::exception_ptr error;
    bool finished = false;
};

QCoro::Task<void> runCall(QCoro::Task<JsonDoc> call, std::shared_ptr<CallState> state)
{
    try {
        state->value = co_await std::move(call);
    } catch (...) {
        state->error = std::current_exception();
    }
    // Set before the signal, so that a waiter woken by it finds the outcome complete.
    state->finished = true;
    emit state->notifier->done();
}

} // namespace

QCoro::Task<JsonDoc> withEpgTimeout(QCoro::Task<JsonDoc> call, int timeoutMs, std::shared_ptr<HttpCancelToken> cancel)
{
    auto state = std::make_shared<CallState>();
    runCall(std::move(call), state);
    // A QCoro task starts running at once, so the call may already be over and done() emitted with
    // nobody listening; waiting for it then would use up the whole timeout.
    if (!state->finished) {
        const auto done = co_await qCoro(state->notifier.get(), &CallDone::done, std::chrono::milliseconds(timeoutMs));
        if (!done && !state->finished) {
            if (cancel)
                cancel->cancel(QStringLiteral("no guide reply within %1 ms").arg(timeoutMs));
            throw EpgTimeout();
        }
    }
    if (state->error)
        std::rethrow_exception(state->error);
    co_return *state->value;
}

QCoro::Task<EpgListing> fetchShortEpgListing(std::shared_ptr<EpgCalls> calls, QString channelId, int timeoutMs)
{
    std::exception_ptr failure;
    try {
        const auto cancel = HttpCancelToken::create();
        const JsonDoc reply = co_await withEpgTimeout(calls->getShortEpg(channelId, cancel), timeoutMs, cancel);
        co_return parseEpgListing(channelId, reply.root());
    } catch (...) {
        failure = std::current_exception();
    }
    if (isEpgAborted(failure))
        std::rethrow_exception(failure);
    AppLog::instance().warn(QStringLiteral("epg"),
                            QStringLiteral("short EPG failed for ") + channelId + QStringLiteral(": ") + exceptionText(failure));
    co_return EpgListing::empty(channelId);
}

QCoro::Task<EpgListing> fetchFullEpgListing(std::shared_ptr<EpgCalls> calls, QString channelId, int timeoutMs)
{
    // Stands outside the try, so EpgAborted leaves directly. Other failures arrive as 0 programmes
    // and lead on to the table. Each call has its own limit: with 5000 ms, the two can take about
    // 10000 ms together.
    const EpgListing shortListing = co_await fetchShortEpgListing(calls, channelId, timeoutMs);
    if (shortListing.programmes.size() >= 6)
        co_return shortListing;
    std::exception_ptr failure;
    try {
        const auto cancel = HttpCancelToken::create();
        const JsonDoc reply = co_await withEpgTimeout(calls->getSimpleDataTable(channelId, cancel), timeoutMs, cancel);
        const EpgListing table = parseEpgListing(channelId, reply.root());
        co_return mergeEpgListings(channelId, {shortListing, table});
    } catch (...) {
        failure = std::current_exception();
    }
    if (isEpgAborted(failure))
        std::rethrow_exception(failure);
    // A failed table costs nothing already fetched: four programmes from the short call are still
    // returned.
    co_return shortListing;
}

#include "epg_calls.moc"
