#pragma once

#include <QObject>
#include <QPointer>

class AppController;
class QQuickView;

// Owns the one AppController for the whole run, puts the root view in the
// window and starts the first load; disposes the controller with the root.
class RootAppState : public QObject {
    Q_OBJECT
public:
    explicit RootAppState(QObject *parent = nullptr);
    ~RootAppState() override;

    AppController *controller() const { return m_controller; }

    // Loads the root view into `view` with the controller as its model.
    void attach(QQuickView *view);
    // Starts the first refresh without waiting for it.
    void start();

private:
    AppController *m_controller = nullptr;
};
