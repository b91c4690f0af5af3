#pragma once

// The state of the radio now-playing screen. It starts no stream of its own:
// it shows the controller's current station, its status and the volume,
// passes the user's actions and keys on to the controller, and keeps the
// display awake while the screen is open.

#include "app/app_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

struct RadioKeepAwakeHold;

class RadioScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(bool hasStation READ hasStation NOTIFY changed)
    Q_PROPERTY(QString stationName READ stationName NOTIFY changed)
    Q_PROPERTY(QString artUrl READ artUrl NOTIFY changed)
    Q_PROPERTY(QString detailLine READ detailLine NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool paused READ paused NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
    Q_PROPERTY(QString engineInfo READ engineInfo NOTIFY changed)
    Q_PROPERTY(int volumePercent READ volumePercent NOTIFY changed)
    Q_PROPERTY(bool favourite READ favourite NOTIFY changed)

public:
    explicit RadioScreenState(QObject *parent = nullptr);
    ~RadioScreenState() override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);

    // The current item when it is a radio station.
    std::optional<StreamItem> station() const;
    bool hasStation() const { return station().has_value(); }
    QString stationName() const;
    QString artUrl() const;
    // Country, genre and stream details, the non-empty ones joined by
    // "  ·  "; empty when there are none (the view shows its hint then).
    QString detailLine() const;
    // A station plays (or buffers) and the engine is not paused.
    bool playing() const;
    // A station whose engine is paused: pausing leaves the status at
    // playing, so only the engine tells.
    bool paused() const;
    bool busy() const;
    // "stream_unavailable" on error, else "radio_live" while playing, else "radio_paused".
    QString statusKey() const;
    QString engineInfo() const;
    int volumePercent() const;
    bool favourite() const;

    // ---- user actions ----
    // Pauses or resumes what plays; with nothing playing, starts the station again.
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void showLogs();
    // Key-down and key-repeat events: left/right change the volume by 5,
    // up/down step along the zapping list, F12 opens the logs. True when
    // the key was used.
    Q_INVOKABLE bool handleKey(int key);

    // Open: the display is kept awake until the state goes (close).
    void open();
    void close();

    void classBegin() override {}
    void componentComplete() override { open(); }

signals:
    void changed();

private:
    void watchEngine();

    QPointer<AppController> m_controller;
    QList<QMetaObject::Connection> m_listeners;
    std::shared_ptr<RadioKeepAwakeHold> m_keepAwake;
};
