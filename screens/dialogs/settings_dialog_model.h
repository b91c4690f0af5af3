#pragma once

// The settings dialog's side: the texts of its value rows and one operation
// per row. It keeps no state of its own: every value is read from the
// settings, and the dialog follows their every change.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
class AppSettings;
Q_MOC_INCLUDE("app/app_controller.h")
Q_MOC_INCLUDE("core/app_settings.h")
class AppSettings;

class SettingsDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(AppSettings *settings READ settings NOTIFY controllerChanged)
    Q_PROPERTY(QString bufferText READ bufferText NOTIFY changed)
    Q_PROPERTY(QString categorySortKey READ categorySortKey NOTIFY changed)
    Q_PROPERTY(QString listSortKey READ listSortKey NOTIFY changed)
    Q_PROPERTY(QString codecKey READ codecKey NOTIFY changed)
    // The PIN the change-PIN button's pad expects (the account PIN), which
    // the note under the button names.
    Q_PROPERTY(QString accountPin READ accountPin NOTIFY accountPinChanged)

public:
    using QObject::QObject;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    AppSettings *settings() const;

    QString bufferText() const;
    QString categorySortKey() const;
    QString listSortKey() const;
    QString codecKey() const;
    const QString &accountPin() const { return m_accountPin; }

    Q_INVOKABLE void chooseTheme(const QString &name);
    Q_INVOKABLE void chooseLayout(const QString &name);
    // The one engine offered (libmpv): recorded, and nothing changes.
    Q_INVOKABLE void chooseEngine();
    Q_INVOKABLE void toggleAutoFallback();
    Q_INVOKABLE void toggleHardwareAcceleration();
    Q_INVOKABLE void cycleBufferDuration();
    Q_INVOKABLE void toggleStartup();
    Q_INVOKABLE void cycleSort(const QString &which);
    Q_INVOKABLE void toggleSearchInCategory();
    Q_INVOKABLE void toggleLockMac();
    Q_INVOKABLE void toggleCodec();
    // Closes the dialog of `context`, then asks for the account PIN; the
    // answer changes nothing.
    Q_INVOKABLE void changePin(QObject *context);

signals:
    void controllerChanged();
    void changed();
    void accountPinChanged();

private:
    QPointer<AppController> m_controller;
    QMetaObject::Connection m_settingsConnection;
    QMetaObject::Connection m_controllerConnection;
    QString m_accountPin;
    void followAccountPin();
};
