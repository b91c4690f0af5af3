#include "core/catalogue_store.h"

#include "core/core_logging.h"

#include <QElapsedTimer>

CatalogueStore::CatalogueStore(QObject *parent) : QObject(parent)
{
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movie, CatalogueKind::series, CatalogueKind::radio})
        m_models[size_t(kind)] = new StreamItemListModel(kind, this);
}

void CatalogueStore::setUserState(AppSettings *settings, WatchHistoryStore *history)
{
    for (StreamItemListModel *m : m_models)
        m->setUserState(settings, history);
}

void CatalogueStore::setCategories(CatalogueKind kind, QList<Category> categories)
{
    m_categories[size_t(kind)] = std::move(categories);
    emit categoriesReplaced(kind);
}

void CatalogueStore::setItems(CatalogueKind kind, StreamItemList items)
{
    CategoryIndex index = CategoryIndex::build(items, kind);
    setItems(kind, std::move(items), std::move(index));
}

void CatalogueStore::setItems(CatalogueKind kind, StreamItemList items, CategoryIndex index)
{
    // The index first, so that anyone reacting to the model's reset finds
    // the new list's index.
    m_indexes[size_t(kind)] = std::move(index);
    // The views attached to the model rebuild during its reset: the time
    // shows what a catalogue swap costs the GUI thread.
    QElapsedTimer stopwatch;
    stopwatch.start();
    const qsizetype count = items.size();
    const size_t bytes = items.bytesHeld();
    m_models[size_t(kind)]->setItems(std::move(items));
    emit itemsReplaced(kind);
    qCDebug(lcCore).nospace().noquote() << catalogueKindName(kind) << ": " << count << " items (" << bytes
                              << " bytes) in the model, reset in " << stopwatch.elapsed() << " ms";
}

void CatalogueStore::clearCatalogue()
{
    for (CatalogueKind kind : {CatalogueKind::live, CatalogueKind::movie, CatalogueKind::series}) {
        setCategories(kind, {});
        setItems(kind, {});
    }
}

size_t CatalogueStore::bytesHeld() const
{
    size_t bytes = 0;
    for (const StreamItemListModel *m : m_models)
        bytes += m->items().bytesHeld();
    return bytes;
}
