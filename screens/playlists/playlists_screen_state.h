#pragma once

// The playlists screen's state: the device's playlists as a list model with
// the current one marked, the account reload it starts with, the one switch
// at a time (with the playlist PIN first when a protected playlist's PIN is
// not the default one), and the menu's actions, which all wait while a
// switch runs.

#include "core/device_playlist.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class AppController;
Q_MOC_INCLUDE("app/app_controller.h")

// The two letters of a playlist's avatar: the first letters of the first two
// Latin-letter or digit words, else the first two of the one word, else the
// first two characters of the title without white space; "•" for nothing.
QString playlistInitials(const QString &title);

// Tiles of at most 152 px with 14 px between them across a usable width.
struct PlaylistGridLayout {
    int columns = 1;
    double tileWidth = 0;
    static constexpr double maxTileWidth = 152;
    static constexpr double spacing = 14;
    static constexpr double tileHeight = 178;
};
PlaylistGridLayout playlistGridLayout(double usableWidth);

// Where a scrolling page puts a focused tile: `alignment` 0 puts its top at
// the top of the viewport, 1 its bottom at the bottom; kept within the
// content.
double scrollTargetFor(double itemTop, double itemHeight, double viewportHeight, double contentHeight,
                       double alignment);

// The playlists as the screen shows them, in the controller's order.
class DevicePlaylistListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Read PlaylistsScreenState.playlists")

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        InitialsRole,
        LockedRole,
        ActiveRole,
        SwitchingRole,
    };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Takes the list; resets only when the playlists themselves differ, and
    // otherwise reports the rows whose marks changed.
    void update(const QList<DevicePlaylist> &playlists, const QString &storedId, const QString &switchingId);
    const QList<DevicePlaylist> &playlists() const { return m_playlists; }
    // The current playlist: the stored selected one when there is one, else
    // each playlist's own active flag.
    bool isActiveRow(int row) const;
    bool isSwitchingRow(int row) const;

private:
    QList<DevicePlaylist> m_playlists;
    QString m_storedId;
    QString m_switchingId;
};

class PlaylistsScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(DevicePlaylistListModel *playlists READ playlists CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool switching READ switching NOTIFY changed)
    Q_PROPERTY(QString switchingName READ switchingName NOTIFY changed)
    // The tile that takes the focus first: the first active one, else the first.
    Q_PROPERTY(int focusRow READ focusRow NOTIFY changed)
    Q_PROPERTY(QString mac READ mac NOTIFY changed)

public:
    explicit PlaylistsScreenState(QObject *parent = nullptr);
    ~PlaylistsScreenState() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    DevicePlaylistListModel *playlists() { return &m_model; }
    int count() const { return m_model.rowCount(); }
    bool loading() const { return m_loading; }
    bool switching() const { return !m_switchingId.isEmpty(); }
    const QString &switchingId() const { return m_switchingId; }
    const QString &switchingName() const { return m_switchingName; }
    int focusRow() const;
    QString mac() const;

    // The account reload the screen opens with (QML starts it once the
    // controller is set; tests call it themselves).
    void start();

    // ---- user actions ----
    Q_INVOKABLE void selectPlaylist(int row);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void addPlaylist();
    Q_INVOKABLE void changeLanguage();
    Q_INVOKABLE void timeShift();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openAccount();
    Q_INVOKABLE void power();

    // Scroll position for a focused tile (0.18 of the way down the viewport).
    Q_INVOKABLE double scrollTarget(double itemTop, double itemHeight, double viewportHeight,
                                    double contentHeight) const;
    Q_INVOKABLE int gridColumns(double usableWidth) const { return playlistGridLayout(usableWidth).columns; }
    Q_INVOKABLE double tileWidth(double usableWidth) const { return playlistGridLayout(usableWidth).tileWidth; }

    // Flow steps (public for the flows of the .cpp).
    void setLoading(bool loading);
    void setSwitching(const QString &id, const QString &name);
    // Pops this screen's route.
    void close();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void controllerChanged();
    void changed();

private:
    void sync();

    QPointer<AppController> m_controller;
    QMetaObject::Connection m_controllerConnection;
    DevicePlaylistListModel m_model;
    bool m_loading = true;
    bool m_started = false;
    QString m_switchingId;
    QString m_switchingName;
};
