/*
 * Turns a caught exception into text by rethrowing it.
 */
#include "core/failure_text.h"

QString failureText(const std::exception_ptr &failure)
{
    try {
        // `failure` must not be null.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}
