#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <optional>
#include <utility>

// "tavro.provider": faults of the client met at an operation's boundary.
Q_DECLARE_LOGGING_CATEGORY(lcProvider)

namespace provider_detail {

// Thrown by a continuation that finds the session it started in gone; the operation's boundary turns
// it into its failure text without logging, since nothing went wrong.
struct SessionEnded { };

// Turns the exception an operation caught at its boundary into the operation's result text:
// - an ApiException gives its message (the operation's own text when the server sent an empty one);
// - a JsonKindError (an answer of the wrong shape) and SessionEnded give `failureText`;
// - anything else is a fault of the client: it is logged under "tavro.provider" with `operation`,
//   then gives `failureText` as well.
// Meant for the `catch (...)` of a coroutine:
//   co_return failureOf(std::current_exception(), kSendFailed, "sendMessage");
std::optional<QString> failureOf(std::exception_ptr error, const QString &failureText, const char *operation);

// For a failure an operation deliberately lets pass (a background refresh, a lost read report): a
// fault of the client is still logged, the expected failures are not.
inline void noteFailure(std::exception_ptr error, const char *operation)
{
    (void)failureOf(std::move(error), QString(), operation);
}

} // namespace provider_detail

using provider_detail::failureOf;
using provider_detail::noteFailure;
