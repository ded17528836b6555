#pragma once

#include "OdolinkApplication.h"
#include "ZeltFormats.h"
#include "ZeltUi.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <time.h>

// The window keeps its settings file in the working folder: a temporary one, wherever the test is
// started from.
#define ODOLINK_TEST_MAIN_BODY(TestClass)                                                                    \
    QTemporaryDir workingFolder;                                                                             \
    if (!workingFolder.isValid() || !QDir::setCurrent(workingFolder.path()))                                 \
        return 3;                                                                                            \
    OdolinkApplication app(argc, argv);                                                                      \
    app.setQuitOnLastWindowClosed(false);                                                                    \
    ZeltUiSession ui;                                                                                        \
    FixProcessFormats();                                                                                     \
    TestClass tc;                                                                                            \
    QTEST_SET_MAIN_SOURCE_PATH                                                                               \
    return QTest::qExec(&tc, argc, argv);

// Like QTEST_MAIN, but on the program's own application object, so an error that escapes an event
// handler reaches the program's handler instead of ending the test process.
#define ODOLINK_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv) {                                                                        \
        ODOLINK_TEST_MAIN_BODY(TestClass)                                                                    \
    }

// The same, with the process's time zone fixed before anything reads the time: the suite passes
// however it is started, not only under ctest's environment.
#define ODOLINK_TEST_MAIN_ZONED(TestClass, zone)                                                             \
    int main(int argc, char** argv) {                                                                        \
        qputenv("TZ", zone);                                                                                 \
        tzset();                                                                                             \
        ODOLINK_TEST_MAIN_BODY(TestClass)                                                                    \
    }
