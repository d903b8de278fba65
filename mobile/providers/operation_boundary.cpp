/*
 * Sorts a caught exception by type, by rethrowing it inside a try block, and turns it into the
 * text an operation returns.
 */
#include "mobile/providers/operation_boundary.h"

#include "mobile/core/api/api_client.h"
#include "mobile/models/json_reader.h"

Q_LOGGING_CATEGORY(lcProvider, "tavro.provider")

namespace provider_detail {

std::optional<QString> failureOf(std::exception_ptr error, const QString &failureText, const char *operation)
{
    // Rethrowing a null exception pointer is undefined behaviour, so it is answered first.
    if (!error)
        return failureText;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // A refusal with an empty message is still a refusal; a blank toast would say nothing.
        if (e.message.trimmed().isEmpty())
            return failureText;
        return e.message;
    } catch (const JsonKindError &) {
        return failureText;
    } catch (const SessionEnded &) {
        return failureText;
    } catch (const std::exception &e) {
        // Unlike the expected failures above, this one is logged and then falls through to the
        // final return.
        qCWarning(lcProvider).noquote() << operation << "failed unexpectedly:" << e.what();
    } catch (...) {
        qCWarning(lcProvider).noquote() << operation << "failed with an exception of unknown type";
    }
    return failureText;
}

} // namespace provider_detail
