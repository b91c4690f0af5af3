#pragma once

#include "core/models.h"
#include "core/stream_item_list.h"

#include <QList>

#include <variant>

// The channels that zapping steps through: the items a page shows, or a
// whole catalogue list. A catalogue list is kept as it is (shared, not
// copied); spelling tens of thousands of channels out item by item would
// hold the GUI thread for a noticeable time just as a preview starts.
class ZapList {
public:
    ZapList() = default;
    ZapList(QList<StreamItem> items) : m_items(std::move(items)) {}
    ZapList(StreamItemList items) : m_items(std::move(items)) {}

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    StreamItem at(qsizetype index) const;
    // The place of the first item with this id; -1 when there is none.
    qsizetype indexOfId(const QString &id) const;
    // The first `count` items (all of them when there are fewer).
    QList<StreamItem> first(qsizetype count) const;

private:
    std::variant<QList<StreamItem>, StreamItemList> m_items;
};
