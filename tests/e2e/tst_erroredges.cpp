// The job's errors stop at the entry point Qt called (the timer's callback, the window's close) and
// reach the unexpected-error handler from there; none unwinds through Qt to the application object.
#include "PassRun.h"
#include "ZeltFormats.h"
#include "ZeltGuard.h"
#include "ZeltUi.h"

#include "NetApplication.h"

#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

// A fixed clock keeps the vehicle's one reading at 2025-03-04, a day before the pass.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9));

using Net = NetApplication<QApplication>;

// RejectedInsert makes the pass's insert fail inside the database; UnwritableLog puts a folder
// where the log file goes, so the window's close cannot create it.
enum class Fault { RejectedInsert, UnwritableLog };

} // namespace

class TestErrorEdges final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error())); }
    // The handler's lambda captures a row's locals by reference, so it is cleared after each row
    // before those locals are gone.
    void cleanup() { ZeltSetErrorHandler({}); }
    void jobErrorsReachTheHandlerAtTheirEdge_data();
    void jobErrorsReachTheHandlerAtTheirEdge();

private:
    SimProcess FSim;
};

void TestErrorEdges::jobErrorsReachTheHandlerAtTheirEdge_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::newRow("a database error in the pass, under the timer's callback")
        << int(Fault::RejectedInsert) << QStringLiteral("reading rejected");
    QTest::newRow("the log cannot be written, in the window's close")
        << int(Fault::UnwritableLog) << QStringLiteral("Cannot create file");
}

void TestErrorEdges::jobErrorsReachTheHandlerAtTheirEdge() {
    QFETCH(int, fault);
    QFETCH(QString, text);
    QStringList handled;
    QList<QObject*> senders;
    // Each error reaching the handler records who sent it and its text; the row expects exactly
    // one, sent by the window.
    ZeltSetErrorHandler([&](QObject* sender, const std::exception& e) {
        senders << sender;
        handled << QString::fromUtf8(e.what());
    });
    // Emptied so the final check sees only what escapes during this row.
    Net::Escaped().clear();

    PassRun run(kNow);
    TFleetDescription fleet;
    fleet.Company = QStringLiteral("ACME");
    fleet.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"),
                                       {{PassRun::DateText(kNow.addDays(-1)), 1000}});
    run.Prepare(fleet, FSim.Url());
    // The trigger aborts every insert into NPARC0 with 'reading rejected', the text this row
    // expects.
    if (Fault(fault) == Fault::RejectedInsert)
        run.Sql(QStringLiteral("CREATE TRIGGER no_more BEFORE INSERT ON NPARC0 BEGIN SELECT "
                               "RAISE(ABORT, 'reading rejected'); END"));
    else
        QVERIFY(QDir().mkpath(run.Window->LogFileName()));
    QVERIFY(run.Run());

    QCOMPARE(handled.size(), 1);
    QVERIFY2(handled[0].contains(text), qPrintable(handled[0]));
    QCOMPARE(senders[0], run.Window.get());
    // Nothing got past the handler to the application object.
    QCOMPARE(Net::Escaped(), QStringList());
    QVERIFY(!run.Window->JobRunning());
}

int main(int argc, char** argv) {
    Net app(argc, argv);
    // The window's close must not end the event loop that QTest still drives.
    app.setQuitOnLastWindowClosed(false);
    ZeltUiSession ui;
    FixProcessFormats();
    TestErrorEdges t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_erroredges.moc"
