#pragma once

#include "OdolinkApplication.h"
#include "ZeltFormats.h"
#include "ZeltUi.h"

#include <QTest>

#include <time.h>

#define ODOLINK_TEST_MAIN_BODY(TestClass)                                                                    \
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
