#pragma once

#include "core/models.h"
#include "core/realloc_array.h"

#include <QList>
#include <QString>
#include <QUtf8StringView>

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The fields of a StreamItem, in the order of the struct. The first eleven
// are the ones provider items carry; the last six only radio stations fill.
enum class StreamField : int {
    id, name, num, icon, categoryId, type, poster, epgChannelId, rating, year, genre,
    url, country, countryCode, region, bitrate, codec,
};
inline constexpr int kStreamFieldCount = 17;
inline constexpr int kProviderFieldCount = 11;
inline constexpr int kRadioFieldCount = kStreamFieldCount - kProviderFieldCount;

// One catalogue list, held compactly: the text of every item is kept once,
// as UTF-8 in the list's arenas, and each item is a row of offsets into them.
// A value that repeats (category ids, types, years, ratings, genres, a poster
// that is also the icon) is one arena entry that many rows point at, and an
// empty field costs only its offset. The radio-only fields get a second table
// that exists only when some item of the list has one of them, so provider
// lists do not pay for them.
//
// A list is immutable once built and implicitly shared: copies are cheap and
// may cross threads (a worker builds it, the GUI thread keeps it). Items and
// fields are handed out as values on demand.
class StreamItemList {
public:
    StreamItemList();
    StreamItemList(std::initializer_list<StreamItem> items);
    explicit StreamItemList(const QList<StreamItem> &items);

    qsizetype size() const { return qsizetype(m_d->rows.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_d->rows.empty(); }

    StreamItem at(qsizetype row) const;
    StreamItem operator[](qsizetype row) const { return at(row); }
    StreamItem first() const { return at(0); }
    StreamItem last() const { return at(size() - 1); }
    // One field of one row, as text or as a view of its UTF-8 (valid while
    // this list or a copy of it lives).
    QString text(qsizetype row, StreamField field) const;
    QUtf8StringView utf8(qsizetype row, StreamField field) const;
    // A key of a field's stored text: rows with equal keys hold equal text
    // (interned values share one); equal texts may still have other keys.
    quint32 textKey(qsizetype row, StreamField field) const { return ref(row, field); }
    // The first row whose id is `id`; -1 when there is none. A look-up in a
    // table of the ids built with the list, not a pass over its rows.
    qsizetype indexOfId(const QString &id) const;
    // Every row whose id is `id`, in ascending order (providers do repeat an
    // id now and then).
    QList<qsizetype> rowsOfId(const QString &id) const;

    QList<StreamItem> toList() const;

    // The bytes this list keeps allocated (arena and row tables).
    size_t bytesHeld() const;
    // True when both are the same shared data (no change in between).
    bool sharesDataWith(const StreamItemList &other) const { return m_d == other.m_d; }

    class const_iterator {
    public:
        using value_type = StreamItem;
        using difference_type = qsizetype;
        const_iterator(const StreamItemList *list, qsizetype row) : m_list(list), m_row(row) {}
        StreamItem operator*() const { return m_list->at(m_row); }
        const_iterator &operator++() { ++m_row; return *this; }
        bool operator==(const const_iterator &o) const { return m_row == o.m_row; }
        bool operator!=(const const_iterator &o) const { return m_row != o.m_row; }
    private:
        const StreamItemList *m_list;
        qsizetype m_row;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    friend bool operator==(const StreamItemList &a, const StreamItemList &b);

private:
    friend class StreamItemListBuilder;
    using Row = std::array<quint32, kProviderFieldCount>;
    using RadioRow = std::array<quint32, kRadioFieldCount>;
    struct Data {
        // Length-prefixed UTF-8 texts, in one arena per builder that filled
        // the list (the parts of a list read by several workers keep their
        // own arenas, so joining them copies no text). An offset carries its
        // arena in its top bits; offset 0 is the empty text.
        std::vector<ReallocArray<char>> arenas;
        ReallocArray<Row> rows;
        // Empty unless an item carries a radio field; else one per row.
        ReallocArray<RadioRow> radio;
        bool hasRadio = false;
        // The rows by id: an open-addressing table of row + 1 (0: free),
        // probed linearly from the id's hash; filled in row order, so the
        // rows of one id are met in ascending order. A power of two long.
        std::vector<quint32> idSlots;
    };
    static constexpr int kArenaShift = 29;
    static constexpr quint32 kArenaOffsetMask = (quint32(1) << kArenaShift) - 1;
    static constexpr int kMaxArenas = 1 << (32 - kArenaShift);
    static std::string_view readText(const Data &d, quint32 offset);
    static void buildIdIndex(Data &d);
    // Calls `hit` with each row whose id is `utf8`, ascending, until it
    // answers false.
    template <typename F> void visitRowsOfId(std::string_view utf8, F hit) const;
    explicit StreamItemList(std::shared_ptr<const Data> d) : m_d(std::move(d)) {}
    quint32 ref(qsizetype row, StreamField field) const;
    QUtf8StringView textAt(quint32 offset) const;

    std::shared_ptr<const Data> m_d;
};

// Builds a StreamItemList. Text is appended as UTF-8; `intern` stores a value
// once however often it is given (for values that repeat across a list).
// Several builders may fill parts of one list on different threads, to be
// joined in order by `join` (at most kMaxParts of them).
class StreamItemListBuilder {
public:
    using Row = StreamItemList::Row;
    using RadioRow = StreamItemList::RadioRow;
    static constexpr int kMaxParts = StreamItemList::kMaxArenas;

    StreamItemListBuilder();
    void reserve(qsizetype rows, size_t textBytes);

    // Offsets of texts in this builder's arena (0 is the empty text).
    quint32 add(std::string_view utf8);
    quint32 add(const QString &text);
    quint32 intern(std::string_view utf8);
    quint32 intern(const QString &text);
    // The text stored at an offset given by this builder.
    std::string_view textAt(quint32 offset) const;

    void appendRow(const Row &row);
    void appendRow(const Row &row, const RadioRow &radio);
    void append(const StreamItem &item);
    qsizetype rowCount() const { return qsizetype(m_data->rows.size()); }

    StreamItemList finish();
    // The rows of the parts one after the other; the parts' texts stay
    // where they are.
    static StreamItemList join(std::vector<StreamItemListBuilder> &parts);

private:
    ReallocArray<char> &arena() { return m_data->arenas.front(); }
    void reset();

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::shared_ptr<StreamItemList::Data> m_data;
    std::unordered_map<std::string, quint32, Hash, std::equal_to<>> m_interned;
};
