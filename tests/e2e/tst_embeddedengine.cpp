// Whole runs on the embedded engine where it must behave as Oracle does: empty texts, sequences, and
// dates the local clock skips. Runs in Europe/Bucharest (set by its own main).
#include "AppTestMain.h"
#include "PassRun.h"
#include "ZeltDBOwner.h"
#include "ZeltError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

namespace {

const QDateTime kNow(QDate(2025, 4, 5), QTime(14, 7, 9));
const QString kYesterday = QStringLiteral("2025-04-04 14:07:00");

// The log from the pass's first line on.
QStringList passLines(const PassRun& run) {
    const QStringList m = run.Messages();
    return m.mid(m.indexOf(QStringLiteral("Start Update Kilometri bord")));
}

// Errors that leave the job reach the program's handler; these are kept here instead of shown.
class CaughtErrors {
public:
    CaughtErrors() {
        OdolinkApplication::SetErrorHandler([this](QObject*, const std::exception& e) {
            const auto* ours = dynamic_cast<const EZeltError*>(&e);
            Texts << (ours ? ours->Message() : QString::fromUtf8(e.what()));
        });
    }
    ~CaughtErrors() { OdolinkApplication::SetErrorHandler({}); }
    CaughtErrors(const CaughtErrors&) = delete;
    CaughtErrors& operator=(const CaughtErrors&) = delete;

    QStringList Texts;
};

// The reading sequence's last number, read beside the program.
qint64 lastNumber(const PassRun& run) {
    const QString name = QUuid::createUuid().toString();
    qint64 value = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(run.FleetFolder + QStringLiteral("/ACME.sqlite"));
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT LAST_NUMBER FROM SEQ_NPARC0_CODNPARC0")) && q.next())
            value = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace

class TestEmbeddedEngine final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyDeviceIsNotTracked_data();
    void emptyDeviceIsNotTracked();
    void lastReadingInTheSkippedHour_data();
    void lastReadingInTheSkippedHour();
    void rejectedReadingKeepsItsKeyTaken();

private:
    SimProcess FSim;
};

void TestEmbeddedEngine::initTestCase() {
    QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error()));
}

void TestEmbeddedEngine::emptyDeviceIsNotTracked_data() {
    QTest::addColumn<QString>("imei");    // what the fleet builder is given for the second vehicle
    QTest::addColumn<QString>("outside"); // then run on the fleet file by another program
    QTest::newRow("the fleet builder given an empty IMEI") << ""
                                                           << "";
    QTest::newRow("another program stored ''") << "222"
                                               << "UPDATE NPARCAUT SET CODEXTERN = '' WHERE CODNPARCAUT = 2";
}

void TestEmbeddedEngine::emptyDeviceIsNotTracked() {
    QFETCH(QString, imei);
    QFETCH(QString, outside);
    PassRun run(kNow);
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"),
                                                 {{kYesterday, 1000}}),
                                PassRun::Vehicle(2, QStringLiteral("B-02-ABC"), imei, {{kYesterday, 2000}})}),
                FSim.Url());
    if (!outside.isEmpty())
        run.Sql(outside);
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    QCOMPARE(
        passLines(run),
        (QStringList{
            QStringLiteral("Start Update Kilometri bord"), QStringLiteral("1  autovehicole de actualizat "),
            QStringLiteral("Interogare pentru autovehicol B-01-ABC DataStart : 04.04.2025 14:07 "
                           "DataEnd : 05.04.2025 14:07"),
            QStringLiteral("KM returnati : 12,500"), QStringLiteral("Final Update Kilometri bord")}));
    QCOMPARE(FSim.Journal().size() - calls, 1);
    QCOMPARE(run.Readings(1).size(), 2);
    QCOMPARE(run.Readings(2).size(), 1);
    QVERIFY(!run.Window->isVisible());
}

void TestEmbeddedEngine::lastReadingInTheSkippedHour_data() {
    QTest::addColumn<QString>("lastReading");
    QTest::addColumn<QString>("dataStart"); // as the question's line shows it
    QTest::addColumn<QString>("error");     // what the error handler receives; empty: none
    // On 30 March 2025 the clocks of Bucharest jump from 03:00 to 04:00.
    const QString invalid = QStringLiteral(
        "The given \"%1\" local time is invalid (situated within the missing period prior to DST).");
    QTest::newRow("03:00, the first minute skipped")
        << "2025-03-30 03:00:00"
        << "30.03.2025 03:00" << invalid.arg("30.03.2025 03:00:00");
    QTest::newRow("03:30") << "2025-03-30 03:30:00"
                           << "30.03.2025 03:30" << invalid.arg("30.03.2025 03:30:00");
    QTest::newRow("03:59:59, the last second skipped")
        << "2025-03-30 03:59:59"
        << "30.03.2025 03:59" << invalid.arg("30.03.2025 03:59:59");
    QTest::newRow("04:00, the clock runs again") << "2025-03-30 04:00:00"
                                                 << "30.03.2025 04:00"
                                                 << "";
}

// The stored date is handed over as the Oracle driver hands over a DATE: the pass asks its question,
// and the client's conversion to the service's time text meets the gap. That error leaves the pass
// like a database error: the final line, the error shown, the window left open, nothing stored.
void TestEmbeddedEngine::lastReadingInTheSkippedHour() {
    QFETCH(QString, lastReading);
    QFETCH(QString, dataStart);
    QFETCH(QString, error);
    CaughtErrors caught;
    PassRun run(kNow);
    run.Prepare(PassRun::Fleet({PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"),
                                                 {{lastReading, 1000}})}),
                FSim.Url());
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    const QString question = QStringLiteral("Interogare pentru autovehicol B-01-ABC DataStart : ") +
                             dataStart + QStringLiteral(" DataEnd : 05.04.2025 14:07");
    if (error.isEmpty()) {
        QCOMPARE(passLines(run), (QStringList{QStringLiteral("Start Update Kilometri bord"),
                                              QStringLiteral("1  autovehicole de actualizat "), question,
                                              QStringLiteral("KM returnati : 12,500"),
                                              QStringLiteral("Final Update Kilometri bord")}));
        QCOMPARE(caught.Texts, QStringList());
        QCOMPARE(FSim.Journal().size() - calls, 1);
        QCOMPARE(run.Readings(1).size(), 2);
        QVERIFY(!run.Window->isVisible());
        return;
    }
    QCOMPARE(passLines(run), (QStringList{QStringLiteral("Start Update Kilometri bord"),
                                          QStringLiteral("1  autovehicole de actualizat "), question,
                                          QStringLiteral("Final Update Kilometri bord")}));
    QCOMPARE(caught.Texts, QStringList{error});
    QCOMPARE(FSim.Journal().size(), calls);
    QCOMPARE(run.Readings(1).size(), 1);
    QVERIFY(run.Window->isVisible());
    run.Window->close();
    QCOMPARE(run.Messages().last(), QStringLiteral("Final Update Kilometri bord"));
}

// A reading refused by the database after it took its key: the key stays taken when the program
// ends without committing it, as Oracle's sequence keeps it.
void TestEmbeddedEngine::rejectedReadingKeepsItsKeyTaken() {
    PassRun run(kNow);
    run.Prepare(
        PassRun::Fleet(
            {PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"), {{kYesterday, 1000}}),
             PassRun::Vehicle(2, QStringLiteral("B-02-ABC"), QStringLiteral("222"), {{kYesterday, 2000}})}),
        FSim.Url());
    // A constraint, not a trigger: SQLite computes a key twice for a BEFORE trigger's sake.
    run.Sql(QStringLiteral("CREATE UNIQUE INDEX one_reading ON NPARC0 (CODNPARCAUT) WHERE CODNPARCAUT = 2"));
    QVERIFY(run.Run());
    QVERIFY(run.Window->isVisible());
    const QStringList m = run.Messages();
    const int attempts = int(std::count_if(m.begin(), m.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("KM returnati : "));
    }));
    QCOMPARE(attempts, 2);
    // The program ends: the window goes, and with it the session.
    run.Window->close();
    SetDBOwnerMainWindow({});
    run.Window.reset();
    const QList<Reading> readings = run.Readings();
    QCOMPARE(readings.size(), 3);
    QCOMPARE(readings.last().Key, 3);
    QCOMPARE(lastNumber(run), 4);
}

ODOLINK_TEST_MAIN_ZONED(TestEmbeddedEngine, "Europe/Bucharest")
#include "tst_embeddedengine.moc"
