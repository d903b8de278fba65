#pragma once

#include "mobile/core/api/api_client.h"

#include <QDebug>
#include <coroutine>
#include <exception>
#include <qcoro/qcorotask.h>
#include <utility>
#include <vector>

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

// Coroutines waiting for one event of their owner. Unlike a wait on a signal (which resumes through a
// queued call on an object that may be gone by then), each waiter is resumed directly: when the event
// comes, or at the latest when the list is destroyed, so no waiter is left suspended for good.
class Waiters {
public:
    Waiters() = default;
    Waiters(const Waiters &) = delete;
    Waiters &operator=(const Waiters &) = delete;
    ~Waiters() { resumeAll(); }

    auto wait()
    {
        struct Awaiter {
            Waiters *list;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) { list->_waiting.push_back(waiting); }
            void await_resume() const noexcept { }
        };
        return Awaiter{this};
    }

    // A waiter may start waiting again while the others are resumed; it waits for the next event.
    void resumeAll()
    {
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(_waiting, {});
        for (const std::coroutine_handle<> &h : waiting)
            h.resume();
    }

    bool empty() const { return _waiting.empty(); }

private:
    std::vector<std::coroutine_handle<>> _waiting;
};

} // namespace async

using async::fireAndForget;
