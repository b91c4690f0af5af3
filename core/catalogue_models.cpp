/*
 * Groups catalogue rows by category and presents them to Qt views. CategoryIndex turns an item
 * list into row numbers per category. StreamItemListModel serves the whole list and compares
 * snapshots of favourites, locks and progress to announce just the rows whose user state changed.
 * StreamItemFilterModel shows a chosen subset as row numbers into that model, forwards reads to it
 * and translates its change signals. Those numbers belong to one particular list, so a reset of
 * the source empties the filter, and new rows have to be set afterwards.
 */
#include "core/catalogue_models.h"

#include "core/app_settings.h"
#include "core/watch_history_store.h"

#include <algorithm>

// These words are more than labels: settingsChanged builds the section prefix of lock keys from
// them, such as "movie:", and the lock and progress lookups receive them too. Changing one would
// stop it matching the keys already in use.
QString catalogueKindName(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::live:
        return QStringLiteral("live");
    case CatalogueKind::movie:
        return QStringLiteral("movie");
    case CatalogueKind::series:
        return QStringLiteral("series");
    case CatalogueKind::radio:
        return QStringLiteral("radio");
    }
    return {};
}

// ---- CategoryIndex ----

CategoryIndex CategoryIndex::build(const StreamItemList &items, CatalogueKind kind)
{
    // Rows are grouped by the stored text's key (no text is decoded per row);
    // a list read in parts keeps a repeated text once per part, so groups of
    // equal texts then share one category. Two passes over the rows: the
    // first counts each category's rows, so that the second writes them into
    // lists of their final size, in row order, with no list grown by copying
    // and none merged afterwards.
    QHash<quint32, int> categoryOfKey;
    QHash<QString, int> categoryOfText;
    std::vector<size_t> counts;
    CategoryIndex index;
    // Returns the category number, which is the position in both `counts` and `m_ids`; the two
    // must grow together. If keys 7 and 12 both stand for "sport", 7 decodes the text and opens
    // category 0, while 12 decodes it once more, finds the text known and is mapped to 0 as well.
    // Later rows with either key need no decoding.
    auto categoryOf = [&](quint32 key, qsizetype row, StreamField field) {
        auto it = categoryOfKey.constFind(key);
        if (it != categoryOfKey.constEnd())
            return *it;
        const QString id = items.text(row, field);
        auto known = categoryOfText.constFind(id);
        int category = 0;
        if (known != categoryOfText.constEnd()) {
            category = *known;
        } else {
            category = int(counts.size());
            categoryOfText.insert(id, category);
            counts.push_back(0);
            index.m_ids.append(id);
        }
        categoryOfKey.insert(key, category);
        return category;
    };
    // Calls `file` with each (row, category) in row order; a radio station
    // whose country code is not its category id is filed under both.
    auto eachFiling = [&](auto file) {
        for (qsizetype row = 0; row < items.size(); ++row) {
            const quint32 category = items.textKey(row, StreamField::categoryId);
            int first = -1;
            if (category) {
                first = categoryOf(category, row, StreamField::categoryId);
                file(row, first);
            }
            // A station with category "rock" and country code "DE" is filed under both; one with
            // "DE" in both fields is filed once. The texts are compared, since different keys can
            // stand for equal texts.
            if (kind == CatalogueKind::radio) {
                const quint32 code = items.textKey(row, StreamField::countryCode);
                if (code && items.utf8(row, StreamField::countryCode) != items.utf8(row, StreamField::categoryId)) {
                    const int second = categoryOf(code, row, StreamField::countryCode);
                    if (second != first)
                        file(row, second);
                }
            }
        }
    };
    // This pass also creates the categories. The second pass meets the same keys and finds them
    // all known, so no category appears after `rows` has been sized.
    eachFiling([&](qsizetype, int category) { ++counts[size_t(category)]; });
    std::vector<std::vector<int>> rows(counts.size());
    for (size_t c = 0; c < counts.size(); ++c)
        rows[c].reserve(counts[c]);
    eachFiling([&](qsizetype row, int category) { rows[size_t(category)].push_back(int(row)); });
    index.m_rows.reserve(qsizetype(rows.size()));
    for (size_t c = 0; c < rows.size(); ++c)
        index.m_rows.insert(index.m_ids[qsizetype(c)], std::move(rows[c]));
    return index;
}

// The reference points into the index, or to a shared empty list for an unknown id, so it must not
// be held past a change to the index or its destruction.
const std::vector<int> &CategoryIndex::rows(const QString &categoryId) const
{
    static const std::vector<int> none;
    auto it = m_rows.constFind(categoryId);
    return it == m_rows.constEnd() ? none : *it;
}

QList<qsizetype> CategoryIndex::counts(const QList<Category> &categories) const
{
    QList<qsizetype> out;
    out.reserve(categories.size());
    for (const Category &c : categories)
        out.append(count(c.id));
    return out;
}

// ---- StreamItemListModel ----

namespace {

// The order must follow the role enum from IdRole to CodecRole, because data() indexes this table
// with role - IdRole. A role inserted in that range without its field here would shift the answers
// of the roles after it.
const StreamField kRoleFields[] = {
    StreamField::id, StreamField::name, StreamField::num, StreamField::icon, StreamField::categoryId,
    StreamField::type, StreamField::poster, StreamField::epgChannelId, StreamField::rating, StreamField::year,
    StreamField::genre, StreamField::url, StreamField::country, StreamField::countryCode, StreamField::region,
    StreamField::bitrate, StreamField::codec,
};

} // namespace

StreamItemListModel::StreamItemListModel(CatalogueKind kind, QObject *parent) : QAbstractListModel(parent), m_kind(kind)
{
}

// Either pointer may be null, which turns off the state that depends on it. The old connections go
// first, so calling this again does not make one change arrive twice.
void StreamItemListModel::setUserState(AppSettings *settings, WatchHistoryStore *history)
{
    disconnect(m_settingsConnection);
    disconnect(m_historyConnection);
    m_settings = settings;
    m_history = history;
    if (settings)
        m_settingsConnection = connect(settings, &AppSettings::changed, this, &StreamItemListModel::settingsChanged);
    if (history)
        m_historyConnection = connect(history, &WatchHistoryStore::changed, this, &StreamItemListModel::historyChanged);
    // These snapshots are the baseline for the next change signal; without them the first one
    // would report every existing favourite, lock and progress value as new.
    m_favourites = favouriteIds();
    m_locks = effectiveLocks();
    m_progress = progressById();
}

void StreamItemListModel::setItems(StreamItemList items)
{
    // A reset makes views drop their delegates and current position, so a list sharing the same
    // data is not worth one.
    if (items.sharesDataWith(m_items))
        return;
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
    // Emitted after the reset has ended, so a listener that asks for the count gets the new one.
    if (countChanges)
        emit countChanged();
}

int StreamItemListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

int StreamItemListModel::rowOfId(const QString &id) const
{
    return id.isEmpty() ? -1 : int(m_items.indexOfId(id));
}

bool StreamItemListModel::isFavourite(int row) const
{
    if (!m_settings)
        return false;
    switch (m_kind) {
    case CatalogueKind::movie:
    case CatalogueKind::series:
        return m_settings->isVodFavourite(m_items.text(row, StreamField::id));
    case CatalogueKind::radio:
        return m_settings->isRadioFavourite(m_items.text(row, StreamField::id));
    case CatalogueKind::live:
        break; // live channels have no favourites list
    }
    return false;
}

bool StreamItemListModel::isLocked(int row) const
{
    if (!m_settings)
        return false;
    const ParentalLockState &lock = m_settings->parental();
    const QString id = m_items.text(row, StreamField::id);
    // Radio lists are never filtered by category locks.
    if (m_kind == CatalogueKind::radio)
        return lock.isStreamLocked(id);
    return lock.isItemLocked(m_items.text(row, StreamField::categoryId), catalogueKindName(m_kind), id);
}

double StreamItemListModel::progress(int row) const
{
    if (!m_history || (m_kind != CatalogueKind::movie && m_kind != CatalogueKind::series))
        return 0;
    return m_history->progressFor(catalogueKindName(m_kind), m_items.text(row, StreamField::id));
}

QVariant StreamItemListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index or one from another model before its row is used to reach into the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (role == Qt::DisplayRole)
        role = NameRole;
    if (role >= IdRole && role <= CodecRole)
        return m_items.text(row, kRoleFields[role - IdRole]);
    switch (role) {
    case ArtworkUrlRole: {
        // The poster wins over the icon, but only a text starting with "http" counts: a poster
        // "cover.jpg" with an icon starting "https" gives the icon. The size test must come first,
        // since the four-character view would otherwise read past a shorter text.
        for (StreamField f : {StreamField::poster, StreamField::icon}) {
            const QUtf8StringView v = m_items.utf8(row, f);
            if (v.size() >= 4 && std::string_view(v.data(), 4) == "http")
                return m_items.text(row, f);
        }
        return QString();
    }
    case ItemRole:
        return QVariant::fromValue(m_items.at(row));
    case FavouriteRole:
        return isFavourite(row);
    case LockedRole:
        return isLocked(row);
    case ProgressRole:
        return progress(row);
    default:
        return {};
    }
}

QHash<int, QByteArray> StreamItemListModel::roleNames() const
{
    return {
        {IdRole, "id"}, {NameRole, "name"}, {NumRole, "num"}, {IconRole, "icon"}, {CategoryIdRole, "categoryId"},
        {TypeRole, "type"}, {PosterRole, "poster"}, {EpgChannelIdRole, "epgChannelId"}, {RatingRole, "rating"},
        {YearRole, "year"}, {GenreRole, "genre"}, {UrlRole, "url"}, {CountryRole, "country"},
        {CountryCodeRole, "countryCode"}, {RegionRole, "region"}, {BitrateRole, "bitrate"}, {CodecRole, "codec"},
        {ArtworkUrlRole, "artworkUrl"}, {ItemRole, "item"}, {FavouriteRole, "favourite"}, {LockedRole, "locked"},
        {ProgressRole, "progress"},
    };
}

QSet<QString> StreamItemListModel::favouriteIds() const
{
    if (!m_settings)
        return {};
    QStringList ids;
    if (m_kind == CatalogueKind::movie || m_kind == CatalogueKind::series)
        ids = m_settings->vodFavs();
    else if (m_kind == CatalogueKind::radio)
        ids = m_settings->radioFavs();
    return QSet<QString>(ids.begin(), ids.end());
}

// The set is empty while parental control is off, so switching it on or off shows up as a
// difference in the locks themselves. With locked keys {stream:5, movie:12} and stream:5 unlocked
// for this run, the result is {movie:12}; switching off gives the empty set, and movie:12 is
// reported as changed.
QSet<QString> StreamItemListModel::effectiveLocks() const
{
    if (!m_settings || !m_settings->parental().enabled)
        return {};
    const ParentalLockState &lock = m_settings->parental();
    return QSet<QString>(lock.lockedKeys).subtract(lock.unlockedKeys);
}

QHash<QString, double> StreamItemListModel::progressById() const
{
    QHash<QString, double> out;
    if (!m_history || (m_kind != CatalogueKind::movie && m_kind != CatalogueKind::series))
        return out;
    const QString kind = catalogueKindName(m_kind);
    // Several episodes can share one series id; each insert asks for the progress of the whole
    // series, so a repeat just stores the same answer again. Episodes without a series id are left
    // out, as no row could be matched to them.
    for (const WatchEntry &e : std::as_const(m_history->entries().entries)) {
        const bool movie = e.kind == WatchStreamType::movie;
        if (m_kind == CatalogueKind::movie && movie)
            out.insert(e.id, m_history->progressFor(kind, e.id));
        else if (m_kind == CatalogueKind::series && !movie && !e.seriesId.isEmpty())
            out.insert(e.seriesId, m_history->progressFor(kind, e.seriesId));
    }
    return out;
}

namespace {

// Gives the keys present on one side only: before {a, b} and after {b, c} yields {a, c}.
template <typename T>
QSet<QString> changedKeys(const QSet<QString> &before, const QSet<QString> &after)
{
    QSet<QString> out = QSet<QString>(before).subtract(after);
    out.unite(QSet<QString>(after).subtract(before));
    return out;
}

} // namespace

// AppSettings has a single signal for all its settings, so the comparison finds out whether this
// list is concerned. A language change leaves both differences empty and no row is announced.
void StreamItemListModel::settingsChanged()
{
    QSet<QString> favourites = favouriteIds();
    QSet<QString> locks = effectiveLocks();
    const QSet<QString> favouriteChanges = changedKeys<QString>(m_favourites, favourites);
    const QSet<QString> lockChanges = changedKeys<QString>(m_locks, locks);
    m_favourites = std::move(favourites);
    m_locks = std::move(locks);
    if (!favouriteChanges.isEmpty())
        announce(favouriteChanges, {}, {FavouriteRole});
    if (lockChanges.isEmpty())
        return;
    const QString streamPrefix = QStringLiteral("stream:");
    const QString sectionPrefix = catalogueKindName(m_kind) + QLatin1Char(':');
    QSet<QString> ids, categories;
    for (const QString &key : lockChanges) {
        // "stream:42" names the item with id 42, and "movie:7" names category 7 in the movie list;
        // keys of other sections are passed over. Radio ignores category keys here because
        // isLocked does so too.
        if (key.startsWith(streamPrefix))
            ids.insert(key.mid(streamPrefix.size()));
        else if (m_kind != CatalogueKind::radio && key.startsWith(sectionPrefix))
            categories.insert(key.mid(sectionPrefix.size()));
    }
    announce(ids, categories, {LockedRole});
}

void StreamItemListModel::historyChanged()
{
    QHash<QString, double> progress = progressById();
    QSet<QString> ids;
    for (auto it = progress.constBegin(); it != progress.constEnd(); ++it) {
        // The default of -1 makes a new id count as changed even when its progress is 0.
        if (m_progress.value(it.key(), -1) != it.value())
            ids.insert(it.key());
    }
    // Ids that have left the history are found only by this second loop; their rows must fall back
    // to no progress. From {a: 0.2, b: 0.5} to {a: 0.2, c: 0}, the first loop gives c and this one
    // b.
    for (auto it = m_progress.constBegin(); it != m_progress.constEnd(); ++it) {
        if (!progress.contains(it.key()))
            ids.insert(it.key());
    }
    m_progress = std::move(progress);
    announce(ids, {}, {ProgressRole});
}

void StreamItemListModel::announce(const QSet<QString> &ids, const QSet<QString> &categories, const QList<int> &roles)
{
    if ((ids.isEmpty() && categories.isEmpty()) || m_items.isEmpty())
        return;
    // One pass over the rows, comparing UTF-8 (no text decoded per row).
    QSet<QByteArray> idBytes, categoryBytes;
    for (const QString &id : ids)
        idBytes.insert(id.toUtf8());
    for (const QString &c : categories)
        categoryBytes.insert(c.toUtf8());
    auto hit = [](const QSet<QByteArray> &set, QUtf8StringView v) {
        // fromRawData wraps the bytes without copying them, which is enough because the array
        // lives only for the lookup.
        return !set.isEmpty() && set.contains(QByteArray::fromRawData(v.data(), v.size()));
    };
    int runStart = -1;
    const int n = int(m_items.size());
    // Runs one step past the last row, so that a run reaching the end is closed as well. Changed
    // rows 2, 3, 4 and 7 are announced as 2 to 4 and 7 to 7.
    for (int row = 0; row <= n; ++row) {
        const bool changed = row < n
            && (hit(idBytes, m_items.utf8(row, StreamField::id))
                || hit(categoryBytes, m_items.utf8(row, StreamField::categoryId)));
        if (changed && runStart < 0)
            runStart = row;
        if (!changed && runStart >= 0) {
            emit dataChanged(index(runStart), index(row - 1), roles);
            runStart = -1;
        }
    }
}

// ---- StreamItemFilterModel ----

StreamItemFilterModel::StreamItemFilterModel(QObject *parent) : QAbstractListModel(parent) {}

void StreamItemFilterModel::setSource(StreamItemListModel *source)
{
    if (m_source == source)
        return;
    beginResetModel();
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &QAbstractItemModel::dataChanged, this, &StreamItemFilterModel::sourceDataChanged);
        // The reset opens before the source changes and closes after it has finished, with the row
        // numbers cleared in between, as they point into the old list.
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            const bool hadRows = !m_rows.empty();
            clearRows();
            endResetModel();
            if (hadRows)
                emit countChanged();
        });
        connect(source, &QObject::destroyed, this, [this] {
            beginResetModel();
            clearRows();
            endResetModel();
            emit countChanged();
        });
    }
    clearRows();
    endResetModel();
    emit countChanged();
}

void StreamItemFilterModel::clearRows()
{
    m_rows.clear();
    m_rowOfSource.clear();
    m_sorted = true;
}

// An id can occur on several source rows; the answer is the topmost one shown, or -1 when none is.
// The reverse table gives each position without a search through the shown rows.
int StreamItemFilterModel::rowOfId(const QString &id) const
{
    if (!m_source || id.isEmpty() || m_rows.empty())
        return -1;
    int best = -1;
    for (const qsizetype sourceRow : m_source->items().rowsOfId(id)) {
        if (sourceRow < qsizetype(m_rowOfSource.size())) {
            const int row = m_rowOfSource[size_t(sourceRow)];
            if (row >= 0 && (best < 0 || row < best))
                best = row;
        }
    }
    return best;
}

// Drops numbers outside the source and keeps the order and any repeats of the rest. It emits
// nothing, so the callers must wrap it in the right model signals.
void StreamItemFilterModel::takeRows(std::vector<int> rows)
{
    const int limit = m_source ? m_source->rowCount() : 0;
    rows.erase(std::remove_if(rows.begin(), rows.end(), [limit](int r) { return r < 0 || r >= limit; }), rows.end());
    m_rows = std::move(rows);
    m_sorted = std::is_sorted(m_rows.begin(), m_rows.end());
    m_rowOfSource.assign(size_t(limit), -1);
    // Walks backwards so that a repeated source row ends up with its first position: for rows {4,
    // 2, 4}, entry 4 is set to 2 and then overwritten with 0.
    for (size_t i = m_rows.size(); i-- > 0;)
        m_rowOfSource[size_t(m_rows[i])] = int(i);
}

void StreamItemFilterModel::setRows(std::vector<int> rows)
{
    beginResetModel();
    takeRows(std::move(rows));
    endResetModel();
    emit countChanged();
}

// Spares views the full reset that setRows causes. Going from {1, 2, 3, 4, 5} to {7, 8} removes
// rows 2 to 4 and then reports 0 to 1 as changed; going from {1, 2} to {7, 8, 9} reports 0 to 1
// and then inserts row 2.
void StreamItemFilterModel::replaceRows(std::vector<int> rows)
{
    std::vector<int> previous = std::move(m_rows);
    takeRows(std::move(rows));
    // takeRows has cleaned the new list and worked out its order and reverse table; the list is
    // taken out again so that it can be put in place step by step.
    std::vector<int> next = std::move(m_rows);
    const int before = int(previous.size());
    const int after = int(next.size());
    // Each change is announced while the rows it does not name still hold
    // what a view last read from them: a shorter list drops its tail before
    // the rows left change, a longer one changes the rows both have before
    // its tail comes.
    if (after < before) {
        m_rows = std::move(previous);
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_rows.resize(size_t(after));
        endRemoveRows();
        m_rows = std::move(next);
        if (after > 0)
            emit dataChanged(index(0), index(after - 1));
    } else {
        m_rows.assign(next.begin(), next.begin() + before);
        if (before > 0)
            emit dataChanged(index(0), index(before - 1));
        if (after > before) {
            beginInsertRows(QModelIndex(), before, after - 1);
            m_rows = std::move(next);
            endInsertRows();
        }
    }
    if (after != before)
        emit countChanged();
}

int StreamItemFilterModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StreamItemFilterModel::data(const QModelIndex &index, int role) const
{
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_source->data(m_source->index(m_rows[size_t(index.row())]), role);
}

QHash<int, QByteArray> StreamItemFilterModel::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

void StreamItemFilterModel::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                              const QList<int> &roles)
{
    const int top = topLeft.row();
    const int bottom = bottomRight.row();
    if (m_sorted) {
        // Rows of a category are ascending: the shown rows in range are one run.
        auto first = std::lower_bound(m_rows.begin(), m_rows.end(), top);
        auto last = std::upper_bound(first, m_rows.end(), bottom);
        if (first != last)
            emit dataChanged(index(int(first - m_rows.begin())), index(int(last - m_rows.begin()) - 1), roles);
        return;
    }
    // In any other order the affected rows may lie apart, so each is announced on its own.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i] >= top && m_rows[i] <= bottom)
            emit dataChanged(index(int(i)), index(int(i)), roles);
    }
}
