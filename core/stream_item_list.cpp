/*
 * Stores a large list of stream items compactly: each field is a 32-bit offset to length-prefixed
 * UTF-8 text in a shared character arena. A builder adds texts and rows, then `finish` trims them,
 * builds a hash index over the ids and hands the data over as constant; `join` does the same for
 * several builders, giving each part's arena a number kept in the upper bits of the offsets.
 * Offset 0 is the empty text throughout. The radio fields lie in a second table, parallel to the
 * rows, that exists only when some item has one.
 */
#include "core/stream_item_list.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The length prefix of an arena text: seven bits a byte, low bits first, the
// top bit set on every byte but the last. Most catalogue texts are shorter
// than 128 bytes and so carry one byte of overhead.
void putLength(ReallocArray<char> &arena, size_t len)
{
    // A length of 300 is written as 0xAC 0x02: the low seven bits (44) with the top bit set, then
    // 300 >> 7 = 2.
    while (len >= 0x80) {
        arena.push_back(char(0x80 | (len & 0x7f)));
        len >>= 7;
    }
    arena.push_back(char(len));
}

std::string_view readLocalText(const char *arena, quint32 offset)
{
    // Undoes `putLength`: 0xAC 0x02 gives 44 | 2 << 7 = 300. The view returned points into the
    // arena and is valid only until that block moves or is freed.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(arena) + offset;
    size_t len = 0;
    int shift = 0;
    while (*p & 0x80) {
        len |= size_t(*p & 0x7f) << shift;
        shift += 7;
        ++p;
    }
    len |= size_t(*p) << shift;
    return {reinterpret_cast<const char *>(p + 1), len};
}

const std::array<QString (StreamItem::*), kStreamFieldCount> &fieldMembers()
{
    // The order must be that of StreamField, as `at` and `append` use the field number as the
    // index here.
    static const std::array<QString(StreamItem::*), kStreamFieldCount> members = {
        &StreamItem::id, &StreamItem::name, &StreamItem::num, &StreamItem::icon, &StreamItem::categoryId,
        &StreamItem::type, &StreamItem::poster, &StreamItem::epgChannelId, &StreamItem::rating, &StreamItem::year,
        &StreamItem::genre, &StreamItem::url, &StreamItem::country, &StreamItem::countryCode, &StreamItem::region,
        &StreamItem::bitrate, &StreamItem::codec,
    };
    return members;
}

// Fields of provider items whose values repeat across a list.
bool repeatsAcrossList(int field)
{
    // The choice affects space only, not content: a repeating value is worth a lookup to store it
    // once, while the others are written straight away.
    switch (StreamField(field)) {
    case StreamField::categoryId:
    case StreamField::type:
    case StreamField::rating:
    case StreamField::year:
    case StreamField::genre:
    case StreamField::country:
    case StreamField::countryCode:
    case StreamField::region:
    case StreamField::bitrate:
    case StreamField::codec:
        return true;
    default:
        return false;
    }
}


} // namespace

// ---- StreamItemList ----

std::string_view StreamItemList::readText(const Data &d, quint32 offset)
{
    // The upper bits of the offset choose the arena, the lower ones the place in it.
    return readLocalText(d.arenas[offset >> kArenaShift].data(), offset & kArenaOffsetMask);
}

StreamItemList::StreamItemList()
{
    // Default-constructed lists share this one constant block, so they need no allocation of their
    // own. Its single zero byte is a text of length 0, which makes offset 0 readable here too.
    static const std::shared_ptr<const Data> empty = [] {
        auto d = std::make_shared<Data>();
        d->arenas.emplace_back(1, char(0));
        return std::shared_ptr<const Data>(std::move(d));
    }();
    m_d = empty;
}

StreamItemList::StreamItemList(std::initializer_list<StreamItem> items)
{
    StreamItemListBuilder b;
    // The number of rows is known but the size of the text is not; 0 leaves the arena to grow as
    // needed.
    b.reserve(qsizetype(items.size()), 0);
    for (const StreamItem &item : items)
        b.append(item);
    *this = b.finish();
}

StreamItemList::StreamItemList(const QList<StreamItem> &items)
{
    StreamItemListBuilder b;
    b.reserve(items.size(), 0);
    for (const StreamItem &item : items)
        b.append(item);
    *this = b.finish();
}

// The row is not checked against the size, so the caller must keep it in range.
quint32 StreamItemList::ref(qsizetype row, StreamField field) const
{
    const int f = int(field);
    if (f < kProviderFieldCount)
        return m_d->rows[size_t(row)][size_t(f)];
    // Without radio data the second table is empty and must not be indexed; offset 0 reads as the
    // empty text instead.
    if (!m_d->hasRadio)
        return 0;
    return m_d->radio[size_t(row)][size_t(f - kProviderFieldCount)];
}

QUtf8StringView StreamItemList::textAt(quint32 offset) const
{
    const std::string_view s = readText(*m_d, offset);
    return QUtf8StringView(s.data(), qsizetype(s.size()));
}

QUtf8StringView StreamItemList::utf8(qsizetype row, StreamField field) const
{
    return textAt(ref(row, field));
}

QString StreamItemList::text(qsizetype row, StreamField field) const
{
    const QUtf8StringView v = utf8(row, field);
    // An empty field comes back as a null QString.
    if (v.isEmpty())
        return {};
    return QString::fromUtf8(v.data(), v.size());
}

StreamItem StreamItemList::at(qsizetype row) const
{
    StreamItem item;
    const auto &members = fieldMembers();
    for (int f = 0; f < kProviderFieldCount; ++f)
        item.*members[size_t(f)] = text(row, StreamField(f));
    if (m_d->hasRadio) {
        for (int f = kProviderFieldCount; f < kStreamFieldCount; ++f)
            item.*members[size_t(f)] = text(row, StreamField(f));
    }
    return item;
}

// Builds an open-addressed table of the ids. A slot holds the row number plus one, so that 0 can
// mean a free slot.
void StreamItemList::buildIdIndex(Data &d)
{
    d.idSlots.clear();
    const size_t n = d.rows.size();
    if (n == 0)
        return;
    // At most two thirds full, so a probe ends after a slot or two.
    size_t capacity = 16;
    // For 100 rows the table must reach 150 slots, so it doubles from 16 to 256. A power of two
    // lets `& mask` wrap the slot number.
    while (capacity < n + n / 2)
        capacity <<= 1;
    d.idSlots.assign(capacity, 0);
    const size_t mask = capacity - 1;
    for (size_t row = 0; row < n; ++row) {
        size_t slot = std::hash<std::string_view>{}(readText(d, d.rows[row][size_t(StreamField::id)])) & mask;
        // Ends because the table has more slots than rows. Rows with the same id each get a slot,
        // and as they go in by ascending row the lowest one is met first.
        while (d.idSlots[slot])
            slot = (slot + 1) & mask;
        d.idSlots[slot] = quint32(row + 1);
    }
}

template <typename F>
void StreamItemList::visitRowsOfId(std::string_view utf8, F hit) const
{
    const std::vector<quint32> &table = m_d->idSlots;
    if (table.empty())
        return;
    const size_t mask = table.size() - 1;
    // Follows the run of used slots from the id's hash to the first free one. Other ids can lie in
    // that run, so the texts are compared before `hit` is called; `hit` returns false to stop the
    // walk.
    for (size_t slot = std::hash<std::string_view>{}(utf8) & mask; table[slot]; slot = (slot + 1) & mask) {
        const size_t row = table[slot] - 1;
        if (readText(*m_d, m_d->rows[row][size_t(StreamField::id)]) == utf8 && !hit(qsizetype(row)))
            return;
    }
}

qsizetype StreamItemList::indexOfId(const QString &id) const
{
    const QByteArray wanted = id.toUtf8();
    qsizetype found = -1;
    visitRowsOfId(std::string_view(wanted.constData(), size_t(wanted.size())), [&](qsizetype row) {
        found = row;
        // Stopping at the first hit gives the lowest row when an id occurs more than once.
        return false;
    });
    return found;
}

QList<qsizetype> StreamItemList::rowsOfId(const QString &id) const
{
    const QByteArray wanted = id.toUtf8();
    QList<qsizetype> rows;
    visitRowsOfId(std::string_view(wanted.constData(), size_t(wanted.size())), [&](qsizetype row) {
        // Hits come in insertion order, so the rows are listed in ascending order.
        rows.append(row);
        return true;
    });
    return rows;
}

QList<StreamItem> StreamItemList::toList() const
{
    QList<StreamItem> out;
    out.reserve(size());
    for (qsizetype row = 0; row < size(); ++row)
        out.append(at(row));
    return out;
}

size_t StreamItemList::bytesHeld() const
{
    // Counts what is allocated, by capacity, and not only the part in use.
    size_t bytes = m_d->rows.capacity() * sizeof(Row) + m_d->radio.capacity() * sizeof(RadioRow)
        + m_d->idSlots.capacity() * sizeof(quint32);
    for (const ReallocArray<char> &arena : m_d->arenas)
        bytes += arena.capacity();
    return bytes;
}

bool operator==(const StreamItemList &a, const StreamItemList &b)
{
    if (a.m_d == b.m_d)
        return true;
    if (a.size() != b.size())
        return false;
    for (qsizetype row = 0; row < a.size(); ++row) {
        for (int f = 0; f < kStreamFieldCount; ++f) {
            // Texts are compared and not offsets, since equal texts can lie at different places in
            // two lists.
            if (a.utf8(row, StreamField(f)) != b.utf8(row, StreamField(f)))
                return false;
        }
    }
    return true;
}

// ---- StreamItemListBuilder ----

StreamItemListBuilder::StreamItemListBuilder()
{
    reset();
}

void StreamItemListBuilder::reset()
{
    m_data = std::make_shared<StreamItemList::Data>();
    // The zero byte takes up offset 0, so no stored text can get the offset that means empty.
    m_data->arenas.emplace_back(1, char(0));
    // The remembered offsets belong to the old arena and would point at wrong text in the new one.
    m_interned.clear();
}

void StreamItemListBuilder::reserve(qsizetype rows, size_t textBytes)
{
    m_data->rows.reserve(size_t(rows));
    if (textBytes)
        arena().reserve(std::min<size_t>(textBytes, StreamItemList::kArenaOffsetMask));
}

quint32 StreamItemListBuilder::add(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    ReallocArray<char> &text = arena();
    const size_t offset = text.size();
    // The 8 bytes leave room for the length prefix. The limit keeps an offset clear of the upper
    // bits, where `join` puts the arena number.
    if (offset + utf8.size() + 8 > StreamItemList::kArenaOffsetMask)
        throw std::length_error("catalogue list text beyond 512 MiB in one part");
    putLength(text, utf8.size());
    text.append(utf8.data(), utf8.size());
    return quint32(offset);
}

quint32 StreamItemListBuilder::add(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QByteArray utf8 = text.toUtf8();
    return add(std::string_view(utf8.constData(), size_t(utf8.size())));
}

quint32 StreamItemListBuilder::intern(std::string_view utf8)
{
    if (utf8.empty())
        return 0;
    auto it = m_interned.find(utf8);
    if (it != m_interned.end())
        return it->second;
    const quint32 offset = add(utf8);
    // The key is a copy: the caller's buffer may go away and the arena may move as it grows, so a
    // view of either would not last.
    m_interned.emplace(std::string(utf8), offset);
    return offset;
}

quint32 StreamItemListBuilder::intern(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const QByteArray utf8 = text.toUtf8();
    return intern(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::string_view StreamItemListBuilder::textAt(quint32 offset) const
{
    // Offsets carry no arena number while building, so the first arena is read directly. Adding
    // more text can move it and end the view's validity.
    return readLocalText(m_data->arenas.front().data(), offset);
}

void StreamItemListBuilder::appendRow(const Row &row)
{
    m_data->rows.push_back(row);
    // Once radio data exists, each row needs an entry there, even a blank one, to keep both tables
    // in step.
    if (m_data->hasRadio)
        m_data->radio.push_back(RadioRow{});
}

void StreamItemListBuilder::appendRow(const Row &row, const RadioRow &radio)
{
    // The first row with a radio value starts the second table and fills in blanks for the rows
    // before it: after three plain rows it gets three blanks, then the new entry as its fourth.
    if (!m_data->hasRadio && radio != RadioRow{}) {
        m_data->hasRadio = true;
        m_data->radio.resize(m_data->rows.size());
    }
    m_data->rows.push_back(row);
    if (m_data->hasRadio)
        m_data->radio.push_back(radio);
}

void StreamItemListBuilder::append(const StreamItem &item)
{
    const auto &members = fieldMembers();
    Row row{};
    RadioRow radio{};
    for (int f = 0; f < kStreamFieldCount; ++f) {
        const QString &value = item.*members[size_t(f)];
        quint32 offset = 0;
        // A poster equal to the icon, or a number equal to the id, reuses the offset already
        // stored. This relies on icon and id coming before them in the field order.
        if (f == int(StreamField::poster) && value == item.icon)
            offset = row[size_t(StreamField::icon)];
        else if (f == int(StreamField::num) && value == item.id)
            offset = row[size_t(StreamField::id)];
        else
            offset = repeatsAcrossList(f) ? intern(value) : add(value);
        if (f < kProviderFieldCount)
            row[size_t(f)] = offset;
        else
            radio[size_t(f - kProviderFieldCount)] = offset;
    }
    appendRow(row, radio);
}

StreamItemList StreamItemListBuilder::finish()
{
    // Capacity reserved ahead and never written takes address space only;
    // giving it back is still worth it, as the trim is done in place.
    arena().shrinkToFit();
    m_data->rows.shrinkToFit();
    m_data->radio.shrinkToFit();
    // Comes last because it reads the ids through the final rows.
    StreamItemList::buildIdIndex(*m_data);
    std::shared_ptr<const StreamItemList::Data> done = std::move(m_data);
    // Gives the builder fresh data, so it can be used again without touching the finished list.
    reset();
    return StreamItemList(std::move(done));
}

// Joins the parts in their order and leaves each one empty. Repeating texts are shared only within
// a part, so one that occurs in two parts is stored in both.
StreamItemList StreamItemListBuilder::join(std::vector<StreamItemListBuilder> &parts)
{
    if (parts.empty())
        return {};
    if (parts.size() == 1)
        return parts.front().finish();
    // The part's number must fit into the offset bits above the arena offset. The check comes
    // before any part is changed.
    if (parts.size() > size_t(kMaxParts))
        throw std::length_error("too many parts for one catalogue list");
    auto d = std::make_shared<StreamItemList::Data>();
    size_t rows = 0;
    bool radio = false;
    // Totals come first, so that the tables are reserved once and it is known whether any part has
    // radio data.
    for (const StreamItemListBuilder &p : parts) {
        rows += p.m_data->rows.size();
        radio = radio || p.m_data->hasRadio;
    }
    // The first part's rows become the list's rows where they lie (its
    // offsets are already those of arena 0), grown in place to take the rows
    // of the other parts.
    d->rows = std::move(parts.front().m_data->rows);
    d->rows.reserve(rows);
    d->hasRadio = radio;
    if (radio) {
        // When only a later part has radio data, the first part's rows get blank entries.
        if (parts.front().m_data->hasRadio)
            d->radio = std::move(parts.front().m_data->radio);
        else
            d->radio.resize(d->rows.size());
        d->radio.reserve(rows);
    }
    d->arenas.reserve(parts.size());
    for (StreamItemListBuilder &p : parts) {
        // The text stays in the part's arena; the rows' offsets gain the
        // arena's number as they are copied (0 stays the empty text).
        const quint32 arenaBits = quint32(d->arenas.size()) << StreamItemList::kArenaShift;
        ReallocArray<char> &text = p.arena();
        text.shrinkToFit();
        d->arenas.push_back(std::move(text));
        // Arena number 0 leaves the offsets as they are, and this part's rows were moved above.
        if (arenaBits == 0) {
            p.reset();
            continue;
        }
        for (StreamItemList::Row row : p.m_data->rows) {
            // Offset 5 in the third part becomes 5 | 2 << kArenaShift; the two never overlap, as
            // `add` keeps offsets below the mask.
            for (quint32 &o : row)
                o = o ? o | arenaBits : 0;
            d->rows.push_back(row);
        }
        if (radio) {
            if (!p.m_data->hasRadio) {
                // This part's rows are already in, so growing to the row count adds exactly its
                // blank entries.
                d->radio.resize(d->rows.size());
            } else {
                for (StreamItemList::RadioRow row : p.m_data->radio) {
                    for (quint32 &o : row)
                        o = o ? o | arenaBits : 0;
                    d->radio.push_back(row);
                }
            }
        }
        p.reset();
    }
    // Built over the joined rows, so equal ids from different parts are found together.
    StreamItemList::buildIdIndex(*d);
    return StreamItemList(std::shared_ptr<const StreamItemList::Data>(std::move(d)));
}
