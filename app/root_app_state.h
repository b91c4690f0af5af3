#pragma once

#include "app/app_services.h"
#include "core/models.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppController;
class GamepadInput;
class QQmlEngine;
class QQuickView;

// Loads the bundled fonts once and makes "Outfit" (with an Arabic fallback)
// the family of every text.
void installAppFonts();

// The root of the app: owns the one AppController of the run, shows the
// splash until the first load has ended and then the screen of the stage,
// and keeps the language and palette scopes of the QML tree in step with
// the settings. Disposes the controller with itself.
class RootAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app start-up")
    Q_PROPERTY(bool booting READ booting NOTIFY stageChanged)
    Q_PROPERTY(int route READ routeIndex NOTIFY stageChanged)
    Q_PROPERTY(QString stageScreen READ stageScreen NOTIFY stageChanged)
    Q_PROPERTY(QUrl stageSource READ stageSource NOTIFY stageChanged)

public:
    explicit RootAppState(QObject *parent = nullptr);
    RootAppState(AppControllerDeps deps, QObject *parent);
    ~RootAppState() override;

    AppController *controller() const { return m_controller; }
    bool booting() const { return m_booting; }
    GateRoute route() const { return m_route; }
    int routeIndex() const { return int(m_route); }
    QString stageScreen() const { return screenFor(m_booting, m_route); }
    QUrl stageSource() const { return sourceFor(stageScreen()); }

    // The splash shows while the first load runs and has not ended.
    static bool bootingFor(bool loading, bool initialised) { return loading && !initialised; }
    // "SplashScreen" while booting, else the screen of the stage.
    static QString screenFor(bool booting, GateRoute route);
    static QUrl sourceFor(const QString &screen);

    // Loads the root view into `view` with the controller and this state.
    void attach(QQuickView *view);
    // Starts the first refresh without waiting for it.
    void start();

    // The app-wide keys: F11 and F12.
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void showLogsDialog(QObject *context);

    // Follows the controller: stage, language, palette and background.
    void onControllerChanged();

signals:
    void stageChanged();

private:
    void applyScopes();

    AppController *m_controller = nullptr;
    QPointer<QQmlEngine> m_engine;
    GamepadInput *m_gamepad = nullptr;
    bool m_booting = true;
    GateRoute m_route = GateRoute::home;
    bool m_disposed = false;
};
