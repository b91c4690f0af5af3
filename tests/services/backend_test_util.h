#pragma once

// Helpers shared by the backend tests.

#include "services/http_client.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

namespace backend_test {

// How a task ended: its failure kind, or none when it completed.
// (A failing task cannot go through runTask directly: its wait would never end.)
template <typename T>
QCoro::Task<std::optional<HttpFailureKind>> kindOfTask(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const HttpError &e) {
        co_return e.kind();
    }
    co_return std::nullopt;
}

template <typename T>
std::optional<HttpFailureKind> failureKind(QCoro::Task<T> task)
{
    return runTask(kindOfTask(std::move(task)));
}

inline std::optional<HttpFailureKind> failureOf(const std::shared_ptr<HttpClient> &client, HttpRequest request)
{
    return failureKind(client->send(std::move(request)));
}

// Whether a task failed with any exception, and its text.
template <typename T>
QCoro::Task<std::optional<std::string>> errorOfTask(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        co_return std::string(e.what());
    }
    co_return std::nullopt;
}

template <typename T>
std::optional<std::string> errorOf(QCoro::Task<T> task)
{
    return runTask(errorOfTask(std::move(task)));
}

} // namespace backend_test
