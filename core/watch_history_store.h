#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

// Resume points of movies and series episodes.
class WatchHistoryStore : public QObject {
    Q_OBJECT
public:
    explicit WatchHistoryStore(QObject *parent = nullptr);
    QCoro::Task<void> load();
    bool isLoaded() const { return m_loaded; }

signals:
    void changed();

private:
    bool m_loaded = false;
};
