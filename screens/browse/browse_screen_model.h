#pragma once

// The state of one open browse page: which section entry is current, the
// selected and previewed items, the preview's expansion and slot, and the
// entries of the category column with their counts.
//
// The lists come from the catalogue store's item lists, category indexes and
// list models: the current entry's items are a vector of row numbers into the
// kind's list, shown through a filter model; nothing is copied per item. The
// section list and its counts are rebuilt only when something they depend on
// changes (a new catalogue list of the kind, favourites, recents, the
// parental state, the language, the watch history), never on the player's
// notifications, which only refresh the small information-pane values.

#include "core/catalogue_models.h"
#include "core/models.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppController;
Q_MOC_INCLUDE("app/app_controller.h")
class PageAction;
Q_MOC_INCLUDE("components/page_navigator.h")
class Timer;
class QQuickItem;

// One entry of the category column and the number its tile shows.
struct BrowseSection {
    QString id;
    QString name;
    qsizetype count = 0;
    bool operator==(const BrowseSection &) const = default;
};

// The category column as a list model: roles "categoryId", "name", "count",
// "marked" (the lock mark) and "locked" (effective lock: focus does not open it).
class BrowseSectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the browse screen model")
    Q_PROPERTY(int count READ rowCountValue NOTIFY countChanged)
public:
    enum Role { CategoryIdRole = Qt::UserRole + 1, NameRole, CountRole, MarkedRole, LockedRole };
    using QAbstractListModel::QAbstractListModel;

    struct Row {
        BrowseSection section;
        bool marked = false;
        bool locked = false;
        bool operator==(const Row &) const = default;
    };
    // Resets only when the ids change; otherwise dataChanged on changed rows.
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    int indexOf(const QString &id) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    int rowCountValue() const { return rowCount(); }

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

class BrowseScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString sectionKind READ sectionKind WRITE setSectionKind NOTIFY controllerChanged)
    // The page item: the context of dialogs, toasts and pushed pages.
    Q_PROPERTY(QQuickItem *page READ page WRITE setPage NOTIFY controllerChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY controllerChanged)
    Q_PROPERTY(bool isRadio READ isRadio NOTIFY controllerChanged)
    Q_PROPERTY(bool isVod READ isVod NOTIFY controllerChanged)
    Q_PROPERTY(QString sectionTitleKey READ sectionTitleKey NOTIFY controllerChanged)
    Q_PROPERTY(BrowseSectionListModel *sections READ sections CONSTANT)
    // The current entry's items (a StreamItemFilterModel over the kind's list).
    Q_PROPERTY(QAbstractItemModel *items READ itemsModel CONSTANT)
    Q_PROPERTY(QString categoryId READ categoryId NOTIFY stateChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY stateChanged)
    Q_PROPERTY(QString emptyTextKey READ emptyTextKey NOTIFY stateChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY stateChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY stateChanged)
    Q_PROPERTY(QString selectedIcon READ selectedIcon NOTIFY stateChanged)
    Q_PROPERTY(int currentSectionRow READ currentSectionRow NOTIFY stateChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY stateChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY stateChanged)
    Q_PROPERTY(QString previewId READ previewId NOTIFY stateChanged)
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY stateChanged)
    Q_PROPERTY(bool previewExpanded READ previewExpanded NOTIFY stateChanged)
    Q_PROPERTY(bool restoreFocus READ restoreFocus NOTIFY stateChanged)
    Q_PROPERTY(QRectF slotRect READ slotRect NOTIFY stateChanged)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY stateChanged)
    Q_PROPERTY(int lockRevision READ lockRevision NOTIFY lockRevisionChanged)
    // The embedded player screen's close action: collapses the preview.
    Q_PROPERTY(PageAction *closeAction READ closeAction CONSTANT)
    // The fills that the palette named "emerald" uses instead of its accents.
    Q_PROPERTY(QColor emeraldTitleColour READ emeraldTitleColour CONSTANT)
    Q_PROPERTY(QColor emeraldBadgeColour READ emeraldBadgeColour CONSTANT)
    // Information panes (refreshed on the controller's notifications).
    Q_PROPERTY(QString numberText READ numberText NOTIFY paneChanged)
    Q_PROPERTY(QString nowText READ nowText NOTIFY paneChanged)
    Q_PROPERTY(bool hasNowProgramme READ hasNowProgramme NOTIFY paneChanged)
    Q_PROPERTY(QString nowTimeRange READ nowTimeRange NOTIFY paneChanged)
    Q_PROPERTY(double nowProgress READ nowProgress NOTIFY paneChanged)
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY paneChanged)
    Q_PROPERTY(bool playerBusy READ playerBusy NOTIFY paneChanged)
    Q_PROPERTY(bool playerError READ playerError NOTIFY paneChanged)
    Q_PROPERTY(QString streamUnavailableText READ streamUnavailableText NOTIFY paneChanged)
    Q_PROPERTY(bool stationOnAir READ stationOnAir NOTIFY paneChanged)
    Q_PROPERTY(QString onAirId READ onAirId NOTIFY paneChanged)
    Q_PROPERTY(QString stationInfo READ stationInfo NOTIFY paneChanged)
    Q_PROPERTY(QString stationStatus READ stationStatus NOTIFY paneChanged)
    Q_PROPERTY(bool stationFavourite READ stationFavourite NOTIFY paneChanged)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY paneChanged)

public:
    explicit BrowseScreenModel(QObject *parent = nullptr);
    ~BrowseScreenModel() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    const QString &sectionKind() const { return m_kindName; }
    void setSectionKind(const QString &kind);
    QQuickItem *page() const { return m_page; }
    void setPage(QQuickItem *page);
    CatalogueKind kind() const { return m_kind; }
    bool isLive() const { return m_kind == CatalogueKind::live; }
    bool isRadio() const { return m_kind == CatalogueKind::radio; }
    bool isVod() const { return m_kind == CatalogueKind::movie || m_kind == CatalogueKind::series; }
    QString sectionTitleKey() const;

    // ---- sections and items ----
    const StreamItemList &kindItems() const;
    QList<Category> kindCategories() const;
    QList<BrowseSection> sectionList() const;
    QList<BrowseSection> radioSectionList() const;
    // Rows of `kindItems` of the current entry, as the list shows them.
    std::vector<int> sectionItems() const;
    std::vector<int> sectionItemsOf(const QString &categoryId) const;
    qsizetype sectionItemCount(const QString &categoryId) const;
    std::vector<int> hideLockedCategories(std::vector<int> rows) const;
    // The current entry's items as the list shows them (cached).
    const std::vector<int> &shownRows() const { return m_shownRows; }

    void chooseInitialCategory();
    void selectCategory(const Category &entry);
    void leaveLockedCategory();
    void refreshCategoryName();

    // ---- state ----
    const QString &categoryId() const { return m_categoryId; }
    const QString &categoryName() const { return m_categoryName; }
    QString emptyTextKey() const;
    bool hasSelection() const { return m_selected.has_value(); }
    const std::optional<StreamItem> &selectedItem() const { return m_selected; }
    QString selectedName() const { return m_selected ? m_selected->name : QString(); }
    QString selectedIcon() const { return m_selected ? m_selected->icon : QString(); }
    int currentSectionRow() const { return m_sections->indexOf(m_categoryId); }
    PageAction *closeAction() const { return m_closeAction; }
    static QColor emeraldTitleColour() { return QColor::fromRgba(0xFF34D399); }
    static QColor emeraldBadgeColour() { return QColor::fromRgba(0xFF059669); }
    QString selectedId() const { return m_selected ? m_selected->id : QString(); }
    // The selected item's position in the shown list (-1 when not in it).
    int selectedRow() const { return m_selectedRow; }
    const std::optional<StreamItem> &previewItem() const { return m_preview; }
    QString previewId() const { return m_preview ? m_preview->id : QString(); }
    bool previewVisible() const { return m_previewVisible; }
    bool previewExpanded() const { return m_previewExpanded; }
    bool restoreFocus() const { return m_restoreFocus; }
    QRectF slotRect() const { return m_slotRect; }
    bool showPreview() const;
    int lockRevision() const { return m_lockRevision; }
    bool mounted() const { return m_mounted; }

    BrowseSectionListModel *sections() const { return m_sections; }
    StreamItemFilterModel *items() const { return m_items; }
    QAbstractItemModel *itemsModel() const { return m_items; }

    // ---- pane values ----
    QString numberText() const;
    QString nowText() const { return m_nowText; }
    bool hasNowProgramme() const { return m_hasNow; }
    QString nowTimeRange() const { return m_nowTimeRange; }
    double nowProgress() const { return m_nowProgress; }
    QString nextLine() const { return m_nextLine; }
    bool playerBusy() const;
    bool playerError() const;
    QString streamUnavailableText() const;
    bool stationOnAir() const;
    QString onAirId() const;
    QString stationInfo() const;
    QString stationStatus() const;
    bool stationFavourite() const;
    QString playlistName() const;

    // ---- row helpers for the delegates ----
    // The badge of `row` of the shown list. `itemId` is the id of the item
    // the row shows: a view that rebinds its rows to another list passes it
    // so that the badge is asked again when the row shows another item.
    Q_INVOKABLE QString rowBadge(int row, const QString &itemId) const;
    Q_INVOKABLE QString rowFlag(const QString &countryCode) const;
    Q_INVOKABLE bool isStreamMarked(const QString &id, int lockRevision) const;
    // The episode tag of a series tile in the entry `categoryId` (only the
    // continue-watching entry has tags).
    Q_INVOKABLE QString tileTag(const QString &id, const QString &categoryId, int lockRevision) const;

    // The preview slot's height in a pane: 9 : 16 of its width, at least
    // 1 px and at most 0.84 of its height (a pane lower than that gets the
    // smaller bound, never an undefined clamp).
    Q_INVOKABLE double previewSlotHeight(double paneWidth, double paneHeight) const;

    // ---- life cycle ----
    // The body failed to build: logged, the page shows its fallback text.
    Q_INVOKABLE void reportBuildFailure(const QString &what);
    // Chooses the initial entry (falls back to "all" on a failure).
    Q_INVOKABLE void initState();
    // After the first frame: stops playback outside radio, names the entry,
    // warms the guide of the visible channels.
    Q_INVOKABLE void afterFirstFrame();
    // Stops VOD playback when a movie or series page closes.
    Q_INVOKABLE void dispose();

    // ---- user actions ----
    Q_INVOKABLE void focusCategory(int row);
    Q_INVOKABLE void openCategory(int row);
    Q_INVOKABLE void longPressCategory(int row);
    Q_INVOKABLE void focusItem(int row);
    Q_INVOKABLE void activateItem(int row);
    Q_INVOKABLE void longPressItem(int row);
    Q_INVOKABLE void openDetailsAt(int row);
    Q_INVOKABLE void focusGridItem(int row);
    Q_INVOKABLE void previewTap();
    Q_INVOKABLE void previewDoubleTap();
    Q_INVOKABLE void collapsePreview();
    // Back: true when the page may go (not expanded); an expanded preview
    // collapses instead.
    Q_INVOKABLE bool backRequested();
    Q_INVOKABLE void measurePreviewSlot(const QRectF &rect);
    Q_INVOKABLE void openGuide();
    Q_INVOKABLE void toggleRadioFavourite();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void showFavouritesToast();
    Q_INVOKABLE void openParental();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openLogs();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void exitApp();

    // The flows behind the actions, awaitable for tests.
    QCoro::Task<void> playInMiniPlayer(StreamItem item);
    QCoro::Task<void> openPlayer(StreamItem item);
    QCoro::Task<void> playRadio(StreamItem station);
    QCoro::Task<void> openDetails(StreamItem item);
    QCoro::Task<void> openSearchFlow();
    QCoro::Task<void> openCategoryFlow(Category entry);
    void onItemFocused(const StreamItem &item);
    void warmVisibleEpg(int index = 0);

    // How the page waits for a drawn frame (the window's next frame; tests
    // may put their own).
    using FrameWait = std::function<QCoro::Task<void>()>;
    void setFrameWait(FrameWait wait) { m_frameWait = std::move(wait); }

    // The current item of `row` of the shown list (none outside it).
    std::optional<StreamItem> shownItem(int row) const;
    // The shown entries in order: the zapping list of what plays from here.
    QList<StreamItem> shownItems() const;

signals:
    void controllerChanged();
    void stateChanged();
    // Another entry's items replaced the shown ones in place (the views keep
    // their delegates): the views show the new list from its top.
    void shownListReplaced();
    void paneChanged();
    void lockRevisionChanged();

private:
    struct UserSnapshot {
        QStringList favourites;
        QStringList recents;
        bool parentalEnabled = false;
        QSet<QString> lockedKeys;
        QSet<QString> unlockedKeys;
        QString language;
        bool operator==(const UserSnapshot &) const = default;
    };
    UserSnapshot userSnapshot() const;
    void connectController();
    void onSettingsChanged();
    void onControllerChanged();
    // Rebuilds the section list, the counts and the shown rows.
    void rebuild();
    void refreshShownRows();
    void refreshPane();
    void scheduleLockCheck();
    QString text(const QString &key) const;
    QObject *context() const;
    QString kindName() const { return m_kindName; }
    bool categoryLocked(const QString &id) const;
    // Ids of the kind's categories that are locked now (empty: no filter).
    QSet<QString> lockedCategoryIds() const;
    std::vector<int> recentLiveRows() const;
    std::vector<int> continueRows() const;
    std::vector<int> favouriteRows() const;
    QList<BrowseSection> liveOrVodSections() const;
    // Whether some items of the kind are in none of the `provider` categories.
    bool someItemsUnlisted(const QList<Category> &provider) const;
    void setSelected(std::optional<StreamItem> item);
    void locateSelected();
    QCoro::Task<void> waitFrame();

    QPointer<AppController> m_controller;
    QPointer<QQuickItem> m_page;
    QString m_kindName = QStringLiteral("live");
    CatalogueKind m_kind = CatalogueKind::live;
    BrowseSectionListModel *m_sections = nullptr;
    StreamItemFilterModel *m_items = nullptr;
    QList<QMetaObject::Connection> m_connections;
    UserSnapshot m_snapshot;
    int m_lockRevision = 0;
    bool m_mounted = true;
    bool m_lockCheckPending = false;
    FrameWait m_frameWait;
    PageAction *m_closeAction = nullptr;
    // A tap on the small preview waits out the double-tap interval, so that
    // a double tap is not also a tap followed by a double tap on the
    // expanded page.
    std::unique_ptr<Timer> m_tapTimer;

    QString m_categoryId;
    QString m_categoryName;
    std::optional<StreamItem> m_selected;
    std::optional<StreamItem> m_preview;
    bool m_restoreFocus = false;
    bool m_previewVisible = false;
    bool m_previewExpanded = false;
    QRectF m_slotRect;
    std::vector<int> m_shownRows;
    int m_selectedRow = -1;

    QString m_nowText;
    bool m_hasNow = false;
    QString m_nowTimeRange;
    double m_nowProgress = 0;
    QString m_nextLine;
};

// The parental actions of the browse rows and tiles, shared with search.
// Long press on an item: locks or unlocks it one by one.
QCoro::Task<void> toggleItemLock(QObject *context, AppController *controller, StreamItem item);
// Asks for the parental PIN before a locked category opens; a correct PIN
// unlocks it until the app exits.
QCoro::Task<bool> confirmCategoryAccess(QObject *context, AppController *controller, QString categoryId,
                                        QString categoryName, QString sectionKind);
// Long press on a category tile.
QCoro::Task<void> toggleCategoryLock(QObject *context, AppController *controller, QString categoryId,
                                     QString sectionKind);
