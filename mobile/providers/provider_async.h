#pragma once

#include <QDebug>

#include <exception>

#include <qcoro/qcorotask.h>

namespace provider_detail {

// Runs a task without anyone waiting for it. The operations started this way catch their own
// failures; anything that still escapes is reported in debug builds rather than lost.
template<typename T>
void fireAndForget(QCoro::Task<T> task)
{
    [](QCoro::Task<T> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
#ifndef NDEBUG
            qWarning() << "background task failed:" << e.what();
#endif
        } catch (...) {
#ifndef NDEBUG
            qWarning() << "background task failed";
#endif
        }
    }(std::move(task));
}

} // namespace provider_detail
