#pragma once

#include "app/app_services.h"
#include "core/catalogue_models.h"
#include "core/models.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
class QQmlEngine;
class QQuickView;

// Makes "Outfit" (with an Arabic fallback) the family of every text, with
// only the face the splash shows loaded yet.
void installSplashFont();
// Loads every bundled font face once (the splash's among them).
void installAppFonts();

// The root of the app: owns the one AppController of the run, shows the
// splash until the first load has ended and then the screen of the stage
// (RootApp.qml picks the screen from `booting` and `route`), and keeps the
// language and palette scopes of the QML tree in step with the settings.
// Disposes the controller with itself.
class RootAppState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app start-up")
    Q_PROPERTY(bool booting READ booting NOTIFY stageChanged)
    Q_PROPERTY(Enums::GateRoute route READ route NOTIFY stageChanged)

public:
    explicit RootAppState(QObject *parent = nullptr);
    RootAppState(AppControllerDeps deps, QObject *parent);
    ~RootAppState() override;

    AppController *controller() const { return m_controller; }
    bool booting() const { return m_booting; }
    GateRoute route() const { return m_route; }

    // The splash shows while the first load runs and has not ended.
    static bool bootingFor(bool loading, bool initialised) { return loading && !initialised; }

    // Loads the root view into `view` with the controller and this state.
    void attach(QQuickView *view);
    // Starts the first refresh without waiting for it.
    void start();

    // The app-wide keys: F11 and F12.
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void showLogsDialog(QObject *context);

    // Follows the controller: stage, language, palette and background.
    void onControllerChanged();
    // Tells the user which catalogue list was too large to load.
    void onCatalogueListTooLarge(CatalogueKind kind);
    // That notice in `language`, e.g. "Movies: the list is too large to load".
    static QString listTooLargeText(const QString &language, CatalogueKind kind);

signals:
    void stageChanged();

private:
    void applyScopes();

    AppController *m_controller = nullptr;
    QPointer<QQmlEngine> m_engine;
    bool m_booting = true;
    GateRoute m_route = GateRoute::home;
    bool m_disposed = false;
};
