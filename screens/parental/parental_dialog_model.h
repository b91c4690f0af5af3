#pragma once

// The parental control dialog's model: the enabled flag as AppSettings holds
// it (followed at once), the switch, the change-PIN flow and closing.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
Q_MOC_INCLUDE("app/app_controller.h")

class ParentalDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    explicit ParentalDialogModel(QObject *parent = nullptr);

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    bool enabled() const { return m_enabled; }

    // The switch: parental control on or off (off also ends this run's unlocks).
    Q_INVOKABLE void toggleEnabled();
    // The change-PIN flow, started with this dialog as its context.
    Q_INVOKABLE void changePin();
    Q_INVOKABLE void close();

signals:
    void controllerChanged();
    void enabledChanged();

private:
    void follow();

    QPointer<AppController> m_controller;
    QMetaObject::Connection m_settingsListener;
    bool m_enabled = false;
};
