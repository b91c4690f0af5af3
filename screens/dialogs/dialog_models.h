#pragma once

// The list and value models of the account, language and diagnostics
// dialogs.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppController;
class AppSettings;
Q_MOC_INCLUDE("app/app_controller.h")
Q_MOC_INCLUDE("core/app_settings.h")

// The diagnostic log, oldest first, following every add and clear: an add
// inserts its row at the end (and removes the oldest beyond the log's
// capacity), a clear removes the rows; no reset, so a reader keeps its place.
class DiagnosticsLogModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { LineRole = Qt::UserRole + 1, LevelRole };
    explicit DiagnosticsLogModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_lines.size()); }

    Q_INVOKABLE void clearLog();
    // Copies the log; "logs_copied" is shown on `context` afterwards.
    Q_INVOKABLE void copyToClipboard(QObject *context);

signals:
    void countChanged();

private:
    void reload();
    void follow();
    QStringList m_lines;
    QStringList m_levels;
};

// The interface languages in picker order, with the current one marked.
class LanguageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NativeNameRole, CodeRole, CurrentRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    int currentIndex() const;

    // Stores the language, then closes the dialog of `context` when it is still open.
    Q_INVOKABLE void choose(int row, QObject *context);

signals:
    void controllerChanged();
    void currentChanged();

private:
    QPointer<AppController> m_controller;
    QMetaObject::Connection m_settingsConnection;
    QString m_current;
};

// What the account dialog shows, taken once when the controller is set.
class AccountDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppController *controller READ controller WRITE setController NOTIFY valuesChanged)
    Q_PROPERTY(QString macAddress READ macAddress NOTIFY valuesChanged)
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY valuesChanged)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY valuesChanged)
    Q_PROPERTY(QString uploadUrl READ uploadUrl NOTIFY valuesChanged)

public:
    using QObject::QObject;
    AppController *controller() const { return m_controller; }
    void setController(AppController *controller);
    const QString &macAddress() const { return m_mac; }
    const QString &playlistName() const { return m_playlistName; }
    const QString &deviceKey() const { return m_deviceKey; }
    const QString &uploadUrl() const { return m_uploadUrl; }

signals:
    void valuesChanged();

private:
    QPointer<AppController> m_controller;
    QString m_mac, m_playlistName, m_deviceKey, m_uploadUrl;
};

// The dialogs' entry points for the screens' menus and rails, one per action.
class DialogFlows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE void confirmExit(QObject *context, AppController *controller);
    Q_INVOKABLE void showSettings(QObject *context, AppController *controller);
    Q_INVOKABLE void showAccount(QObject *context, AppController *controller);
    Q_INVOKABLE void showLanguages(QObject *context, AppController *controller);
    Q_INVOKABLE void showLogs(QObject *context);
};
