#pragma once

#include "core/catalogue_models.h"
#include "core/models.h"
#include "core/stream_item_list.h"

#include <QList>
#include <QObject>

#include <array>

class AppSettings;
class WatchHistoryStore;

// The app's catalogue: the categories and items of the live, movie and series
// kinds and the radio list, each item list held compactly (StreamItemList),
// with its category index and its list model. Lists are replaced whole as
// they arrive; each replacement rebuilds that kind's index and resets that
// kind's model, nothing else.
class CatalogueStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(StreamItemListModel *liveModel READ liveModel CONSTANT)
    Q_PROPERTY(StreamItemListModel *movieModel READ movieModel CONSTANT)
    Q_PROPERTY(StreamItemListModel *seriesModel READ seriesModel CONSTANT)
    Q_PROPERTY(StreamItemListModel *radioModel READ radioModel CONSTANT)
public:
    explicit CatalogueStore(QObject *parent = nullptr);

    // Where the models' favourite, lock and progress roles come from.
    void setUserState(AppSettings *settings, WatchHistoryStore *history);

    const QList<Category> &categories(CatalogueKind kind) const { return m_categories[size_t(kind)]; }
    const StreamItemList &items(CatalogueKind kind) const { return m_models[size_t(kind)]->items(); }
    const CategoryIndex &index(CatalogueKind kind) const { return m_indexes[size_t(kind)]; }
    StreamItemListModel *model(CatalogueKind kind) const { return m_models[size_t(kind)]; }
    StreamItemListModel *liveModel() const { return model(CatalogueKind::live); }
    StreamItemListModel *movieModel() const { return model(CatalogueKind::movie); }
    StreamItemListModel *seriesModel() const { return model(CatalogueKind::series); }
    StreamItemListModel *radioModel() const { return model(CatalogueKind::radio); }

    void setCategories(CatalogueKind kind, QList<Category> categories);
    void setItems(CatalogueKind kind, StreamItemList items);
    // The same with the list's index already built (by the loader's worker).
    void setItems(CatalogueKind kind, StreamItemList items, CategoryIndex index);
    // Empties the live, movie and series lists; the radio list stays.
    void clearCatalogue();

    // The bytes the item lists and their indexes keep.
    size_t bytesHeld() const;

signals:
    void categoriesReplaced(CatalogueKind kind);
    void itemsReplaced(CatalogueKind kind);

private:
    std::array<QList<Category>, 4> m_categories;
    std::array<CategoryIndex, 4> m_indexes;
    std::array<StreamItemListModel *, 4> m_models{};
};
