#include "services/catalogue_loader.h"

#include "core/app_log.h"
#include "services/api_client.h"
#include "services/provider_parse.h"
#include "services/radio_builtin.h"
#include "services/radio_parse.h"
#include "services/services_logging.h"

#include <QCoro/QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

// The reader shared by the loads of one loader. Two loads may overlap (a
// refresh started while another runs); they take turns on it.
struct ProviderCatalogueLoader::Reader {
    std::mutex mutex;
    JsonParser parser;
};

namespace {

struct WorkerResult {
    CataloguePart part;
    QString error;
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
    if (!isCategoryStep(step)) {
        const CatalogueKind kind = step == CatalogueStep::vodItems ? CatalogueKind::movie
            : step == CatalogueStep::seriesItems                   ? CatalogueKind::series
                                                                   : CatalogueKind::live;
        part.index = CategoryIndex::build(part.items, kind);
    }
    return part;
}

ProviderCatalogueLoader::ProviderCatalogueLoader(std::shared_ptr<ApiClient> api, QString builtInRadiosPath)
    : m_api(std::move(api)),
      m_radiosPath(builtInRadiosPath.isEmpty() ? ::builtInRadiosPath() : builtInRadiosPath),
      m_reader(std::make_shared<Reader>())
{
}

ProviderCatalogueLoader::~ProviderCatalogueLoader() = default;

QCoro::Task<CataloguePart> ProviderCatalogueLoader::loadPart(CatalogueStep step, ProviderCredentials creds)
{
    std::shared_ptr<ApiClient> api = m_api;
    std::shared_ptr<Reader> reader = m_reader;
    QElapsedTimer stopwatch;
    stopwatch.start();
    const QByteArray body = co_await api->fetchListUtf8(catalogueAction(step), creds.password, creds.userName);
    const qint64 fetchMs = stopwatch.restart();
    // The worker keeps the reader alive on its own, so a loader dropped
    // meanwhile leaves nothing dangling.
    QFuture<WorkerResult> parsing = QtConcurrent::run([reader, step, body]() -> WorkerResult {
        WorkerResult result;
        try {
            std::lock_guard<std::mutex> lock(reader->mutex);
            result.part = parseCataloguePart(step, body, reader->parser);
            // The reader's buffers serve the six replies of a load; after the
            // last one they would only hold memory until the next load.
            if (step == CatalogueStep::seriesItems)
                reader->parser.release();
        } catch (const std::exception &e) {
            result.error = QString::fromUtf8(e.what());
        }
        return result;
    });
    WorkerResult result = co_await parsing;
    if (!result.error.isEmpty())
        throw std::runtime_error(result.error.toStdString());
    const qsizetype entries =
        isCategoryStep(step) ? result.part.categories.size() : qsizetype(result.part.items.size());
    qCDebug(lcServices).nospace().noquote() << catalogueAction(step) << ": " << body.size() << " bytes in " << fetchMs
                                  << " ms, " << entries << " entries parsed in " << stopwatch.elapsed() << " ms";
    co_return std::move(result.part);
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
