#pragma once

#include "core/catalogue_models.h"
#include "core/json.h"
#include "core/models.h"
#include "core/stream_item_list.h"
#include "services/provider_credentials.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ApiClient;

// The six provider actions of a catalogue load, in the order they are sent.
enum class CatalogueStep { liveCategories, liveItems, vodCategories, vodItems, seriesCategories, seriesItems };
inline constexpr int kCatalogueStepCount = 6;

// One list of the catalogue as it arrives: categories for the category
// steps, items for the others.
struct CataloguePart {
    CatalogueStep step = CatalogueStep::liveCategories;
    QList<Category> categories;
    StreamItemList items;
    // The items' category index when the loader built it beside them (off
    // the GUI thread); otherwise the store builds it.
    std::optional<CategoryIndex> index;
};

// Where a load hands its lists: one at a time, in step order, on the thread
// that started the load.
struct CatalogueSink {
    // Asked before each request and each hand-over; once it answers false the
    // load asks for nothing more and hands nothing more over.
    std::function<bool()> wanted;
    std::function<void(CataloguePart)> store;
};

// Loads the catalogue and the radio list and hands each back as a value;
// the caller stores each list as it arrives and decides what is stale.
class CatalogueLoader {
public:
    virtual ~CatalogueLoader() = default;
    // One list of the catalogue; failures (transport, status, invalid JSON)
    // propagate, a reply of another JSON shape is an empty list.
    virtual QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials creds) = 0;
    // The six lists, one request at a time in step order, each handed to the
    // sink as it is ready. A failure propagates once every list before the
    // failed one has been handed over, and nothing after it is asked for; so
    // the number of lists handed over names the step that failed. This one
    // asks for each list once the one before it has been handed over.
    virtual QCoro::Task<void> loadParts(ProviderCredentials creds, CatalogueSink sink);
    // The radio list (built-in asset merged with the backend's directory).
    virtual QCoro::Task<QList<StreamItem>> loadRadios() = 0;
    // The provider's details reply of a movie or series ("get_vod_info",
    // "get_series_info"); failures propagate to the caller.
    virtual QCoro::Task<JsonDoc> fetchDetailsReply(ProviderCredentials creds, StreamItem item)
    {
        Q_UNUSED(creds);
        Q_UNUSED(item);
        throw std::runtime_error("no provider to ask for details");
        co_return JsonDoc();
    }
};

// The catalogue over the provider player API. Each reply is parsed on a
// worker thread (a long list in runs by parallel workers with small reused
// readers); the GUI thread only receives the finished list. In `loadParts`
// the next request goes out as soon as a reply has arrived and read as JSON,
// while the list before it is still being indexed and stored.
class ProviderCatalogueLoader : public CatalogueLoader {
public:
    explicit ProviderCatalogueLoader(std::shared_ptr<ApiClient> api, QString builtInRadiosPath = {});
    ~ProviderCatalogueLoader() override;

    QCoro::Task<CataloguePart> loadPart(CatalogueStep step, ProviderCredentials creds) override;
    QCoro::Task<void> loadParts(ProviderCredentials creds, CatalogueSink sink) override;
    QCoro::Task<QList<StreamItem>> loadRadios() override;
    QCoro::Task<JsonDoc> fetchDetailsReply(ProviderCredentials creds, StreamItem item) override;

private:
    std::shared_ptr<ApiClient> m_api;
    QString m_radiosPath;
};

// The action of a step ("get_live_categories", ...) and the type of its items.
QString catalogueAction(CatalogueStep step);
QString catalogueItemType(CatalogueStep step);
bool isCategoryStep(CatalogueStep step);
// Parses one reply of a step (UTF-8 JSON) with `parser`; throws on invalid
// JSON. This is the work the loader runs on a worker thread.
CataloguePart parseCataloguePart(CatalogueStep step, const QByteArray &utf8, JsonParser &parser);
// Builds the category index of a list step's part (nothing for a category step).
void indexCataloguePart(CataloguePart &part);
