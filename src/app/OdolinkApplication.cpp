/*
 * Wraps event delivery so that a std::exception escaping a handler goes to ZeltHandleError instead
 * of unwinding through Qt.
 */
#include "OdolinkApplication.h"

OdolinkApplication::OdolinkApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void OdolinkApplication::SetErrorHandler(ErrorHandler handler) {
    ZeltSetErrorHandler(std::move(handler));
}

bool OdolinkApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ZeltHandleError(receiver, e);
    }
    // Reached only after a caught error: the event counts as unhandled and the event loop goes on.
    return false;
}
