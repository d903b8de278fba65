#pragma once

#include "mobile/core/api/api_client.h"

#include <QDebug>
#include <exception>
#include <qcoro/qcorotask.h>
#include <utility>

namespace async {

namespace detail {
template <typename T> QCoro::Task<> runDetached(QCoro::Task<T> task, const char *what)
{
    // Nobody waits for this task, so nobody else would ever see its failure.
    try {
        co_await task;
    } catch (const ApiException &e) {
        qWarning().noquote() << "unawaited task" << what << "failed:" << e.message;
    } catch (const std::exception &e) {
        qWarning().noquote() << "unawaited task" << what << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "unawaited task" << what << "failed with an unknown exception";
    }
}
} // namespace detail

// Lets a started task run to its end without anyone waiting for it. A failure escaping it is reported
// with qWarning rather than lost; callers that care about the outcome catch inside the task.
template <typename T> void fireAndForget(QCoro::Task<T> &&task, const char *what = "")
{
    detail::runDetached(std::move(task), what);
}

} // namespace async

using async::fireAndForget;
