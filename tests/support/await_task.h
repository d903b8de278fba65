#pragma once

#include "mobile/core/api/api_client.h"

#include <QString>
#include <QTest>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// Runs a task to its end inside a test, on the test's event loop, and captures how it ended.
// QCoro::waitFor would hang on a task that throws, which is exactly what these tests exercise.
namespace testing {

template <typename T> struct Outcome {
    bool finished = false;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::optional<QString> apiError; // the text of an ApiException
    std::optional<ApiException::Kind> apiKind;
    std::optional<qint64> apiCode;
    std::optional<QString> otherError; // what() of any other exception
    bool succeeded() const { return finished && !apiError && !otherError; }
    QString errorText() const { return apiError ? *apiError : otherError.value_or(QString()); }
};

namespace detail {
template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            out->value = true;
        } else {
            out->value = co_await task;
        }
    } catch (const ApiException &e) {
        out->apiError = e.message;
        out->apiKind = e.kind;
        out->apiCode = e.code;
    } catch (const std::exception &e) {
        out->otherError = QString::fromUtf8(e.what());
    } catch (...) {
        out->otherError = QStringLiteral("unknown exception");
    }
    out->finished = true;
}
} // namespace detail

// Starts a task without waiting for it; the outcome fills in whenever the task ends.
template <typename T> std::shared_ptr<const Outcome<T>> startTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<Outcome<T>>();
    detail::capture(std::move(task), out);
    return out;
}

template <typename T>
Outcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    auto out = std::make_shared<Outcome<T>>();
    detail::capture(std::move(task), out);
    if (!QTest::qWaitFor([&] { return out->finished; }, int(limit.count())))
        qWarning("awaitTask: the task is still running after %lld ms", qlonglong(limit.count()));
    return *out;
}

} // namespace testing
