#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

class PrefsStore;

// The user's persisted settings, loaded once at start and written through on
// every change.
class AppSettings : public QObject {
    Q_OBJECT
public:
    explicit AppSettings(QObject *parent = nullptr);

    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

    QString language() const { return m_language; }
    QString playlist() const { return m_playlist; }
    QString aspect() const { return m_aspect; }
    QString engine() const { return m_engine; }

    void dispose();

signals:
    void changed();

private:
    PrefsStore *m_store = nullptr;
    bool m_loaded = false;
    QString m_language = QStringLiteral("en");
    QString m_playlist;
    QString m_aspect = QStringLiteral("contain");
    QString m_engine = QStringLiteral("exo");
};
