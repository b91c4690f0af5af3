/*
 * Drives one browse page of live channels, films, series or radio stations: it builds the section
 * rail, the rows of the chosen section, the selection and the information pane, and runs the flows
 * that play, open, lock and search. Catalogue and settings changes lead to rebuild(), which
 * refills the rail and then the shown rows; player notifications refresh the pane alone. Shown
 * rows are indices into the catalogue list of the page's kind, so they are worked out anew when
 * that list is replaced. The flows are coroutines that can outlive the page and must check for it
 * after a wait.
 */
#include "screens/browse/browse_screen_model.h"

#include "core/signal_wait.h"

#include "app/app_controller.h"
#include "components/page_navigator.h"
#include "components/toast_host.h"
#include "core/app_settings.h"
#include "core/build_settings.h"
#include "core/crash_log.h"
#include "core/guarded_task.h"
#include "core/localisation.h"
#include "core/localisation_scope.h"
#include "core/sizing.h"
#include "core/clock.h"
#include "core/watch_history_store.h"
#include "playback/desktop_window.h"
#include "screens/browse/browse_rows.h"
#include "screens/dialogs/dialog_flows.h"
#include "screens/epg/epg_guide.h"
#include "screens/parental/pin_flows.h"
#include "services/epg_service.h"

#include <QCollator>
#include <QGuiApplication>
#include <QStyleHints>
#include <QCoro/QCoroSignal>
#include <QLocale>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

// Ids of sections whose rows are computed rather than looked up as a provider category.
// sectionItemsOf() and sectionItemCount() both branch on them; a new id needs a case in each, or
// it is searched for in the category index and finds no rows of its own.
const QString kFav = QStringLiteral("__fav__");
const QString kAll = QStringLiteral("all");
const QString kRecent = QStringLiteral("__recent__");
const QString kContinue = QStringLiteral("__continue__");
// The genre follows directly and no underscores close the id, as in "__genre_jazz", so regionOf()
// does not take it for a region.
const QString kGenrePrefix = QStringLiteral("__genre_");
// Also the order of the region sections in the radio rail. A region that is not listed here gets
// no section, and regionOf() does not recognise its id.
const QStringList kRegions = {QStringLiteral("arab"), QStringLiteral("europe"), QStringLiteral("americas"),
                              QStringLiteral("asia"), QStringLiteral("africa"), QStringLiteral("oceania")};
// Fixes the order of the genre sections in the same way; a station whose genre is not listed is
// still found under "all".
const QStringList kGenres = {QStringLiteral("news"), QStringLiteral("music"), QStringLiteral("sports"),
                             QStringLiteral("talk"), QStringLiteral("religious"), QStringLiteral("jazz"),
                             QStringLiteral("classical"), QStringLiteral("rock"), QStringLiteral("pop"),
                             QStringLiteral("hiphop")};

const QUrl kRadioScreen(QStringLiteral("qrc:/Tarvelion/screens/radio/RadioScreen.qml"));
const QUrl kDetailsScreen(QStringLiteral("qrc:/Tarvelion/screens/details/DetailsScreen.qml"));
const QUrl kSearchScreen(QStringLiteral("qrc:/Tarvelion/screens/search/SearchScreen.qml"));

// "__arab__" -> "arab"; empty for anything else.
QString regionOf(const QString &id)
{
    // A length above 4 leaves at least one character between the underscores. The shape alone does
    // not decide: "__fav__" yields "fav", which is then turned away because it is no listed
    // region.
    if (id.size() > 4 && id.startsWith(QLatin1String("__")) && id.endsWith(QLatin1String("__"))) {
        const QString region = id.mid(2, id.size() - 4);
        if (kRegions.contains(region))
            return region;
    }
    return {};
}

CatalogueKind kindOf(const QString &name)
{
    if (name == QLatin1String("movie"))
        return CatalogueKind::movie;
    if (name == QLatin1String("series"))
        return CatalogueKind::series;
    if (name == QLatin1String("radio"))
        return CatalogueKind::radio;
    // An unknown or empty name counts as live.
    return CatalogueKind::live;
}

// Borrows the bytes without copying them, so the result is valid only while the text behind `v`
// stays alive and unchanged.
std::string_view view(QUtf8StringView v)
{
    return std::string_view(v.data(), size_t(v.size()));
}

// The rows of `list` whose `field` holds one of `values` (catalogue order).
std::vector<int> rowsWithField(const StreamItemList &list, StreamField field, const QStringList &values)
{
    std::vector<int> rows;
    if (values.isEmpty())
        return rows;
    // Owns the UTF-8 bytes that the views in `wanted` point into. It must be filled completely
    // before the set is built and must outlive it, since growing the vector could move the strings
    // and leave the views dangling.
    std::vector<std::string> keep;
    keep.reserve(size_t(values.size()));
    for (const QString &v : values)
        keep.push_back(v.toStdString());
    const std::unordered_set<std::string_view> wanted(keep.begin(), keep.end());
    for (qsizetype row = 0; row < list.size(); ++row) {
        if (wanted.count(view(list.utf8(row, field))))
            rows.push_back(int(row));
    }
    return rows;
}

// Gives the number of rows rowsWithField() would return for this one value, without building the
// row list. Bytes are compared exactly, so case and blanks count.
qsizetype countWithField(const StreamItemList &list, StreamField field, const QString &value)
{
    const QByteArray wanted = value.toUtf8();
    const std::string_view w(wanted.constData(), size_t(wanted.size()));
    qsizetype n = 0;
    for (qsizetype row = 0; row < list.size(); ++row) {
        if (view(list.utf8(row, field)) == w)
            ++n;
    }
    return n;
}

std::vector<int> allRows(qsizetype n)
{
    std::vector<int> rows(static_cast<size_t>(n));
    // For n = 3 the rows are 0, 1, 2: the whole catalogue list in its own order.
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

} // namespace

// The embedded player's close action (a coroutine of its own: the page may
// be gone when it runs).
static QCoro::Task<void> collapseAction(QPointer<BrowseScreenModel> self)
{
    // The guard was passed by value and lives in the coroutine's own frame, so it does not depend
    // on the lambda that created it.
    if (self)
        self->collapsePreview();
    co_return;
}

// ---- BrowseSectionListModel ----

void BrowseSectionListModel::setRows(QList<Row> rows)
{
    // The same ids in the same order mean that only names, counts or lock marks can differ. Those
    // go out as dataChanged() for the rows concerned, and views keep their delegates and position.
    // A different set of ids, or a mere change of order, resets the model.
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].section.id == m_rows[i].section.id;
    if (!sameIds) {
        // Compared before m_rows is overwritten; countChanged() itself waits until the reset is
        // complete, so listeners read the new count.
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges)
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        // No roles are named, which tells views to read the whole row again.
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int BrowseSectionListModel::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].section.id == id)
            return int(i);
    }
    return -1;
}

int BrowseSectionListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is one of the rows, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant BrowseSectionListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case CategoryIdRole:
        return r.section.id;
    case Qt::DisplayRole:
    case NameRole:
        return r.section.name;
    case CountRole:
        return int(r.section.count);
    case MarkedRole:
        return r.marked;
    case LockedRole:
        return r.locked;
    default:
        return {};
    }
}

QHash<int, QByteArray> BrowseSectionListModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"}, {CountRole, "count"}, {MarkedRole, "marked"},
            {LockedRole, "locked"}};
}

// ---- BrowseScreenModel ----

BrowseScreenModel::BrowseScreenModel(QObject *parent)
    : QObject(parent), m_sections(new BrowseSectionListModel(this)), m_items(new StreamItemFilterModel(this))
{
    m_closeAction = new PageAction([self = QPointer<BrowseScreenModel>(this)] { return collapseAction(self); }, this);
    m_closeAction->once = false;
}

BrowseScreenModel::~BrowseScreenModel()
{
    // The connections are cut here, while the fields their slots use still exist. QObject would
    // drop them as well, but not before its own destructor runs, when the members of this class
    // are already gone.
    m_mounted = false;
    for (const auto &c : m_connections)
        disconnect(c);
}

void BrowseScreenModel::setController(AppController *controller)
{
    if (m_controller == controller)
        return;
    // Stored first, because connectController() reads it. Null is accepted: the old connections
    // are dropped and nothing is connected in their place.
    m_controller = controller;
    connectController();
    emit controllerChanged();
}

void BrowseScreenModel::setSectionKind(const QString &kind)
{
    if (m_kindName == kind)
        return;
    m_kindName = kind;
    m_kind = kindOf(kind);
    // The kind decides which catalogue model is shown and which store signals matter, so the
    // wiring is redone rather than just the rows.
    connectController();
    emit controllerChanged();
}

void BrowseScreenModel::setPage(QQuickItem *page)
{
    if (m_page == page)
        return;
    m_page = page;
    // The entries' names are the page's language (its scope), not the
    // settings' default that applied before the page was known.
    rebuild();
    emit controllerChanged();
}

QString BrowseScreenModel::sectionTitleKey() const
{
    switch (m_kind) {
    case CatalogueKind::movie:
        return QStringLiteral("movies");
    case CatalogueKind::series:
        return QStringLiteral("series");
    case CatalogueKind::radio:
        return QStringLiteral("radios");
    case CatalogueKind::live:
        break;
    }
    return QStringLiteral("live_tv");
}

void BrowseScreenModel::connectController()
{
    // Dropping the old connections first lets this run again for another controller or kind
    // without a signal reaching a handler twice.
    for (const auto &c : m_connections)
        disconnect(c);
    m_connections.clear();
    if (!m_controller)
        return;
    CatalogueStore *store = m_controller->catalogue();
    m_items->setSource(store->model(m_kind));
    m_connections << connect(store, &CatalogueStore::itemsReplaced, this, [this](CatalogueKind k) {
        if (k == m_kind)
            rebuild();
    });
    m_connections << connect(store, &CatalogueStore::categoriesReplaced, this, [this](CatalogueKind k) {
        if (k == m_kind)
            rebuild();
    });
    m_connections << connect(m_controller->settings(), &AppSettings::changed, this,
                             &BrowseScreenModel::onSettingsChanged);
    m_connections << connect(m_controller->history(), &WatchHistoryStore::changed, this, [this] {
        if (!isVod())
            return;
        // Raised although no lock has changed: tileTag() reads this history, and a binding that
        // passes the revision as its extra argument is evaluated again.
        ++m_lockRevision;
        emit lockRevisionChanged();
        rebuild();
    });
    m_connections << connect(m_controller, &AppController::changed, this, &BrowseScreenModel::onControllerChanged);
    // Taken together with the first rebuild, so that the next settings signal is compared with the
    // values this rebuild works from.
    m_snapshot = userSnapshot();
    rebuild();
    refreshPane();
}

// Copies the settings the rail and the rows depend on, so that onSettingsChanged() can tell with
// one comparison whether a rebuild is due. A setting that begins to influence the lists must be
// added here, or a change of it would refresh nothing but the pane.
BrowseScreenModel::UserSnapshot BrowseScreenModel::userSnapshot() const
{
    UserSnapshot s;
    if (!m_controller)
        return s;
    const AppSettings *settings = m_controller->settings();
    // Live leaves the favourites empty, in line with favouriteRows().
    if (m_kind == CatalogueKind::radio)
        s.favourites = settings->radioFavs();
    else if (isVod())
        s.favourites = settings->vodFavs();
    s.recents = settings->recentLiveIds();
    const ParentalLockState &p = settings->parental();
    s.parentalEnabled = p.enabled;
    s.lockedKeys = p.lockedKeys;
    s.unlockedKeys = p.unlockedKeys;
    s.language = settings->language();
    return s;
}

void BrowseScreenModel::onSettingsChanged()
{
    UserSnapshot now = userSnapshot();
    if (now == m_snapshot) {
        refreshPane();
        return;
    }
    // Worked out before m_snapshot is replaced. Changes of language, favourites or recent channels
    // do not raise the lock revision; the rebuild covers them.
    const bool locksChanged = now.parentalEnabled != m_snapshot.parentalEnabled
        || now.lockedKeys != m_snapshot.lockedKeys || now.unlockedKeys != m_snapshot.unlockedKeys;
    m_snapshot = std::move(now);
    if (locksChanged) {
        ++m_lockRevision;
        emit lockRevisionChanged();
    }
    rebuild();
    // Needed after the rebuild as well: that one may emit paneChanged(), but it does not compute
    // the pane's texts again, and they depend on the language.
    refreshPane();
}

void BrowseScreenModel::onControllerChanged()
{
    // The player's notifications land here many times a second: only the
    // information panes follow them; the lists depend on nothing they carry.
    refreshPane();
}

QString BrowseScreenModel::text(const QString &key) const
{
    // The page's language scope wins once a page is set. Before that the language of the settings
    // applies, and "en" when there is no controller either.
    if (m_page)
        return ::tr(m_page.data(), key);
    const QString language = m_controller ? m_controller->settings()->language() : QStringLiteral("en");
    return lookupText(language, key);
}

// The object that dialogs, pages and toasts are opened against: the page, or the model itself
// until a page is set. The cast is there because this method is const while those calls take a
// mutable QObject.
QObject *BrowseScreenModel::context() const
{
    return m_page ? static_cast<QObject *>(m_page.data()) : const_cast<BrowseScreenModel *>(this);
}

const StreamItemList &BrowseScreenModel::kindItems() const
{
    static const StreamItemList empty;
    if (!m_controller)
        return empty;
    return m_controller->catalogue()->items(m_kind);
}

QList<Category> BrowseScreenModel::kindCategories() const
{
    if (!m_controller)
        return {};
    // For radio the rail sections themselves serve as categories, including favourites and "all".
    if (m_kind == CatalogueKind::radio) {
        QList<Category> out;
        for (const BrowseSection &s : radioSectionList())
            out.append(Category{s.id, s.name});
        return out;
    }
    return m_controller->catalogue()->categories(m_kind);
}

bool BrowseScreenModel::categoryLocked(const QString &id) const
{
    return m_controller && m_controller->settings()->parental().isCategoryLocked(m_kindName, id);
}

QSet<QString> BrowseScreenModel::lockedCategoryIds() const
{
    QSet<QString> ids;
    // Radio has no category locks. The empty set makes hideLockedCategories() hand its rows back
    // unchanged.
    if (!m_controller || m_kind == CatalogueKind::radio)
        return ids;
    const ParentalLockState &p = m_controller->settings()->parental();
    if (!p.enabled)
        return ids;
    // Keys have the form kind, colon, id: on the film page "movie:12" gives the id "12", and keys
    // of other kinds are skipped.
    const QString prefix = m_kindName + QLatin1Char(':');
    for (const QString &key : p.lockedKeys) {
        if (!key.startsWith(prefix))
            continue;
        const QString id = key.mid(prefix.size());
        // The stored key alone does not decide; an id counts when isCategoryLocked() confirms it
        // at this moment.
        if (p.isCategoryLocked(m_kindName, id))
            ids.insert(id);
    }
    return ids;
}

std::vector<int> BrowseScreenModel::hideLockedCategories(std::vector<int> rows) const
{
    const QSet<QString> locked = lockedCategoryIds();
    if (locked.isEmpty())
        return rows;
    std::vector<std::string> keep;
    for (const QString &id : locked)
        keep.push_back(id.toStdString());
    // These views point into `keep`, which must not change while the set is in use.
    const std::unordered_set<std::string_view> lockedIds(keep.begin(), keep.end());
    const StreamItemList &items = kindItems();
    // Goes by the row's own category id, so items of a locked category also vanish from
    // favourites, recent, continue and "all", not just from their own section.
    std::erase_if(rows, [&](int row) { return lockedIds.count(view(items.utf8(row, StreamField::categoryId))) > 0; });
    return rows;
}

std::vector<int> BrowseScreenModel::recentLiveRows() const
{
    return m_controller ? m_controller->recentLiveRows() : std::vector<int>{};
}

std::vector<int> BrowseScreenModel::continueRows() const
{
    return m_controller ? m_controller->continueWatchingRows(m_kindName) : std::vector<int>{};
}

std::vector<int> BrowseScreenModel::favouriteRows() const
{
    if (!m_controller)
        return {};
    if (m_kind == CatalogueKind::radio)
        return rowsWithField(kindItems(), StreamField::id, m_controller->settings()->radioFavs());
    if (isVod())
        return rowsWithField(kindItems(), StreamField::id, m_controller->settings()->vodFavs());
    // Live has no source of favourites here, so that section lists nothing and counts 0.
    return {};
}

// Resolves a section id to catalogue rows. The fixed ids come first, then the region and genre
// patterns, and what remains is looked up as a category; an empty id and "all" fall through to the
// whole list. The patterns must be tested before the lookup, since "__genre_jazz" means rows whose
// genre is "jazz", not a category of that name.
std::vector<int> BrowseScreenModel::sectionItemsOf(const QString &id) const
{
    const StreamItemList &items = kindItems();
    if (id == kFav) {
        if (m_kind == CatalogueKind::radio)
            return favouriteRows();
        return hideLockedCategories(favouriteRows());
    }
    if (id == kContinue)
        return hideLockedCategories(continueRows());
    if (id == kRecent) {
        // Recent channels are live rows; another kind's list has no such rows.
        return m_kind == CatalogueKind::live ? hideLockedCategories(recentLiveRows()) : std::vector<int>{};
    }
    if (const QString region = regionOf(id); !region.isEmpty())
        return hideLockedCategories(rowsWithField(items, StreamField::region, {region}));
    if (id.startsWith(kGenrePrefix))
        return hideLockedCategories(rowsWithField(items, StreamField::genre, {id.mid(kGenrePrefix.size())}));
    if (!id.isEmpty() && id != kAll) {
        if (!m_controller)
            return {};
        return hideLockedCategories(m_controller->catalogue()->index(m_kind).rows(id));
    }
    return hideLockedCategories(allRows(items.size()));
}

std::vector<int> BrowseScreenModel::sectionItems() const
{
    return sectionItemsOf(m_categoryId);
}

// Follows the same branches as sectionItemsOf() and must be kept in step with it. It does not
// apply the lock filter, so a count can be higher than the number of rows shown while a category
// is locked.
qsizetype BrowseScreenModel::sectionItemCount(const QString &id) const
{
    const StreamItemList &items = kindItems();
    if (id == kFav)
        return qsizetype(favouriteRows().size());
    if (id == kContinue)
        return qsizetype(continueRows().size());
    if (id == kRecent)
        return m_kind == CatalogueKind::live ? qsizetype(recentLiveRows().size()) : 0;
    if (const QString region = regionOf(id); !region.isEmpty())
        return countWithField(items, StreamField::region, region);
    if (id.startsWith(kGenrePrefix))
        return countWithField(items, StreamField::genre, id.mid(kGenrePrefix.size()));
    if (!id.isEmpty() && id != kAll)
        return m_controller ? m_controller->catalogue()->index(m_kind).count(id) : 0;
    return items.size();
}

bool BrowseScreenModel::someItemsUnlisted(const QList<Category> &provider) const
{
    const qsizetype total = kindItems().size();
    if (total == 0 || !m_controller)
        return false;
    // Each item is filed under its one category id: the listed categories
    // hold fewer rows than the list exactly when some item is in none.
    const CategoryIndex &index = m_controller->catalogue()->index(m_kind);
    // A repeated id is counted once. With 10 items and a category of 5 listed twice, the sum stays
    // at 5 and the gap is noticed; counting it twice would give 10 and hide it.
    QSet<QString> seen;
    qsizetype listed = 0;
    for (const Category &c : provider) {
        if (c.id.isEmpty() || c.id == kAll || seen.contains(c.id))
            continue;
        seen.insert(c.id);
        listed += index.count(c.id);
    }
    return listed < total;
}

// Puts the rail together in the order favourites, "all" if there is one, recent or continue, then
// the provider's categories as they came.
QList<BrowseSection> BrowseScreenModel::liveOrVodSections() const
{
    const QList<Category> provider = kindCategories();
    QList<BrowseSection> working;
    working.reserve(provider.size() + 1);
    for (const Category &c : provider)
        working.append(BrowseSection{c.id, c.name, sectionItemCount(c.id)});
    // Without provider categories "all" is the one entry that leads to the items.
    if (provider.isEmpty())
        working.append(BrowseSection{kAll, text(kAll), sectionItemCount(kAll)});
    const bool anyWithItems = std::any_of(working.cbegin(), working.cend(), [](const BrowseSection &s) {
        return s.id != kAll && s.count >= 1;
    });
    // "All" is also the only way to the items filed under no listed
    // category (an empty or unknown category id).
    const bool providerAll = std::any_of(provider.cbegin(), provider.cend(), [](const Category &c) { return c.id == kAll; });
    // "All" is added when the listed categories hold nothing, or when they miss some items and the
    // provider has no "all" of its own. With 7 items and two categories counting 4 and 2, one item
    // would be out of reach, so the entry is added.
    if (!kindItems().isEmpty() && !provider.isEmpty() && (!anyWithItems || (!providerAll && someItemsUnlisted(provider))))
        working.prepend(BrowseSection{kAll, text(kAll), sectionItemCount(kAll)});
    std::optional<BrowseSection> all;
    for (qsizetype i = 0; i < working.size(); ++i) {
        // Takes "all" out of wherever it stands, so that it can follow favourites directly. The
        // loop has to end there, because removing an entry shifts those behind it.
        if (working[i].id == kAll) {
            all = working.takeAt(i);
            break;
        }
    }
    QList<BrowseSection> out;
    out.append(BrowseSection{kFav, text(QStringLiteral("favorites_list")), sectionItemCount(kFav)});
    if (all)
        out.append(*all);
    if (m_kind == CatalogueKind::live)
        out.append(BrowseSection{kRecent, text(QStringLiteral("recent_channels")), sectionItemCount(kRecent)});
    else
        out.append(BrowseSection{kContinue, text(QStringLiteral("continue_watching")), sectionItemCount(kContinue)});
    out.append(working);
    return out;
}

// One pass over the stations collects the regions, genres and countries that occur. The sections
// then follow in a fixed order: favourites, "all", regions, genres and finally the countries in
// their three groups.
QList<BrowseSection> BrowseScreenModel::radioSectionList() const
{
    const StreamItemList &stations = kindItems();
    QHash<QString, QString> names;
    QSet<QString> groups[3]; // arab, europe, other
    QSet<QString> regions;
    QSet<QString> genres;
    for (qsizetype row = 0; row < stations.size(); ++row) {
        const QString region = stations.text(row, StreamField::region);
        regions.insert(region);
        const QString genre = stations.text(row, StreamField::genre);
        if (!genre.isEmpty())
            genres.insert(genre);
        QString key = stations.text(row, StreamField::countryCode);
        // A station without a country code is filed under its category id. With neither, it gets
        // no country section but can still be reached through "all".
        if (key.isEmpty())
            key = stations.text(row, StreamField::categoryId);
        if (key.isEmpty())
            continue;
        const QString country = stations.text(row, StreamField::country);
        // Later stations overwrite the name, so the last one with this key decides it. Without a
        // country name the key itself is shown.
        names.insert(key, country.isEmpty() ? key : country);
        const int group = region == QLatin1String("arab") ? 0 : region == QLatin1String("europe") ? 1 : 2;
        groups[group].insert(key);
    }

    QList<BrowseSection> out;
    out.append(BrowseSection{kFav, text(QStringLiteral("favorites_list")), sectionItemCount(kFav)});
    out.append(BrowseSection{kAll, text(kAll), stations.size()});
    for (const QString &region : kRegions) {
        if (!regions.contains(region))
            continue;
        const QString id = QStringLiteral("__") + region + QStringLiteral("__");
        out.append(BrowseSection{id, text(QStringLiteral("radio_") + region), sectionItemCount(id)});
    }
    for (const QString &genre : kGenres) {
        if (!genres.contains(genre))
            continue;
        const QString id = kGenrePrefix + genre;
        out.append(BrowseSection{id, text(QStringLiteral("radio_genre_") + genre), sectionItemCount(id)});
    }
    // Country names are sorted as the user's language sorts them, not by
    // UTF-16 code units (which would put every accented or non-Latin name
    // after "Z").
    QCollator collator(QLocale(m_controller ? m_controller->settings()->language() : QStringLiteral("en")));
    // The groups are written one after another and sorted separately, so arab countries come
    // before european ones and the rest follow, whatever their names.
    for (const QSet<QString> &group : groups) {
        QStringList keys(group.cbegin(), group.cend());
        std::sort(keys.begin(), keys.end(), [&](const QString &a, const QString &b) {
            const int c = collator.compare(names.value(a), names.value(b));
            // Equal names are ordered by key. Without this their order would depend on the
            // iteration order of QSet, which is not fixed, and the rail could change between two
            // rebuilds.
            return c != 0 ? c < 0 : a < b;
        });
        for (const QString &key : keys)
            out.append(BrowseSection{key, names.value(key), sectionItemCount(key)});
    }
    return out;
}

QList<BrowseSection> BrowseScreenModel::sectionList() const
{
    if (!m_controller)
        return {};
    return m_kind == CatalogueKind::radio ? radioSectionList() : liveOrVodSections();
}

// Refills the rail, then the shown rows, then looks for a lock on the current section. It can run
// on each relevant signal, because the rail model and refreshShownRows() leave the views alone
// where nothing differs. Without a controller it does nothing.
void BrowseScreenModel::rebuild()
{
    if (!m_controller)
        return;
    const ParentalLockState &p = m_controller->settings()->parental();
    QList<BrowseSectionListModel::Row> rows;
    for (const BrowseSection &s : sectionList()) {
        BrowseSectionListModel::Row r;
        r.section = s;
        r.marked = m_kind != CatalogueKind::radio && p.isCategoryMarked(m_kindName, s.id);
        r.locked = m_kind != CatalogueKind::radio && p.isCategoryLocked(m_kindName, s.id);
        rows.append(r);
    }
    m_sections->setRows(std::move(rows));
    refreshShownRows();
    scheduleLockCheck();
}

void BrowseScreenModel::refreshShownRows()
{
    std::vector<int> rows = sectionItems();
    // The same rows leave the filter model untouched, so views keep their place. The count is
    // compared as well, to catch a model whose contents no longer match its row list.
    if (rows != m_items->rows() || m_items->rowCount() != int(rows.size())) {
        // Copied before the list is moved into the model. It must be current by then, since views
        // that react to the change may ask for shownItem(), and locateSelected() searches it.
        m_shownRows = rows;
        m_items->setRows(std::move(rows));
        locateSelected();
        emit stateChanged();
        emit paneChanged();
    } else {
        m_shownRows = std::move(rows);
    }
}

void BrowseScreenModel::scheduleLockCheck()
{
    // One check is queued at a time. The flag is cleared when the check runs, so a later lock can
    // queue another.
    if (m_lockCheckPending || m_kind == CatalogueKind::radio || !categoryLocked(m_categoryId))
        return;
    // After the frame, as the page's build does: the tile that just got its
    // lock mark is drawn before the page moves away from it.
    m_lockCheckPending = true;
    // Passing `this` as the context drops the queued call if the model is destroyed before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lockCheckPending = false;
            leaveLockedCategory();
        },
        Qt::QueuedConnection);
}

// `row` is a position in the shown list, not in the catalogue; m_shownRows translates it. A row
// out of range, such as -1 or one left over from a longer list, gives no item, and callers rely on
// that instead of checking themselves.
std::optional<StreamItem> BrowseScreenModel::shownItem(int row) const
{
    if (row < 0 || size_t(row) >= m_shownRows.size())
        return std::nullopt;
    return kindItems().at(m_shownRows[size_t(row)]);
}

// Copies the items out of the catalogue. Playback gets them as its zap list, which therefore keeps
// the section as it was when the stream was started.
QList<StreamItem> BrowseScreenModel::shownItems() const
{
    QList<StreamItem> out;
    out.reserve(qsizetype(m_shownRows.size()));
    const StreamItemList &items = kindItems();
    for (const int row : m_shownRows)
        out.append(items.at(row));
    return out;
}

// Looked up when the selection or the shown list changes, not on every read:
// the pane reads it on each of the player's notifications.
void BrowseScreenModel::locateSelected()
{
    // Remains -1 when nothing is selected or the selected item is not among the shown rows; the
    // selection itself is kept in that case.
    m_selectedRow = -1;
    if (!m_selected)
        return;
    const StreamItemList &items = kindItems();
    const QByteArray id = m_selected->id.toUtf8();
    const std::string_view w(id.constData(), size_t(id.size()));
    for (size_t i = 0; i < m_shownRows.size(); ++i) {
        if (view(items.utf8(m_shownRows[i], StreamField::id)) == w) {
            m_selectedRow = int(i);
            return;
        }
    }
}

void BrowseScreenModel::setSelected(std::optional<StreamItem> item)
{
    m_selected = std::move(item);
    // Located before the signals go out, so that whoever they wake finds the item and its row in
    // agreement.
    locateSelected();
    emit stateChanged();
    refreshPane();
}

void BrowseScreenModel::chooseInitialCategory()
{
    if (m_kind == CatalogueKind::radio) {
        m_categoryId = kAll;
        // An English placeholder. refreshCategoryName() replaces it after the first frame when the
        // section's name in the page's language differs.
        m_categoryName = QStringLiteral("All");
        refreshShownRows();
        setSelected(shownItem(0));
        return;
    }
    QList<Category> candidates = kindCategories();
    if (candidates.isEmpty())
        candidates.append(Category{kAll, QStringLiteral("All")});
    // Picks the first category with items, moves on to the first unlocked one if that is locked,
    // and ends at "all" if the result is empty. Take A with 0 items, B with 5 and locked, C with
    // 0: the loop picks B, the lock leads to A, and as A is empty the page opens on "all", without
    // B's rows.
    Category choice = candidates.first();
    for (const Category &c : candidates) {
        if (sectionItemCount(c.id) >= 1) {
            choice = c;
            break;
        }
    }
    if (categoryLocked(choice.id)) {
        const auto open = std::find_if(candidates.cbegin(), candidates.cend(),
                                       [&](const Category &c) { return !categoryLocked(c.id); });
        choice = open != candidates.cend() ? *open : Category{kAll, QStringLiteral("All")};
    }
    if (sectionItemCount(choice.id) == 0 && !kindItems().isEmpty())
        choice = Category{kAll, QStringLiteral("All")};
    m_categoryId = choice.id;
    m_categoryName = choice.name;
    refreshShownRows();
    setSelected(shownItem(0));
}

void BrowseScreenModel::selectCategory(const Category &entry)
{
    // Choosing the current section again keeps its selection and position.
    if (entry.id == m_categoryId)
        return;
    m_categoryId = entry.id;
    m_categoryName = entry.name;
    // The focus to be restored belonged to the list that is being left.
    m_restoreFocus = false;
    // The order counts: the rows must be in place before the model is told, and the selection
    // comes last because shownItem() and locateSelected() both read m_shownRows.
    m_shownRows = sectionItems();
    // In place: the views rebind the delegates they have rather than build a
    // new set, which is most of what a change of entry costs.
    m_items->replaceRows(m_shownRows);
    emit shownListReplaced();
    setSelected(shownItem(0));
    warmVisibleEpg(0);
}

void BrowseScreenModel::leaveLockedCategory()
{
    // Checked again because this runs from the event queue: by now the page may have been disposed
    // of, the section changed or the lock opened.
    if (!m_mounted || !m_controller || m_kind == CatalogueKind::radio || !categoryLocked(m_categoryId))
        return;
    // Goes by rail order. If no entry is open, the current section stays.
    for (const BrowseSection &s : sectionList()) {
        if (!categoryLocked(s.id)) {
            selectCategory(Category{s.id, s.name});
            return;
        }
    }
}

void BrowseScreenModel::refreshCategoryName()
{
    for (const BrowseSection &s : sectionList()) {
        if (s.id == m_categoryId && s.name != m_categoryName) {
            m_categoryName = s.name;
            emit stateChanged();
            return;
        }
    }
}

QString BrowseScreenModel::emptyTextKey() const
{
    if (m_categoryId == kRecent || m_categoryId == kContinue)
        return QStringLiteral("no_recently_watched");
    return isVod() ? QStringLiteral("no_titles") : QStringLiteral("no_streams");
}

// The preview needs an item and a measured place. Until measurePreviewSlot() has stored a slot of
// at least 1 by 1, this stays false even though a channel has been chosen.
bool BrowseScreenModel::showPreview() const
{
    return m_kind == CatalogueKind::live && m_previewVisible && m_preview && m_slotRect.width() >= 1
        && m_slotRect.height() >= 1;
}

// ---- panes ----

void BrowseScreenModel::refreshPane()
{
    // Everything is worked out in locals and stored together at the end. For kinds other than
    // live, and without a controller, the fields are reset to empty values.
    QString nowText, range, nextLine;
    bool hasNow = false;
    double progress = 0;
    if (m_controller && m_kind == CatalogueKind::live) {
        const QDateTime now = m_controller->clock()->now();
        std::optional<EpgListing> listing;
        if (m_selected) {
            // The controller's listing is used if it belongs to the selected channel; otherwise
            // the one the guide service has cached for it, if there is one.
            const std::optional<EpgListing> &current = m_controller->currentEpg();
            if (current && current->channelId == m_selected->id)
                listing = current;
            else if (EpgService *epg = m_controller->epg())
                listing = epg->getCached(m_selected->id);
        }
        std::optional<EpgProgramme> nowProg, nextProg;
        if (listing) {
            nowProg = listing->current(now);
            nextProg = listing->nextAfter(nowProg, now);
        }
        // The controller's titles are those of the channel it plays: they
        // stand in only for that channel's own pane, never for another's.
        const std::optional<StreamItem> &playing = m_controller->currentItem();
        const bool ownTitles = m_selected && playing && playing->id == m_selected->id;
        // A programme from the listing takes precedence over the controller's title.
        const QString nowTitle = nowProg ? nowProg->title : ownTitles ? m_controller->nowTitle() : QString();
        const QString nextTitle = nextProg ? nextProg->title : ownTitles ? m_controller->nextTitle() : QString();
        if (!m_selected)
            nowText = text(QStringLiteral("select_channel"));
        else if (!nowTitle.isEmpty())
            nowText = nowTitle;
        else
            nowText = text(QStringLiteral("no_program_info"));
        // Depends on the programme, not on the title: a title that came from the controller brings
        // no times, so the range stays empty and the progress 0.
        hasNow = nowProg.has_value();
        if (nowProg) {
            range = nowProg->timeRange();
            progress = nowProg->progressAt(now);
        }
        if (!nextTitle.isEmpty()) {
            nextLine = text(QStringLiteral("next")) + QStringLiteral("  ")
                + (nextProg ? formatClock(nextProg->start) : QString()) + QStringLiteral("  ") + nextTitle;
            // Without a known start time the clock part is empty and four blanks stand between the
            // word and the title. Runs of two or more are cut back to two.
            static const QRegularExpression blanks(QStringLiteral(" {2,}"));
            nextLine = nextLine.replace(blanks, QStringLiteral("  ")).trimmed();
        }
    }
    m_nowText = nowText;
    m_hasNow = hasNow;
    m_nowTimeRange = range;
    m_nowProgress = progress;
    m_nextLine = nextLine;
    emit paneChanged();
}

QString BrowseScreenModel::numberText() const
{
    if (!m_selected)
        return text(QStringLiteral("select_channel"));
    // A channel without a number shows its place in the list instead: at row 4 that is 5.
    return QStringLiteral("N\u00B0 ") + channelNumberText(m_selected->num, selectedRow());
}

bool BrowseScreenModel::playerBusy() const
{
    return m_controller && m_controller->playerBusy();
}

bool BrowseScreenModel::playerError() const
{
    return m_controller && m_controller->status() == PlayerStatus::error;
}

QString BrowseScreenModel::streamUnavailableText() const
{
    return m_controller ? m_controller->streamUnavailableText() : QString();
}

QString BrowseScreenModel::onAirId() const
{
    if (!m_controller)
        return {};
    const std::optional<StreamItem> &current = m_controller->currentItem();
    const PlayerStatus s = m_controller->status();
    // Buffering counts as on air, so a station keeps its mark while the stream refills. Connecting
    // and error do not count.
    if (current && current->type == QLatin1String("radio") && (s == PlayerStatus::playing || s == PlayerStatus::buffering))
        return current->id;
    return {};
}

bool BrowseScreenModel::stationOnAir() const
{
    // The test for an empty id is needed because onAirId() answers with an empty string when no
    // station is on; an item without an id would otherwise match it.
    return m_selected && !m_selected->id.isEmpty() && onAirId() == m_selected->id;
}

QString BrowseScreenModel::stationInfo() const
{
    if (!m_selected)
        return text(QStringLiteral("radio_ok_hint"));
    QStringList parts;
    if (!m_selected->country.isEmpty())
        parts << m_selected->country;
    const QString label = radioStreamInfoLabel(*m_selected);
    if (!label.isEmpty())
        parts << label;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString BrowseScreenModel::stationStatus() const
{
    // Comes first because an error belongs to the player as a whole and not to the selected
    // station.
    if (playerError())
        return text(QStringLiteral("no_signal"));
    // The controller needs no check here: without one onAirId() is empty and stationOnAir()
    // answers false.
    if (stationOnAir())
        return m_controller->engineInfoLabel();
    return text(QStringLiteral("radio_ok_hint"));
}

bool BrowseScreenModel::stationFavourite() const
{
    return m_controller && m_selected && m_controller->settings()->isRadioFavourite(m_selected->id);
}

QString BrowseScreenModel::playlistName() const
{
    return m_controller ? m_controller->deviceStatus().playlistName : QString();
}

// ---- row helpers ----

QString BrowseScreenModel::rowBadge(int row, const QString &) const
{
    const std::optional<StreamItem> item = shownItem(row);
    if (!item)
        return {};
    if (m_kind == CatalogueKind::radio)
        return item->countryCode.isEmpty() ? item->codec : item->countryCode;
    const QString badge = streamQualityBadge(*item);
    // streamQualityBadge() is empty when there is neither a quality word nor a codec; the channel
    // number then fills the place.
    return badge.isEmpty() ? channelNumberText(item->num, row) : badge;
}

QString BrowseScreenModel::rowFlag(const QString &countryCode) const
{
    return rowFlagUrl(countryCode, BuildSettings::current().flagImageHost);
}

// The int is not read. It gives a binding something to depend on: one that passes the lock
// revision is evaluated again when that changes.
bool BrowseScreenModel::isStreamMarked(const QString &id, int) const
{
    return m_controller && m_controller->settings()->parental().isStreamMarked(id);
}

QString BrowseScreenModel::tileTag(const QString &id, const QString &categoryId, int) const
{
    if (m_kind != CatalogueKind::series || categoryId != kContinue || !m_controller)
        return {};
    return continueEpisodeTag(m_controller->history(), id);
}

double BrowseScreenModel::previewSlotHeight(double paneWidth, double paneHeight) const
{
    return clampSize(9.0 / 16.0, paneWidth, 1, 0.84 * paneHeight);
}

// ---- life cycle ----

void BrowseScreenModel::reportBuildFailure(const QString &what)
{
    logFatal(QStringLiteral("BrowseScreen.build"), QStringLiteral("the page body did not build: ") + what);
}

void BrowseScreenModel::initState()
{
    try {
        chooseInitialCategory();
    } catch (...) {
        logFatal(QStringLiteral("BrowseScreen.initState"), std::current_exception());
        // A failure while choosing must not leave the page without a section, so it opens on "all"
        // with the first row selected.
        m_categoryId = kAll;
        m_categoryName = QStringLiteral("All");
        refreshShownRows();
        setSelected(shownItem(0));
    }
    emit stateChanged();
}

void BrowseScreenModel::afterFirstFrame()
{
    if (!m_mounted || !m_controller)
        return;
    try {
        const QString tag = QStringLiteral("BrowseScreen.initState.postFrame");
        // The VOD kinds stop what is playing before the rest, live does so at the end. Radio does
        // neither, so a station that is already on plays on.
        if (isVod())
            spawnGuarded(m_controller->stopPlayback(), tag);
        refreshCategoryName();
        warmVisibleEpg(0);
        if (m_kind == CatalogueKind::live)
            spawnGuarded(m_controller->stopPlayback(), tag);
    } catch (...) {
        logFatal(QStringLiteral("BrowseScreen.initState.postFrame"), std::current_exception());
    }
}

void BrowseScreenModel::dispose()
{
    if (!m_mounted)
        return;
    // Makes a second call do nothing, and ends the waiting flows at their next check even if the
    // model itself lives on for a while.
    m_mounted = false;
    if (isVod() && m_controller)
        spawnGuarded(m_controller->stopPlayback(), QStringLiteral("BrowseScreen.dispose"));
}

// ---- focus and activation ----

void BrowseScreenModel::focusCategory(int row)
{
    if (row < 0 || row >= m_sections->rows().size())
        return;
    const BrowseSection s = m_sections->rows()[row].section;
    // Moving the focus selects a section at once, but not a locked one. That takes openCategory(),
    // which asks for the PIN first.
    if (categoryLocked(s.id))
        return;
    selectCategory(Category{s.id, s.name});
}

void BrowseScreenModel::openCategory(int row)
{
    if (row < 0 || row >= m_sections->rows().size())
        return;
    const BrowseSection s = m_sections->rows()[row].section;
    spawnGuarded(openCategoryFlow(Category{s.id, s.name}), QStringLiteral("BrowseScreen.openCategory"));
}

// Takes the entry by value, since it is still needed after the wait, when the caller's copy is
// long gone.
QCoro::Task<void> BrowseScreenModel::openCategoryFlow(Category entry)
{
    QPointer<BrowseScreenModel> self(this);
    if (categoryLocked(entry.id)) {
        auto ask = confirmCategoryAccess(context(), m_controller, entry.id, entry.name, m_kindName);
        const bool ok = co_await std::move(ask);
        // The order of the tests matters: m_mounted is a field of the model and may be read only
        // once `self` has shown that the model still exists.
        if (!ok || !self || !m_mounted)
            co_return;
    }
    selectCategory(entry);
}

void BrowseScreenModel::longPressCategory(int row)
{
    // Radio sections cannot be locked, so a long press has no effect there.
    if (m_kind == CatalogueKind::radio || row < 0 || row >= m_sections->rows().size() || !m_controller)
        return;
    spawnGuarded(toggleCategoryLock(context(), m_controller, m_sections->rows()[row].section.id, m_kindName),
                 QStringLiteral("BrowseScreen.toggleCategoryLock"));
}

void BrowseScreenModel::focusItem(int row)
{
    if (const std::optional<StreamItem> item = shownItem(row))
        onItemFocused(*item);
}

void BrowseScreenModel::onItemFocused(const StreamItem &item)
{
    // On the VOD pages focus goes through focusGridItem() instead. An item that is already
    // selected is skipped, so repeated focus events do not start another warm-up.
    if (isVod() || (m_selected && m_selected->id == item.id))
        return;
    setSelected(item);
    if (m_kind != CatalogueKind::radio)
        warmVisibleEpg(std::max(selectedRow(), 0));
}

void BrowseScreenModel::focusGridItem(int row)
{
    if (const std::optional<StreamItem> item = shownItem(row)) {
        if (!m_selected || m_selected->id != item->id)
            setSelected(item);
    }
}

void BrowseScreenModel::warmVisibleEpg(int index)
{
    if (m_kind != CatalogueKind::live || !m_controller || m_shownRows.empty())
        return;
    // The warm-up only loads the channels around the index, so the
    // controller is handed that stretch of the list, not all of it.
    const int n = int(m_shownRows.size());
    // At index 20 of 100 the stretch is rows 12 to 28, 17 channels, and the centre's place in it
    // is 20 - 12 = 8. At index 0 it is rows 0 to 8 with the centre at 0.
    const int centre = std::clamp(index, 0, n - 1);
    const int from = std::max(0, centre - 8);
    const int to = std::min(n, centre + 9);
    QList<StreamItem> window;
    window.reserve(to - from);
    const StreamItemList &items = kindItems();
    for (int i = from; i < to; ++i)
        window.append(items.at(m_shownRows[size_t(i)]));
    m_controller->warmEpg(std::move(window), centre - from, selectedId());
}

void BrowseScreenModel::activateItem(int row)
{
    const std::optional<StreamItem> item = shownItem(row);
    if (!item)
        return;
    // A station goes to the radio screen. Another item is first played in the preview; activating
    // the one that is already there expands it.
    if (m_kind == CatalogueKind::radio)
        spawnGuarded(playRadio(*item), QStringLiteral("BrowseScreen.playRadio"));
    else if (m_preview && m_preview->id == item->id)
        spawnGuarded(openPlayer(*item), QStringLiteral("BrowseScreen.openPlayer"));
    else
        spawnGuarded(playInMiniPlayer(*item), QStringLiteral("BrowseScreen.playInMiniPlayer"));
}

void BrowseScreenModel::longPressItem(int row)
{
    // Radio rows have no long press.
    if (m_kind == CatalogueKind::radio || !m_controller)
        return;
    if (const std::optional<StreamItem> item = shownItem(row))
        spawnGuarded(toggleItemLock(context(), m_controller, *item), QStringLiteral("BrowseScreen.toggleItemLock"));
}

void BrowseScreenModel::openDetailsAt(int row)
{
    if (const std::optional<StreamItem> item = shownItem(row))
        spawnGuarded(openDetails(*item), QStringLiteral("BrowseScreen.openDetails"));
}

QCoro::Task<void> BrowseScreenModel::waitFrame()
{
    // A wait function that has been set replaces the wait on the window altogether.
    if (m_frameWait) {
        auto wait = m_frameWait();
        co_await std::move(wait);
        co_return;
    }
    QPointer<QQuickWindow> window = m_page ? m_page->window() : nullptr;
    // A hidden window swaps no frames, so waiting for one would just use up the time-out.
    if (!window || !window->isVisible())
        co_return;
    // Asks for a repaint, because an idle window draws nothing and would send no frameSwapped().
    // The limit of 250 ms lets the flow go on if no frame comes all the same.
    window->update();
    // Through a relay: frameSwapped comes queued from the render thread, and
    // one that arrives after the time-out must not reach a finished wait.
    auto swapped = awaitSignalFor(window.data(), &QQuickWindow::frameSwapped, std::chrono::milliseconds(250));
    co_await std::move(swapped);
}

QCoro::Task<void> BrowseScreenModel::playInMiniPlayer(StreamItem item)
{
    QPointer<BrowseScreenModel> self(this);
    // Guarded separately from the model, because either of the two can disappear during a wait.
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    auto access = confirmItemAccess(context(), controller, item);
    const bool ok = co_await std::move(access);
    if (!ok || !self || !m_mounted)
        co_return;
    m_preview = item;
    m_previewVisible = true;
    setSelected(item);
    // Gives the page two frames to show the preview before the stream is started. Both guards are
    // tested after each frame, as the page can be left in between.
    for (int i = 0; i < 2; ++i) {
        auto frame = waitFrame();
        co_await std::move(frame);
        if (!self || !m_mounted || !controller)
            co_return;
    }
    try {
        AppController::PlayOptions options;
        // The shown section goes along as the zap list; the preview also asks not to be recorded
        // as recent.
        options.zapList = shownItems();
        options.recordAsRecent = false;
        auto play = controller->playItem(item, std::move(options));
        co_await std::move(play);
        if (!self || !m_mounted)
            co_return;
        // The row is read again, because the selection may have moved while the stream was
        // opening. A selection outside the list gives -1 and is raised to 0.
        warmVisibleEpg(std::max(selectedRow(), 0));
    } catch (...) {
        logFatal(QStringLiteral("BrowseScreen.playInMiniPlayer"), std::current_exception());
    }
}

// Expands the preview and starts no playback: activateItem() and the two tap handlers pass the
// item the preview already holds. `item` is a copy, so assigning it to m_preview below is harmless
// although callers pass *m_preview.
QCoro::Task<void> BrowseScreenModel::openPlayer(StreamItem item)
{
    QPointer<BrowseScreenModel> self(this);
    if (!m_controller || m_kind != CatalogueKind::live)
        co_return;
    auto access = confirmItemAccess(context(), m_controller, item);
    const bool ok = co_await std::move(access);
    if (!ok || !self || !m_mounted)
        co_return;
    try {
        m_preview = item;
        m_previewVisible = true;
        m_previewExpanded = true;
        setSelected(item);
    } catch (...) {
        logFatal(QStringLiteral("BrowseScreen.openPlayer.desktop"), std::current_exception());
    }
}

void BrowseScreenModel::collapsePreview()
{
    if (!m_previewExpanded)
        return;
    m_previewExpanded = false;
    emit stateChanged();
}

// With the player expanded, back collapses it and answers false; the next call answers true.
bool BrowseScreenModel::backRequested()
{
    if (m_previewExpanded) {
        collapsePreview();
        return false;
    }
    return true;
}

void BrowseScreenModel::measurePreviewSlot(const QRectF &rect)
{
    if (!m_mounted || m_kind != CatalogueKind::live || rect.width() <= 0 || rect.height() <= 0)
        return;
    // Differences below half a pixel are ignored, so a layout that measures again after
    // stateChanged() does not keep itself busy. The comparison is with the last accepted slot, so
    // small shifts add up: 0.3 is ignored, another 0.3 makes 0.6 and is accepted.
    const auto near = [](qreal a, qreal b) { return std::abs(a - b) < 0.5; };
    if (near(rect.left(), m_slotRect.left()) && near(rect.top(), m_slotRect.top())
        && near(rect.width(), m_slotRect.width()) && near(rect.height(), m_slotRect.height()))
        return;
    m_slotRect = rect;
    emit stateChanged();
}

void BrowseScreenModel::previewTap()
{
    if (m_previewExpanded || !m_preview || !m_controller)
        return;
    if (!m_tapTimer)
        m_tapTimer = m_controller->clock()->createTimer();
    // Waits for the system's double-click time before expanding, which leaves previewDoubleTap()
    // the chance to stop the timer.
    m_tapTimer->start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), [this] {
        // Tested again when the timer fires, since the preview may have been expanded or cleared
        // in the meantime.
        if (!m_previewExpanded && m_preview)
            spawnGuarded(openPlayer(*m_preview), QStringLiteral("BrowseScreen.previewTap"));
    });
}

void BrowseScreenModel::previewDoubleTap()
{
    // Cancels the first tap of the pair, which would otherwise act a second time once its wait is
    // over.
    if (m_tapTimer)
        m_tapTimer->stop();
    if (!m_preview)
        return;
    // The first double tap expands the preview; once expanded, a double tap switches full screen.
    if (!m_previewExpanded)
        spawnGuarded(openPlayer(*m_preview), QStringLiteral("BrowseScreen.previewDoubleTap"));
    else
        spawnGuarded(DesktopWindow::requestToggleFullscreen(), QStringLiteral("BrowseScreen.previewDoubleTap"));
}

QCoro::Task<void> BrowseScreenModel::playRadio(StreamItem station)
{
    QPointer<BrowseScreenModel> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    setSelected(station);
    // Refers to the controller's own field, so it is read before the wait below and not after it.
    const std::optional<StreamItem> &current = controller->currentItem();
    const PlayerStatus status = controller->status();
    const bool sameStation = current && current->id == station.id;
    // A station that is playing, buffering or still connecting is left alone and just its screen
    // is opened; starting it again would interrupt the sound. In other states, such as an error,
    // it is started anew.
    const bool alreadyOn = sameStation
        && ((current->type == QLatin1String("radio")
             && (status == PlayerStatus::playing || status == PlayerStatus::buffering))
            || status == PlayerStatus::connecting);
    if (!alreadyOn) {
        AppController::PlayOptions options;
        options.zapList = shownItems();
        auto play = controller->playItem(station, std::move(options));
        co_await std::move(play);
    }
    if (!self || !m_mounted || !controller)
        co_return;
    QVariantMap props{{QStringLiteral("controller"), QVariant::fromValue(controller.data())}};
    auto push = pushPage(context(), kRadioScreen, props);
    co_await std::move(push);
}

QCoro::Task<void> BrowseScreenModel::openDetails(StreamItem item)
{
    QPointer<BrowseScreenModel> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    auto access = confirmItemAccess(context(), controller, item);
    const bool ok = co_await std::move(access);
    // The model, its mounted state and the controller are all tested, because the PIN prompt can
    // stay open for as long as the user likes.
    if (!ok || !self || !m_mounted || !controller)
        co_return;
    setSelected(item);
    QVariantMap props{{QStringLiteral("controller"), QVariant::fromValue(controller.data())},
                      {QStringLiteral("item"), QVariant::fromValue(item)}};
    auto push = pushPage(context(), kDetailsScreen, props);
    co_await std::move(push);
    if (!self || !m_mounted)
        co_return;
    // Set after the wait for the details page, so that the browse page can take the focus back to
    // the item; selectCategory() clears it again.
    m_restoreFocus = true;
    emit stateChanged();
}

QCoro::Task<void> BrowseScreenModel::openSearchFlow()
{
    QPointer<BrowseScreenModel> self(this);
    QPointer<AppController> controller = m_controller;
    if (!controller)
        co_return;
    if (m_kind != CatalogueKind::radio) {
        // Playback is stopped before search opens, and the preview is cleared after the stop so
        // that it does not stay on show without a stream. Radio skips this and goes on playing.
        auto stop = controller->stopPlayback();
        co_await std::move(stop);
        if (!self || !m_mounted)
            co_return;
        m_preview.reset();
        m_previewVisible = false;
        m_previewExpanded = false;
        emit stateChanged();
    }
    // Covers the controller too, which may have gone while the stop was under way.
    if (!self || !m_mounted || !controller)
        co_return;
    QVariantMap props{{QStringLiteral("controller"), QVariant::fromValue(controller.data())}};
    auto push = pushPage(context(), kSearchScreen, props);
    co_await std::move(push);
}

// ---- rail and pane buttons ----

void BrowseScreenModel::openGuide()
{
    if (m_controller && m_selected)
        spawnGuarded(showEpgGuideForItem(context(), m_controller, *m_selected), QStringLiteral("BrowseScreen.openGuide"));
}

void BrowseScreenModel::toggleRadioFavourite()
{
    // Does not touch the list itself. The favourites are part of the settings snapshot, so the
    // section follows through onSettingsChanged() once the settings report the change.
    if (m_controller && m_selected)
        spawnGuarded(m_controller->settings()->toggleRadioFavourite(m_selected->id),
                     QStringLiteral("BrowseScreen.toggleRadioFavourite"));
}

void BrowseScreenModel::goHome()
{
    popPage(context());
}

void BrowseScreenModel::openSearch()
{
    spawnGuarded(openSearchFlow(), QStringLiteral("BrowseScreen.openSearch"));
}

void BrowseScreenModel::showFavouritesToast()
{
    showToast(context(), text(QStringLiteral("favorites_toast")));
}

void BrowseScreenModel::openParental()
{
    if (m_controller)
        spawnGuarded(openParentalSettings(context(), m_controller), QStringLiteral("BrowseScreen.openParental"));
}

void BrowseScreenModel::openSettings()
{
    if (m_controller)
        spawnGuarded(showSettingsDialog(context(), m_controller), QStringLiteral("BrowseScreen.openSettings"));
}

void BrowseScreenModel::openLogs()
{
    spawnGuarded(showDiagnosticsDialog(context()), QStringLiteral("BrowseScreen.openLogs"));
}

void BrowseScreenModel::openAccount()
{
    if (m_controller)
        spawnGuarded(showAccountDialog(context(), m_controller), QStringLiteral("BrowseScreen.openAccount"));
}

void BrowseScreenModel::exitApp()
{
    if (m_controller)
        spawnGuarded(confirmExit(context(), m_controller), QStringLiteral("BrowseScreen.exitApp"));
}

// ---- parental actions ----

QCoro::Task<void> toggleItemLock(QObject *context, AppController *controller, StreamItem item)
{
    // The arguments are raw pointers, so both are wrapped before the first wait; afterwards only
    // the guards are used.
    QPointer<QObject> ctx(context);
    QPointer<AppController> app(controller);
    if (!app)
        co_return;
    // Comes before the access check, so the user is not asked for a PIN over an item that cannot
    // be locked.
    if (item.id.isEmpty() || item.type == QLatin1String("radio")) {
        showToast(ctx, tr(ctx, QStringLiteral("cannot_lock")));
        co_return;
    }
    auto access = ensureParentalAccess(ctx, app);
    const bool ok = co_await std::move(access);
    if (!ok || !ctx || !app)
        co_return;
    // Read after the access check, because the mark may have changed while the prompt was open.
    const bool lock = !app->settings()->parental().isStreamMarked(item.id);
    auto write = app->settings()->setStreamLocked(item.id, lock);
    co_await std::move(write);
    // Shown after the write has finished. If the page went away in the meantime, the lock is
    // stored all the same and only the message is left out.
    if (ctx)
        showToast(ctx, tr(ctx, lock ? QStringLiteral("item_locked") : QStringLiteral("item_unlocked")));
}

// Answers true without a prompt for a category that is not locked. Otherwise the answer depends on
// the PIN, and a right one also opens the category.
QCoro::Task<bool> confirmCategoryAccess(QObject *context, AppController *controller, QString categoryId,
                                        QString categoryName, QString sectionKind)
{
    QPointer<AppController> app(controller);
    if (!app || !app->settings()->parental().isCategoryLocked(sectionKind, categoryId))
        co_return true;
    auto ask = promptParentalPin(context, app, categoryName);
    const bool ok = co_await std::move(ask);
    if (!ok || !app)
        co_return false;
    // Must happen before the answer: the caller goes on to selectCategory(), which filters the
    // rows by the locks. With the lock still in place the section would open without its own
    // items.
    app->settings()->unlockCategory(sectionKind, categoryId);
    co_return true;
}

QCoro::Task<void> toggleCategoryLock(QObject *context, AppController *controller, QString categoryId,
                                     QString sectionKind)
{
    QPointer<QObject> ctx(context);
    QPointer<AppController> app(controller);
    if (!app)
        co_return;
    // Tested before the PIN prompt, as for single items.
    if (!ParentalLockState::isLockableCategory(categoryId)) {
        showToast(ctx, tr(ctx, QStringLiteral("cannot_lock")));
        co_return;
    }
    auto access = ensureParentalAccess(ctx, app);
    const bool ok = co_await std::move(access);
    if (!ok || !ctx || !app)
        co_return;
    // Goes by the mark and not by isCategoryLocked(). A category opened with the PIN no longer
    // counts as locked, and judging by that would lock it again where the user wants the lock
    // removed.
    const bool lock = !app->settings()->parental().isCategoryMarked(sectionKind, categoryId);
    auto write = app->settings()->setCategoryLocked(sectionKind, categoryId, lock);
    co_await std::move(write);
    if (ctx)
        showToast(ctx, tr(ctx, lock ? QStringLiteral("category_locked") : QStringLiteral("category_unlocked")));
}
