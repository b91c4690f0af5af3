#include "services/catalogue_loader.h"

#include "core/app_log.h"
#include "services/api_client.h"
#include "services/provider_parse.h"
#include "services/radio_builtin.h"
#include "services/radio_parse.h"
#include "services/services_logging.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {

struct WorkerResult {
    CataloguePart part;
    QString error;
    qint64 parseMs = 0;
};

} // namespace

QString catalogueAction(CatalogueStep step)
{
    switch (step) {
    case CatalogueStep::liveCategories:
        return QStringLiteral("get_live_categories");
    case CatalogueStep::liveItems:
        return QStringLiteral("get_live_streams");
    case CatalogueStep::vodCategories:
        return QStringLiteral("get_vod_categories");
    case CatalogueStep::vodItems:
        return QStringLiteral("get_vod_streams");
    case CatalogueStep::seriesCategories:
        return QStringLiteral("get_series_categories");
    case CatalogueStep::seriesItems:
        return QStringLiteral("get_series");
    }
    return {};
}

QString catalogueItemType(CatalogueStep step)
{
    switch (step) {
    case CatalogueStep::vodCategories:
    case CatalogueStep::vodItems:
        return QStringLiteral("movie");
    case CatalogueStep::seriesCategories:
    case CatalogueStep::seriesItems:
        return QStringLiteral("series");
    default:
        return QStringLiteral("live");
    }
}

bool isCategoryStep(CatalogueStep step)
{
    return step == CatalogueStep::liveCategories || step == CatalogueStep::vodCategories
        || step == CatalogueStep::seriesCategories;
}

CataloguePart parseCataloguePart(CatalogueStep step, const QByteArray &utf8, JsonParser &parser)
{
    CataloguePart part;
    part.step = step;
    QString error;
    // Anything but a list is an empty list (parsing answers that itself).
    if (isCategoryStep(step)) {
        const JsonView root = parser.parse(utf8, &error);
        part.categories = parseCategories(root);
    } else {
        part.items = readStreamItems(utf8, catalogueItemType(step), parser, 0, &error);
    }
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("provider action %1 answered with invalid JSON: %2")
                                     .arg(catalogueAction(step), error)
                                     .toStdString());
    indexCataloguePart(part);
    return part;
}

void indexCataloguePart(CataloguePart &part)
{
    if (isCategoryStep(part.step))
        return;
    const CatalogueKind kind = part.step == CatalogueStep::vodItems ? CatalogueKind::movie
        : part.step == CatalogueStep::seriesItems                   ? CatalogueKind::series
                                                                    : CatalogueKind::live;
    part.index = CategoryIndex::build(part.items, kind);
}

QCoro::Task<void> CatalogueLoader::loadParts(ProviderCredentials creds, CatalogueSink sink)
{
    for (int step = 0; step < kCatalogueStepCount; ++step) {
        if (!sink.wanted())
            co_return;
        QCoro::Task<CataloguePart> loading = loadPart(CatalogueStep(step), creds);
        CataloguePart part = co_await std::move(loading);
        if (!sink.wanted())
            co_return;
        sink.store(std::move(part));
    }
}

ProviderCatalogueLoader::ProviderCatalogueLoader(std::shared_ptr<ApiClient> api, QString builtInRadiosPath)
    : m_api(std::move(api)),
      m_radiosPath(builtInRadiosPath.isEmpty() ? ::builtInRadiosPath() : builtInRadiosPath)
{
}

ProviderCatalogueLoader::~ProviderCatalogueLoader() = default;

namespace {

// The JSON readers of one load: one for the category replies and one for the
// item lists, so that a category reply can be read while the list before it
// is still being built from the other. Each keeps its buffers for the next
// reply of its kind; the load gives them back at its end.
struct LoadReaders {
    JsonParser categories;
    JsonParser items;
    JsonParser &forStep(CatalogueStep step) { return isCategoryStep(step) ? categories : items; }
};

// One reply on its way through the worker: first read as JSON (`json` holds
// "" then, or why it is not JSON), then its list built (`built`).
struct Reading {
    CatalogueStep step = CatalogueStep::liveCategories;
    QFuture<QString> json;
    QFuture<WorkerResult> built;
    qsizetype bytes = 0;
    qint64 fetchMs = 0;
};

QString invalidJsonText(CatalogueStep step, const QString &why)
{
    return QStringLiteral("provider action %1 answered with invalid JSON: %2").arg(catalogueAction(step), why);
}

// The worker keeps the readers alive on its own, so a load abandoned
// meanwhile leaves nothing dangling.
Reading startReading(std::shared_ptr<LoadReaders> readers, CatalogueStep step, QByteArray body)
{
    auto json = std::make_shared<QPromise<QString>>();
    json->start();
    Reading reading;
    reading.step = step;
    reading.bytes = body.size();
    reading.json = json->future();
    reading.built = QtConcurrent::run([readers, step, body = std::move(body), json]() -> WorkerResult {
        WorkerResult result;
        QElapsedTimer stopwatch;
        stopwatch.start();
        bool told = false;
        try {
            // A category reply is read whole; a long list is first read in
            // runs by parallel workers to know it is JSON, then read again
            // as its items are built. Either way the reply is known to be
            // JSON before the next request goes out; what is left to build
            // after that overlaps the next download.
            QString why;
            CataloguePart part;
            part.step = step;
            JsonParser &parser = readers->forStep(step);
            auto tellJson = [&] {
                if (told)
                    return;
                json->addResult(QString());
                json->finish();
                told = true;
            };
            if (isCategoryStep(step)) {
                part.categories = parseCategories(parser.parse(body, &why));
            } else {
                // A long list known to be JSON lets the next request go out
                // while its items are built.
                if (longListReadsAsJson(body, parser))
                    tellJson();
                part.items = readStreamItems(body, catalogueItemType(step), parser, 0, &why);
            }
            if (!why.isEmpty()) {
                result.error = invalidJsonText(step, why);
            } else {
                tellJson();
                indexCataloguePart(part);
                result.part = std::move(part);
            }
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        if (!told) {
            json->addResult(result.error.isEmpty() ? QStringLiteral("reading the reply failed") : result.error);
            json->finish();
        }
        result.parseMs = stopwatch.elapsed();
        return result;
    });
    return reading;
}

std::exception_ptr failureOf(const QString &error)
{
    return std::make_exception_ptr(std::runtime_error(error.toStdString()));
}

} // namespace

QCoro::Task<CataloguePart> ProviderCatalogueLoader::loadPart(CatalogueStep step, ProviderCredentials creds)
{
    std::shared_ptr<ApiClient> api = m_api;
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoro::Task<QByteArray> fetching = api->fetchListUtf8(catalogueAction(step), creds.password, creds.userName);
    QByteArray body = co_await std::move(fetching);
    const qint64 fetchMs = stopwatch.elapsed();
    const Reading reading = startReading(std::make_shared<LoadReaders>(), step, std::move(body));
    QFuture<WorkerResult> built = reading.built;
    WorkerResult result = co_await built;
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    qCDebug(lcServices).nospace().noquote() << catalogueAction(step) << ": " << reading.bytes << " bytes in "
                                            << fetchMs << " ms, parsed in " << result.parseMs << " ms";
    co_return std::move(result.part);
}

QCoro::Task<void> ProviderCatalogueLoader::loadParts(ProviderCredentials creds, CatalogueSink sink)
{
    std::shared_ptr<ApiClient> api = m_api;
    auto readers = std::make_shared<LoadReaders>();
    auto fetch = [api, creds](int step) {
        return api->fetchListUtf8(catalogueAction(CatalogueStep(step)), creds.password, creds.userName);
    };

    // The failure of the earliest step that failed: lists are handed over in
    // step order, so a list that failed to build wins over a later request
    // that failed meanwhile.
    std::exception_ptr failure;
    bool stopped = false;
    // The request on its way, and the list before it still being built.
    std::optional<QCoro::Task<QByteArray>> inFlight;
    std::optional<Reading> pending;
    QElapsedTimer stopwatch;
    stopwatch.start();
    int step = 0;
    if (sink.wanted())
        inFlight.emplace(fetch(step));
    while ((inFlight || pending) && !failure && !stopped) {
        std::optional<Reading> reading;
        std::exception_ptr stepFailure;
        if (inFlight) {
            QCoro::Task<QByteArray> fetching = std::move(*inFlight);
            inFlight.reset();
            QByteArray body;
            try {
                body = co_await std::move(fetching);
            } catch (...) {
                stepFailure = std::current_exception();
            }
            const qint64 fetchMs = stopwatch.restart();
            if (!stepFailure && sink.wanted()) {
                Reading started = startReading(readers, CatalogueStep(step), std::move(body));
                started.fetchMs = fetchMs;
                QFuture<QString> json = started.json;
                const QString invalid = co_await json;
                if (invalid.isEmpty()) {
                    // Asked for only once this reply is known to be JSON: a
                    // reply that is not ends the load before anything later
                    // is asked for.
                    if (step + 1 < kCatalogueStepCount && sink.wanted())
                        inFlight.emplace(fetch(step + 1));
                    stopwatch.restart();
                    reading = std::move(started);
                } else {
                    stepFailure = failureOf(invalid);
                }
            } else if (!stepFailure) {
                stopped = true;
            }
            ++step;
        }
        if (pending) {
            QFuture<WorkerResult> built = pending->built;
            WorkerResult result = co_await built;
            if (!result.error.isEmpty()) {
                failure = failureOf(result.error);
            } else if (sink.wanted()) {
                const qsizetype entries = isCategoryStep(pending->step) ? result.part.categories.size()
                                                                         : qsizetype(result.part.items.size());
                qCDebug(lcServices).nospace().noquote()
                    << catalogueAction(pending->step) << ": " << pending->bytes << " bytes in " << pending->fetchMs
                    << " ms, " << entries << " entries parsed in " << result.parseMs << " ms";
                sink.store(std::move(result.part));
            } else {
                stopped = true;
            }
            pending.reset();
        }
        if (!failure)
            failure = stepFailure;
        pending = std::move(reading);
    }

    // Left over only when the load failed or stopped being wanted: let them
    // end before the readers go.
    if (inFlight) {
        try {
            QCoro::Task<QByteArray> fetching = std::move(*inFlight);
            inFlight.reset();
            co_await std::move(fetching);
        } catch (...) {
        }
    }
    if (pending) {
        QFuture<WorkerResult> built = pending->built;
        co_await built;
        pending.reset();
    }
    // A large reply's buffers run to hundreds of MiB; giving them back trims
    // the heap, which is worth keeping off the GUI thread.
    QThreadPool::globalInstance()->start([readers = std::move(readers)] {
        readers->categories.release();
        readers->items.release();
    });
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<QList<StreamItem>> ProviderCatalogueLoader::loadRadios()
{
    std::shared_ptr<ApiClient> api = m_api;
    const QString path = m_radiosPath;
    QList<StreamItem> stations;
    bool builtInFailed = false;
    QString why;
    try {
        const QList<StreamItem> builtIn = co_await loadBuiltInRadios(path);
        const QList<StreamItem> backend = co_await api->fetchRadioDirectory();
        stations = mergeRadioLists(builtIn, backend);
    } catch (const std::exception &e) {
        builtInFailed = true;
        why = QString::fromUtf8(e.what());
    }
    if (builtInFailed) {
        AppLog::instance().warn(QStringLiteral("radio"), why);
        // The asset again on its own; when that fails too, the backend's list.
        bool again = true;
        try {
            stations = co_await loadBuiltInRadios(path);
        } catch (...) {
            again = false;
        }
        if (!again)
            stations = co_await api->fetchRadioDirectory();
    }
    co_return stations;
}

namespace {

// The details action of an item and its parameters, in the order sent.
QPair<QString, QList<QPair<QString, QString>>> detailsRequest(const StreamItem &item)
{
    if (item.type == QLatin1String("series"))
        return {QStringLiteral("get_series_info"), {{QStringLiteral("series_id"), item.id}}};
    return {QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), item.id}, {QStringLiteral("stream_id"), item.id}}};
}

} // namespace

QCoro::Task<JsonDoc> ProviderCatalogueLoader::fetchDetailsReply(ProviderCredentials creds, StreamItem item)
{
    std::shared_ptr<ApiClient> api = m_api;
    const auto request = detailsRequest(item);
    co_return co_await api->callAction(request.first, request.second, creds.password, creds.userName);
}
