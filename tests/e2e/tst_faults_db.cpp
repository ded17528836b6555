/*
 * Runs a full pass through PassRun over a two-vehicle fleet against the simulated service, which
 * is started once for all cases, after putting one fault into the fleet database or around it.
 * Each case then checks the logged messages, the readings stored in the fleet file, whether the
 * window closed itself and whether the log file was written. When the company cannot be used, the
 * pass stops before any service call and the window closes with its log. When a step fails
 * mid-pass, readings already committed stay, and the window stays open without a log until closed.
 */
#include "AppTestMain.h"
#include "PassRun.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>

#include <exception>
#include <optional>

namespace {

// A fixed clock makes the fleet's dates fixed: yesterday is always 2025-03-04 for every case.
const QDateTime kNow(QDate(2025, 3, 5), QTime(14, 7, 9));

// Vehicle 1 starts from 1000 km and vehicle 2 from 2000 km, each with one reading dated yesterday,
// so the pass has an interval to ask about for both.
TFleetDescription twoVehicles() {
    TFleetDescription d;
    d.Company = QStringLiteral("ACME");
    const QString yesterday = PassRun::DateText(kNow.addDays(-1));
    d.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"), {{yesterday, 1000}})
               << PassRun::Vehicle(2, QStringLiteral("B-02-ABC"), QStringLiteral("222"), {{yesterday, 2000}});
    return d;
}

// Another process's hold on the fleet file, as a second program would take it.
class ExclusiveLock {
public:
    // A fresh connection name per lock keeps it apart from the pass's own connections in Qt's
    // registry; Held stays false if the open or the BEGIN EXCLUSIVE fails.
    explicit ExclusiveLock(const QString& file) : FName(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            FHeld = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
    }
    // The inner scope drops the QSqlDatabase handle before removeDatabase, which Qt otherwise
    // reports as a connection still in use.
    ~ExclusiveLock() {
        {
            QSqlDatabase db = QSqlDatabase::database(FName);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(FName);
    }
    bool Held() const { return FHeld; }

private:
    QString FName;
    bool FHeld = false;
};

} // namespace

class TestFaultsDb final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void companyNotUsable_data();
    void companyNotUsable();
    void stepErrorKeepsCommittedReadings_data();
    void stepErrorKeepsCommittedReadings();
    void logOnFullDisk();

private:
    SimProcess FSim;
};

void TestFaultsDb::initTestCase() {
    QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error()));
}

void TestFaultsDb::companyNotUsable_data() {
    QTest::addColumn<QString>("company");
    QTest::addColumn<bool>("withTmpNartObj");
    QTest::newRow("company names a schema with no file") << "NOSUCH" << true;
    QTest::newRow("schema without TMP_NARTOBJ") << "ACME" << false;
}

void TestFaultsDb::companyNotUsable() {
    QFETCH(QString, company);
    QFETCH(bool, withTmpNartObj);
    PassRun run(kNow);
    TFleetDescription fleet = twoVehicles();
    fleet.Options.WithTmpNartObj = withTmpNartObj;
    run.Prepare(fleet, FSim.Url(), {QStringLiteral("NumeFirma=") + company});
    // The journal's size before the run; if it is equal afterwards, no service call was made.
    const int calls = int(FSim.Journal().size());
    QVERIFY(run.Run());
    QCOMPARE(run.Messages(), (QStringList{QStringLiteral("Conectat la Oracle "),
                                          QStringLiteral("Nu ma pot conecta la firma : ") + company,
                                          QStringLiteral("Eroare la conectare la Oracle ")}));
    // The connection failure stops the pass before it asks the service anything.
    QCOMPARE(FSim.Journal().size(), calls);
    // Only the two readings from the fleet description remain, one per vehicle.
    QCOMPARE(run.Readings().size(), 2);
    QVERIFY(!run.Window->isVisible());
    QVERIFY(QFile::exists(run.Window->LogFileName()));
}

void TestFaultsDb::stepErrorKeepsCommittedReadings_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("storedBefore"); // readings the run stored before the error
    QTest::newRow("NPARC0 missing: the vehicle query fails") << "no NPARC0" << 0;
    QTest::newRow("insert rejected by a trigger") << "trigger" << 1;
    QTest::newRow("fleet file locked by another process") << "locked" << 1;
    QTest::newRow("fleet folder and file read-only") << "read-only" << 0;
    QTest::newRow("session lost between two vehicles") << "session lost" << 1;
}

void TestFaultsDb::stepErrorKeepsCommittedReadings() {
    QFETCH(QString, fault);
    QFETCH(int, storedBefore);
    PassRun run(kNow);
    TFleetDescription fleet = twoVehicles();
    // Without the NPARC0 table the vehicles cannot carry readings, so theirs are dropped too.
    fleet.Options.WithNparc0 = fault != u"no NPARC0";
    if (!fleet.Options.WithNparc0)
        for (TFleetVehicle& v : fleet.Vehicles)
            v.Readings.clear();
    run.Prepare(fleet, FSim.Url());
    const QString file = run.FleetFolder + QStringLiteral("/ACME.sqlite");
    // The trigger rejects only vehicle 2's insert, so vehicle 1's reading is already committed
    // when the error comes (storedBefore 1).
    if (fault == u"trigger")
        run.Sql(QStringLiteral("CREATE TRIGGER no_more BEFORE INSERT ON NPARC0 WHEN NEW.CODNPARCAUT = 2 "
                               "BEGIN SELECT RAISE(ABORT, 'reading rejected'); END"));
    if (fault == u"session lost") {
        // The driver's connection goes away during the wait, behind the session's back.
        run.Clock.OnWakeRequested = [](const QDateTime&) {
            // database(name, false) hands back each existing connection without opening it, so
            // every one is only closed.
            for (const QString& name : QSqlDatabase::connectionNames())
                QSqlDatabase::database(name, false).close();
        };
    }
    // The lock is taken lazily, on the first wake request, which comes after vehicle 1's reading
    // is stored.
    std::unique_ptr<ExclusiveLock> lock;
    if (fault == u"locked") {
        // Taken during the wait after the first stored reading, held until the run is over.
        run.Clock.OnWakeRequested = [&](const QDateTime&) {
            // Later waits find the lock already held and do not take a second one.
            if (!lock)
                lock = std::make_unique<ExclusiveLock>(file);
        };
    }
    std::optional<Unprivileged::Scope> user;
    if (fault == u"read-only") {
        if (!Unprivileged::Available(run.Dir.path()))
            QSKIP("running as root, and no ordinary user to run the pass as can reach the test folder");
        QVERIFY(Unprivileged::HandOver(run.Dir.path()));
        // The file becomes read-only, and the folder gets owner read and execute only, so SQLite
        // cannot create a journal beside the file either.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(run.FleetFolder, QFile::ReadOwner | QFile::ExeOwner));
        user.emplace();
    }
    // Nothing that the event loop runs may find the error still unwinding (the pass's final line
    // processes events).
    int runWhileUnwinding = 0;
    // With a zero interval the probe fires on each pass of the event loop, counting any tick taken
    // while an exception is in flight.
    QTimer probe;
    probe.setInterval(0);
    connect(&probe, &QTimer::timeout, this, [&] { runWhileUnwinding += std::uncaught_exceptions() > 0; });
    probe.start();
    QVERIFY(run.Run());
    probe.stop();
    // The user scope ends before the checks below read the file.
    user.reset();
    if (lock)
        QVERIFY(lock->Held());
    QCOMPARE(runWhileUnwinding, 0);

    // The error left the pass after its final line; the window stays open until closed by hand.
    QVERIFY(run.Window->isVisible());
    const QStringList m = run.Messages();
    QCOMPARE(m.last(), QStringLiteral("Final Update Kilometri bord"));
    QVERIFY(m.contains(QStringLiteral("Start Update Kilometri bord")));
    // While the window is open, no log has been written yet.
    QVERIFY(!QFile::exists(run.Window->LogFileName()));
    // The lock is released so the reading checks below can query the file.
    lock.reset();

    if (fleet.Options.WithNparc0) {
        const QList<Reading> r = run.Readings();
        // Two readings from the description plus those stored before the error: 2 for no new
        // reading, 3 for the trigger or the lock.
        QCOMPARE(r.size(), 2 + storedBefore);
        // The failing vehicle has no new reading, the one before it keeps its committed one
        // (the read-only file refuses even the first).
        QCOMPARE(run.Readings(2).size(), 1);
        QCOMPARE(run.Readings(1).size(), 1 + storedBefore);
        // A stored reading adds 12 km to yesterday's 1000: 1000 + 12 = 1012 when one was stored,
        // 1000 when none was.
        QCOMPARE(run.Readings(1).last().Km.toLongLong(), 1000 + 12 * storedBefore);
    }
    // Closing the window by hand is what finally writes the log.
    run.Window->close();
    QVERIFY(QFile::exists(run.Window->LogFileName()));
    QCOMPARE(run.Messages().last(), QStringLiteral("Final Update Kilometri bord"));
}

// Not a database fault, but the pass around it is the same: the log is the only thing lost.
void TestFaultsDb::logOnFullDisk() {
    // Every write to /dev/full fails as if the disk were full.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    PassRun run(kNow);
    run.Prepare(twoVehicles(), FSim.Url());
    // A symlink at the log's name sends every log write to /dev/full.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), run.Window->LogFileName()));
    QVERIFY(run.Run());
    QVERIFY(!run.Window->isVisible());
    // The link is still in place afterwards; the log was not written over it.
    QCOMPARE(QFileInfo(run.Window->LogFileName()).symLinkTarget(), QStringLiteral("/dev/full"));
    // Both vehicles get their new reading: 1 + 1 = 2 each.
    QCOMPARE(run.Readings(1).size(), 2);
    QCOMPARE(run.Readings(2).size(), 2);
}

ODOLINK_TEST_MAIN(TestFaultsDb)
#include "tst_faults_db.moc"
