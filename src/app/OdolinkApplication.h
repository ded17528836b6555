#pragma once

#include "ZeltGuard.h"

#include <QApplication>

#include <exception>

// The application object. Entry points catch their own errors (ZeltGuard.h); an error that still
// escapes an event handler is caught here, the last net before it could unwind through Qt, and
// handed to the same unexpected-error handler; the program goes on running.
class OdolinkApplication : public QApplication {
    Q_OBJECT
public:
    using ErrorHandler = TZeltErrorHandler;

    OdolinkApplication(int& argc, char** argv);

    // The process-wide unexpected-error handler (ZeltSetErrorHandler). Without one, the error's text
    // goes to the standard error stream.
    static void SetErrorHandler(ErrorHandler handler);

    bool notify(QObject* receiver, QEvent* event) override;
};
