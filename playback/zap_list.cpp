/*
 * Answers size, access and lookup for whichever of the two list types the variant holds. size()
 * and at() run one generic lambda over either, while indexOfId() and first() branch by type and
 * use the catalogue's own id lookup.
 */
#include "playback/zap_list.h"

#include <algorithm>

qsizetype ZapList::size() const
{
    return std::visit([](const auto &items) { return qsizetype(items.size()); }, m_items);
}

StreamItem ZapList::at(qsizetype index) const
{
    // The caller keeps index between 0 and size() - 1.
    return std::visit([index](const auto &items) { return StreamItem(items.at(index)); }, m_items);
}

qsizetype ZapList::indexOfId(const QString &id) const
{
    if (const auto *catalogue = std::get_if<StreamItemList>(&m_items))
        return catalogue->indexOfId(id);
    const QList<StreamItem> &items = std::get<QList<StreamItem>>(m_items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).id == id)
            return i;
    }
    return -1;
}

QList<StreamItem> ZapList::first(qsizetype count) const
{
    if (const auto *items = std::get_if<QList<StreamItem>>(&m_items))
        return items->mid(0, count);
    const StreamItemList &catalogue = std::get<StreamItemList>(m_items);
    // Capped so the loop stays in range: 50 asked of 20 gives 20.
    const qsizetype n = std::min(count, catalogue.size());
    QList<StreamItem> out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        out.append(catalogue.at(i));
    return out;
}
