/*
 * Keeps the process-wide error handler in a function-local static and passes each reported error
 * to it. When no handler is installed, or the handler itself throws, the error's text goes to the
 * standard error stream instead, so no exception ever leaves these calls.
 */
#include "ZeltGuard.h"

#include <cstdio>
#include <stdexcept>

namespace {

TZeltErrorHandler& handler() {
    static TZeltErrorHandler h;
    return h;
}

void toStandardError(const char* text) noexcept {
    std::fprintf(stderr, "%s\n", text);
}

} // namespace

void ZeltSetErrorHandler(TZeltErrorHandler h) {
    handler() = std::move(h);
}

void ZeltHandleError(QObject* sender, const std::exception& error) noexcept {
    try {
        // A copy: the handler may replace itself while it runs.
        const TZeltErrorHandler h = handler();
        if (h)
            h(sender, error);
        else
            toStandardError(error.what());
    } catch (const std::exception& e) {
        toStandardError(e.what());
    } catch (...) {
        toStandardError("Unknown error in the error handler");
    }
}

void ZeltHandleUnknownError(QObject* sender) noexcept {
    // Wraps the unknown error in a runtime_error so that it takes the same path as any other
    // error, including the handler's own fallbacks.
    const std::runtime_error unknown("Unknown error");
    ZeltHandleError(sender, unknown);
}
