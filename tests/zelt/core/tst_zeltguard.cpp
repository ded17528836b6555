// Errors at Qt's edge: a timer callback's or a slot's error reaches the unexpected-error handler
// where it arises and never unwinds through Qt's frames to the application object.
#include "ZeltError.h"
#include "ZeltGuard.h"

#include "NetApplication.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

namespace {

using Net = NetApplication<QCoreApplication>;

// One call of the installed error handler: the context object it was given and the error's text.
struct Handled {
    QObject* Sender = nullptr;
    QString Text;
};

// The four ways Qt enters a guarded callable: a timer callback, a timer's timeout signal, and a
// direct or a queued slot.
enum class Route { SingleShot, TimerTimeout, DirectSlot, QueuedSlot };

} // namespace

class Emitter final : public QObject {
    Q_OBJECT
signals:
    void fired(int value);
};

class TestZeltGuard final : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void errorStopsAtTheEntryPoint_data();
    void errorStopsAtTheEntryPoint();
    void failingHandlerLetsNothingThrough();
    void withoutHandlerTheTextGoesToStandardError();
};

// Runs after each test: removes the handler and empties the list of errors that reached the
// application object, so one test's leftovers never show in the next.
void TestZeltGuard::cleanup() {
    ZeltSetErrorHandler({});
    Net::Escaped().clear();
}

void TestZeltGuard::errorStopsAtTheEntryPoint_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("ours");
    QTest::addColumn<QString>("text");
    const QString disk = QStringLiteral("ORA-01653: unable to extend table");
    QTest::newRow("single-shot timer callback") << int(Route::SingleShot) << true << disk;
    QTest::newRow("timer's timeout slot") << int(Route::TimerTimeout) << true << disk;
    QTest::newRow("slot called while the signal is emitted") << int(Route::DirectSlot) << true << disk;
    QTest::newRow("slot called from the event loop") << int(Route::QueuedSlot) << true << disk;
    // A thrown int takes the guard's path for errors that are not EZeltError; the handler then
    // sees the text "Unknown error".
    QTest::newRow("an error of another kind")
        << int(Route::QueuedSlot) << false << QStringLiteral("Unknown error");
}

void TestZeltGuard::errorStopsAtTheEntryPoint() {
    QFETCH(int, route);
    QFETCH(bool, ours);
    QFETCH(QString, text);

    QList<Handled> handled;
    ZeltSetErrorHandler([&](QObject* sender, const std::exception& e) {
        handled << Handled{sender, QString::fromUtf8(e.what())};
    });
    QObject context;
    int received = -1;
    auto body = [&](int value) {
        received = value;
        if (ours)
            throw EZeltError(text);
        // Reached only in the row whose error is not ours; the value 7 is recorded before either
        // throw.
        throw 42;
    };

    Emitter emitter;
    QTimer timer;
    bool escapedToEmitter = false;
    switch (Route(route)) {
    case Route::SingleShot:
        QTimer::singleShot(0, &context, ZeltGuard(&context, [&] { body(7); }));
        break;
    case Route::TimerTimeout:
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &context, ZeltGuard(&context, [&] { body(7); }));
        timer.start(0);
        break;
    case Route::DirectSlot:
        QObject::connect(&emitter, &Emitter::fired, &context, ZeltGuard(&context, body));
        try {
            // A direct connection runs the slot inside emit, so an error the guard let through
            // would surface in this try.
            emit emitter.fired(7);
        } catch (...) {
            escapedToEmitter = true;
        }
        break;
    case Route::QueuedSlot:
        QObject::connect(&emitter, &Emitter::fired, &context, ZeltGuard(&context, body),
                         Qt::QueuedConnection);
        emit emitter.fired(7);
        break;
    }
    // Waits until the handler has run once, then processes events again so that a second call or
    // an escaped error shows in the checks below.
    QTRY_COMPARE(handled.size(), 1);
    QCoreApplication::processEvents();

    QCOMPARE(received, 7);
    QCOMPARE(handled.size(), 1);
    // The handler is given the context object that was passed to ZeltGuard.
    QCOMPARE(handled[0].Sender, &context);
    QCOMPARE(handled[0].Text, text);
    QVERIFY(!escapedToEmitter);
    // An empty list shows that nothing unwound to NetApplication::notify.
    QCOMPARE(Net::Escaped(), QStringList());
}

void TestZeltGuard::failingHandlerLetsNothingThrough() {
    int calls = 0;
    ZeltSetErrorHandler([&](QObject*, const std::exception&) {
        ++calls;
        throw EZeltError(QStringLiteral("the handler failed too"));
    });
    QObject context;
    QTimer::singleShot(0, &context,
                       ZeltGuard(&context, [] { throw EZeltError(QStringLiteral("first error")); }));
    // One call only: the handler's own error is not fed back into it and does not reach the
    // application object.
    QTRY_COMPARE(calls, 1);
    QCoreApplication::processEvents();
    QCOMPARE(calls, 1);
    QCOMPARE(Net::Escaped(), QStringList());
}

void TestZeltGuard::withoutHandlerTheTextGoesToStandardError() {
    // Nothing installed: the error is not lost, and it does not reach Qt either.
    QObject context;
    bool ran = false;
    // With no handler the guard still catches the error; the test can show only that nothing
    // escaped, not what was printed.
    QTimer::singleShot(0, &context, ZeltGuard(&context, [&] {
                           ran = true;
                           throw EZeltError(QStringLiteral("no handler"));
                       }));
    QTRY_VERIFY(ran);
    QCOMPARE(Net::Escaped(), QStringList());
}

int main(int argc, char** argv) {
    // The application object is the recording NetApplication, so any error that unwinds through
    // Qt's delivery is collected in Escaped().
    Net app(argc, argv);
    TestZeltGuard t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_zeltguard.moc"
