#pragma once

#include <QCoro/QCoroTask>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs the event loop until the task has finished and returns its result,
// or rethrows its failure. (QCoro's own waitFor never returns when the task
// throws.)
template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, int, T>> result;
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result = 0;
            } else {
                result = co_await std::move(task);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(wrapper());
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// Spins the event loop for about `ms` milliseconds, and at least a few passes.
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
