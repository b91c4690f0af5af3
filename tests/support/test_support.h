#pragma once

#include <QCoro/QCoroTask>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Runs the event loop until the task has finished and returns its result.
template <typename T>
T runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Spins the event loop for about `ms` milliseconds.
void spinFor(int ms);

class PrefsStore;

// A preferences store in a fresh temporary folder, installed as the
// process-wide store for the life of the object.
class ScopedPrefs {
public:
    ScopedPrefs();
    ~ScopedPrefs();
    PrefsStore &store() { return *m_store; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<PrefsStore> m_store;
};
