#pragma once

// The state of the full-window player: the overlay and its 4 s auto-hide,
// the seek preview with its 400 ms commit, the channel side panel, the key
// tables, back handling for the pushed and the embedded use, and the actions
// of the overlay's buttons. The view binds to it and hands it keys; every
// timer runs on the controller's clock.

#include "components/page_navigator.h"
#include "core/models.h"
#include "services/epg_types.h"
#include "screens/player/player_seek_state.h"

#include <QAbstractListModel>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class AppController;

class Timer;

// The channels of the side panel (at most 80 of the zapping list).
class PlayerPanelModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player screen")
public:
    enum Role { nameRole = Qt::UserRole + 1, categoryIdRole, iconRole, numberRole, entryIdRole };
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setEntries(QList<StreamItem> entries);
    const QList<StreamItem> &entries() const { return m_entries; }

private:
    QList<StreamItem> m_entries;
};

class PlayerScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY changed)
    Q_PROPERTY(PageAction *startAction READ startAction WRITE setStartAction NOTIFY changed)
    Q_PROPERTY(PageAction *closeAction READ closeAction WRITE setCloseAction NOTIFY changed)

    Q_PROPERTY(bool overlayVisible READ overlayVisible NOTIFY changed)
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY changed)
    Q_PROPERTY(int panelIndex READ panelIndex NOTIFY changed)
    Q_PROPERTY(PlayerPanelModel *panelModel READ panelModel CONSTANT)
    Q_PROPERTY(QString panelNowNextText READ panelNowNextText NOTIFY changed)
    Q_PROPERTY(QString currentItemId READ currentItemId NOTIFY changed)

    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool liveOrRadio READ isLiveOrRadio NOTIFY changed)
    Q_PROPERTY(bool canSeek READ canSeek NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    Q_PROPERTY(QString itemType READ itemType NOTIFY changed)
    Q_PROPERTY(QString itemIcon READ itemIcon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subLine READ subLine NOTIFY changed)
    Q_PROPERTY(QString engineLabel READ engineLabel NOTIFY changed)
    Q_PROPERTY(QString programmeTitle READ programmeTitle NOTIFY changed)
    Q_PROPERTY(double programmeProgress READ programmeProgress NOTIFY changed)
    Q_PROPERTY(QString programmeTimeRange READ programmeTimeRange NOTIFY changed)
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY changed)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(QString aspectKey READ aspectKey NOTIFY changed)

    // The seek bar and its preview bubble.
    Q_PROPERTY(double seekFraction READ seekFraction NOTIFY positionChanged)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY positionChanged)
    Q_PROPERTY(bool seekActive READ seekActive NOTIFY positionChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY positionChanged)
    Q_PROPERTY(QString offsetLabel READ offsetLabel NOTIFY positionChanged)

public:
    // Where the window's focus is, as the view reports it with a key.
    enum FocusArea { focusNone = -1, focusRoot = 0, focusSeekBar = 1, focusPlayPause = 2, focusOther = 3 };
    Q_ENUM(FocusArea)
    // What the view is asked to focus: the screen, the seek bar, the
    // play/pause button, or the next control in the focus chain.
    enum FocusTarget { targetRoot = 0, targetSeekBar = 1, targetPlayPause = 2, targetNext = 3 };
    Q_ENUM(FocusTarget)

    static constexpr int hideDelayMs = 4000;
    static constexpr int seekCommitMs = 400;
    // The position labels follow playback about four times a second.
    static constexpr int positionRefreshMs = 250;
    static constexpr int panelLimit = 80;
    static constexpr int panelRowHeight = 67;

    explicit PlayerScreenState(QObject *parent = nullptr);
    ~PlayerScreenState() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    PageAction *startAction() const { return m_startAction; }
    void setStartAction(PageAction *action);
    PageAction *closeAction() const { return m_closeAction; }
    void setCloseAction(PageAction *action);

    bool overlayVisible() const { return m_overlayVisible; }
    bool panelOpen() const { return m_panelOpen; }
    int panelIndex() const { return m_panelIndex; }
    PlayerPanelModel *panelModel() const { return m_panelModel; }
    bool left() const { return m_left; }
    bool mounted() const { return m_mounted; }
    const PlayerSeekState &seek() const { return m_seek; }
    bool hideTimerActive() const;
    bool commitTimerActive() const;

    int doubleTapMs() const;
    bool busy() const;
    bool isLiveOrRadio() const;
    bool canSeek() const;
    bool playing() const;
    bool hasItem() const;
    QString itemType() const;
    QString itemIcon() const;
    QString currentItemId() const;
    QString title() const;
    QString subLine() const;
    QString engineLabel() const;
    QString programmeTitle() const;
    double programmeProgress() const;
    QString programmeTimeRange() const;
    QString nextLine() const;
    QString volumeText() const;
    QString speedText() const;
    QString aspectKey() const;
    QString panelNowNextText() const;
    // The entries the panel shows: the zapping list, else the live list; the first 80.
    QList<StreamItem> panelEntries() const;

    double seekFraction() const;
    qint64 displayedPositionMs() const;
    QString positionText() const;
    QString durationText() const;
    bool seekActive() const { return m_seek.active; }
    QString previewText() const;
    QString offsetLabel() const { return m_seek.offsetLabel(); }

    // Lifecycle: the view calls `mount` when built (it runs the start action
    // after the first frame) and `unmount` when it goes.
    Q_INVOKABLE void mount(QQuickItem *view = nullptr);
    Q_INVOKABLE void unmount();
    QCoro::Task<void> startPlayback();

    // One key press or repeat as the view received it; true when handled.
    Q_INVOKABLE bool handleKey(int key, int modifiers, bool autoRepeat, int focusArea);
    // A back request on the route; true when the route was popped.
    Q_INVOKABLE bool backRequest();
    Q_INVOKABLE void close();
    Q_INVOKABLE void videoTap();
    // The pointer on the picture: a click acts as a tap once the double-tap
    // time has passed without a second one; a double click only asks for
    // fullscreen.
    Q_INVOKABLE void videoClicked();
    Q_INVOKABLE void videoDoubleClicked();
    Q_INVOKABLE void toggleFullscreen();

    Q_INVOKABLE void showOverlay(int focusTarget = -1);
    void armHideTimer();

    // The overlay's buttons and the seek bar.
    Q_INVOKABLE void togglePause();
    Q_INVOKABLE void seekBySeconds(int seconds);
    Q_INVOKABLE void seekBarFocused() { armHideTimer(); }
    Q_INVOKABLE void dragStart();
    Q_INVOKABLE void dragUpdate(double x, double width);
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void openAudioDialog();
    Q_INVOKABLE void openSubtitleDialog();
    Q_INVOKABLE void openEpgGuide();
    Q_INVOKABLE void changeSpeed();
    Q_INVOKABLE void changeAspect();
    Q_INVOKABLE void selectEngine();
    Q_INVOKABLE void showLogs();

    void stepSeek(int direction);
    QCoro::Task<void> commitSeek();

    // The channel panel.
    void openPanel(int delta);
    void closePanel();
    void movePanelHighlight(int delta);
    Q_INVOKABLE void playPanelEntry(int index);
    // The list offset that puts the highlighted row about 120 px below the top.
    static double panelScrollOffset(int index, double maxOffset);
    Q_INVOKABLE double scrollOffsetFor(int index, double maxOffset) const { return panelScrollOffset(index, maxOffset); }
    // The offset of the button row (`view` wide over `content`, now at
    // `offset`) that shows the button at `x`, `width` whole, moving as
    // little as it can.
    static double rowOffsetFor(double offset, double view, double content, double x, double width);
    Q_INVOKABLE double rowOffsetShowing(double offset, double view, double content, double x, double width) const
    {
        return rowOffsetFor(offset, view, content, x, width);
    }

    QCoro::Task<void> audioDialogFlow();
    QCoro::Task<void> subtitleDialogFlow();
    QCoro::Task<void> epgGuideFlow();
    enum class Cycle { speed, aspect };
    QCoro::Task<void> cycleFlow(Cycle which);

signals:
    void changed();
    void positionChanged();
    void focusRequested(int target);
    void panelScrollRequested();

private:
    void notify();
    void leave();
    void activateOk(int focusArea);
    void handleVerticalKey(bool up, int focusArea);
    bool handleHorizontalKey(bool right, bool autoRepeat, int focusArea);
    void onHideTimer();
    std::optional<EpgListing> listingFor(const StreamItem &item) const;

    QPointer<AppController> m_controller;
    QPointer<PageAction> m_startAction;
    QPointer<PageAction> m_closeAction;
    bool m_embedded = false;
    bool m_overlayVisible = true;
    bool m_panelOpen = false;
    int m_panelIndex = 0;
    bool m_left = false;
    bool m_mounted = false;
    bool m_started = false;
    PlayerSeekState m_seek;
    std::unique_ptr<Timer> m_hideTimer;
    std::unique_ptr<Timer> m_commitTimer;
    std::unique_ptr<Timer> m_refreshTimer;
    std::unique_ptr<Timer> m_tapTimer;
    PlayerPanelModel *m_panelModel;
    QMetaObject::Connection m_controllerListener;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
