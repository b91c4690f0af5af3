#pragma once

// The state of the two stage screens that stand in for home: the upload
// screen (where to register a playlist for this device, with a reload, the
// language and a way out) and the maintenance screen (a retry). Both follow
// every controller notification, as the screens rebuild on it.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
Q_MOC_INCLUDE("app/app_controller.h")

// day/month/year hour:minute, each but the year with two figures
// ("05/03/2026 09:07").
QString formatFooterDate(const QDateTime &time);

// An info row's label: every ":" removed, then one appended.
QString uploadInfoLabel(const QString &label);

class StageScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QString uploadUrl READ uploadUrl NOTIFY changed)
    Q_PROPERTY(QString mac READ mac NOTIFY changed)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY changed)
    Q_PROPERTY(QString footerDate READ footerDate NOTIFY changed)
    // The upload stage was opened from inside the app: its way out goes back
    // there rather than closing the app.
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)

public:
    using QObject::QObject;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    const QString &uploadUrl() const { return m_uploadUrl; }
    const QString &mac() const { return m_mac; }
    const QString &deviceKey() const { return m_deviceKey; }
    const QString &footerDate() const { return m_footerDate; }
    bool canGoBack() const { return m_canGoBack; }

    Q_INVOKABLE static QString infoLabel(const QString &label) { return uploadInfoLabel(label); }

    // ---- user actions ----
    // "reload_playlist": a reload nobody waits for.
    Q_INVOKABLE void reload();
    // "retry": the notice, then a reload nobody waits for.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void changeLanguage();
    // The upload screen's third button and its back key: back to the stage
    // it was opened from, else the app closes.
    Q_INVOKABLE void leave();
    // The maintenance screen's back key: the app closes.
    Q_INVOKABLE void exitApp();

signals:
    void changed();

private:
    void sync();

    QPointer<AppController> m_controller;
    QMetaObject::Connection m_connection;
    QString m_uploadUrl, m_mac, m_deviceKey, m_footerDate;
    bool m_canGoBack = false;
};
