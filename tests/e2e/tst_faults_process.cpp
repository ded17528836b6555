#include "FleetDB.h"
#include "LogMessages.h"
#include "PassRun.h"
#include "SimProcess.h"
#include "XvfbDisplay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <memory>
#include <vector>

namespace {

QString odolinkBinary() {
    return qEnvironmentVariable("ODOLINK_BIN_DIR") + QStringLiteral("/odolink");
}

// A service that can keep its answer back until the test lets it go.
class HeldServer final : public QTcpServer {
public:
    HeldServer() {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                    *buffer += s->readAll();
                    if (!buffer->contains("Envelope>"))
                        return;
                    buffer->clear();
                    ++Requests;
                    FPending.append(s);
                    if (!Hold)
                        Release();
                });
            }
        });
    }
    QString Url() const {
        return QStringLiteral("http://127.0.0.1:%1/TrackGPS.WCFService/TrackGPSWs.svc").arg(serverPort());
    }
    void Release() {
        const QByteArray body = "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>"
                                "<GetDistanceByIMEIResponse xmlns=\"http://tempuri.org/\">"
                                "<GetDistanceByIMEIResult>12.5</GetDistanceByIMEIResult>"
                                "</GetDistanceByIMEIResponse></s:Body></s:Envelope>";
        for (const QPointer<QTcpSocket>& s : std::exchange(FPending, {})) {
            if (!s || s->state() != QAbstractSocket::ConnectedState)
                continue;
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\nConnection: "
                     "close\r\n"
                     "Content-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
            s->disconnectFromHost();
        }
    }
    bool Hold = false;
    int Requests = 0;

private:
    QList<QPointer<QTcpSocket>> FPending;
};

// The program alone in a folder with a fleet of two tracked vehicles beside it, run without a
// display unless given one.
struct Installation {
    QTemporaryDir Dir;
    QString Fleet = Dir.filePath(QStringLiteral("fleet"));
    QProcess Process;
    std::vector<std::unique_ptr<QTemporaryDir>> RunDirs;

    explicit Installation(const QString& url, bool withNparc0 = true) {
        QFile::copy(odolinkBinary(), Dir.filePath(QStringLiteral("odolink")));
        TFleetDescription d;
        d.Company = QStringLiteral("ACME");
        d.Options.WithNparc0 = withNparc0;
        const QString yesterday = PassRun::DateText(QDateTime::currentDateTime().addDays(-1));
        QList<TFleetReading> first{{yesterday, 1000}}, second{{yesterday, 2000}};
        if (!withNparc0)
            first = second = {};
        d.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-01-ABC"), QStringLiteral("111"), first)
                   << PassRun::Vehicle(2, QStringLiteral("B-02-ABC"), QStringLiteral("222"), second);
        BuildFleetDatabase(Fleet, d);
        QFile ini(Dir.filePath(QStringLiteral("Odolink.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringList{QStringLiteral("[Configurari]"), QStringLiteral("DriverID=SQLite"),
                                  QStringLiteral("OraDbName=") + Fleet, QStringLiteral("NumeFirma=ACME"),
                                  QStringLiteral("TrackGPSUser=u"), QStringLiteral("TrackGPSParola=p"),
                                  QStringLiteral("TrackGPSUrl=") + url}
                          .join(QStringLiteral("\r\n"))
                          .toUtf8());
        UseDisplay({});
        Process.setWorkingDirectory(Dir.path());
    }
    ~Installation() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }

    // On that X display (dialogs wait for an answer), or none (the program draws offscreen and
    // answers its dialogs itself).
    void UseDisplay(const QString& display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        Process.setProcessEnvironment(env);
    }

    // Folders take the names the run log may get in the next minute, so it cannot be written.
    void BlockLogFile() const {
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = -1; s <= 60; ++s)
            QDir(Dir.path())
                .mkdir(now.addSecs(s).toString(QStringLiteral("'TrackGPS_'yyyyMMdd_HH_mm_ss'.log'")));
    }

    // Each start with a run folder of its own: one start's call does not hold the next one's first
    // call for the provider's spacing.
    void Start() {
        RunDirs.push_back(std::make_unique<QTemporaryDir>());
        QProcessEnvironment env = Process.processEnvironment();
        env.insert(QStringLiteral("ODOLINK_RUN_DIR"), RunDirs.back()->path());
        Process.setProcessEnvironment(env);
        Process.start(Dir.filePath(QStringLiteral("odolink")), {});
    }
    void Signal(int sig) const { ::kill(pid_t(Process.processId()), sig); }
    bool Running() const { return Process.state() == QProcess::Running; }
    bool Ended(int timeoutMs) {
        return QTest::qWaitFor([&] { return Process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    // The program has taken over SIGTERM: it is about to show its window (the kernel's view of the
    // process, so the program needs no hook for it).
    bool HandlesTerm(int timeoutMs) {
        // Before the exec the child is a copy of this test, whose own handlers count for nothing.
        if (!Process.waitForStarted(timeoutMs))
            return false;
        return QTest::qWaitFor(
            [&] {
                QFile status(QStringLiteral("/proc/%1/status").arg(Process.processId()));
                if (!status.open(QIODevice::ReadOnly))
                    return false;
                for (const QByteArray& line : status.readAll().split('\n'))
                    if (line.startsWith("SigCgt:"))
                        return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
                return false;
            },
            timeoutMs);
    }

    // The run log files (folders of that name are not).
    QStringList LogFiles() const {
        return QDir(Dir.path()).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files);
    }
    QStringList Messages() const {
        const QStringList logs = LogFiles();
        if (logs.isEmpty())
            return {};
        return LogMessages(Dir.filePath(logs.last()));
    }
};

// The fleet file as any SQLite tool sees it.
class Fleet {
public:
    explicit Fleet(const QString& file) : FName(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(file);
        db.open();
    }
    ~Fleet() { QSqlDatabase::removeDatabase(FName); }
    QVariant Value(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(FName));
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private:
    QString FName;
};

} // namespace

enum class State { BeforeTheJob, DuringACall, DuringTheWait, ErrorDialogOpen, ClosedWithDialogOpen };

class TestFaultsProcess final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void terminate_data();
    void terminate();
    void unexpectedErrorWithUnwritableCloseTargets_data();
    void unexpectedErrorWithUnwritableCloseTargets();
    void killAtRandomPoints();

private:
    // A display of the test's own, for the cases with dialogs that wait for an answer.
    std::unique_ptr<XvfbDisplay> FDisplay;
    QString FNoDisplay;
};

void TestFaultsProcess::initTestCase() {
    FDisplay = std::make_unique<XvfbDisplay>();
    if (!FDisplay->Start()) {
        FNoDisplay = FDisplay->Error();
        FDisplay.reset();
    }
}

void TestFaultsProcess::terminate_data() {
    QTest::addColumn<State>("state");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM before the job") << State::BeforeTheJob << SIGTERM;
    QTest::newRow("SIGTERM during a service call") << State::DuringACall << SIGTERM;
    QTest::newRow("SIGINT during a service call") << State::DuringACall << SIGINT;
    QTest::newRow("SIGTERM during the 32-second wait") << State::DuringTheWait << SIGTERM;
    QTest::newRow("SIGTERM with the error dialog open (display)") << State::ErrorDialogOpen << SIGTERM;
    QTest::newRow("SIGTERM while the window closes, its log error open (display)")
        << State::ClosedWithDialogOpen << SIGTERM;
}

// Whatever the run is doing, the signal ends it: in order (exit code 0, log written where it can
// be), abandoning a call that waits for its answer and closing an open dialog unanswered.
void TestFaultsProcess::terminate() {
    QFETCH(State, state);
    QFETCH(int, signalNumber);
    const bool withDisplay = state == State::ErrorDialogOpen || state == State::ClosedWithDialogOpen;
    if (withDisplay && !FDisplay)
        QSKIP(qPrintable(QStringLiteral("no display: ") + FNoDisplay));
    HeldServer server;
    server.Hold = state == State::DuringACall;
    // The vehicle query fails: an unexpected error, whose dialog waits on a display.
    Installation inst(server.Url(), !withDisplay);
    if (withDisplay)
        inst.UseDisplay(FDisplay->Name());
    if (state == State::ClosedWithDialogOpen)
        inst.BlockLogFile();
    inst.Start();
    const QString fleetFile = inst.Fleet + QStringLiteral("/ACME.sqlite");
    switch (state) {
    case State::BeforeTheJob:
        // The job starts a second after the window appears.
        QVERIFY(inst.HandlesTerm(10000));
        break;
    case State::DuringACall:
        QVERIFY(QTest::qWaitFor([&] { return server.Requests == 1; }, 15000));
        QTest::qWait(300);
        break;
    case State::DuringTheWait:
        QVERIFY(QTest::qWaitFor(
            [&] {
                return Fleet(fleetFile)
                           .Value(QStringLiteral("SELECT COUNT(*) FROM NPARC0 WHERE CODNPARCAUT = 1"))
                           .toInt() == 2;
            },
            15000));
        QTest::qWait(300);
        break;
    case State::ErrorDialogOpen:
        QVERIFY(QTest::qWaitFor([&] { return FDisplay->IsShown(QStringLiteral("Eroare")); }, 15000));
        break;
    case State::ClosedWithDialogOpen:
        // The user answers the error, then closes the window, whose log cannot be written: a second
        // error, shown while the window closes.
        QVERIFY(QTest::qWaitFor([&] { return FDisplay->IsShown(QStringLiteral("Eroare")); }, 15000));
        QVERIFY(FDisplay->Close(QStringLiteral("Eroare")));
        QVERIFY(QTest::qWaitFor([&] { return !FDisplay->IsShown(QStringLiteral("Eroare")); }, 10000));
        QVERIFY(FDisplay->Close(QStringLiteral("GPS Tracking")));
        QVERIFY(QTest::qWaitFor([&] { return FDisplay->IsShown(QStringLiteral("Eroare")); }, 10000));
        break;
    }
    QVERIFY2(inst.Running(), "the program ended before the signal");
    inst.Signal(signalNumber);
    QVERIFY2(inst.Ended(10000), "the program did not end");
    QCOMPARE(inst.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(inst.Process.exitCode(), 0);

    const QStringList m = inst.Messages();
    qInfo("log: %s", qPrintable(m.join(QStringLiteral(" | "))));
    Fleet fleet(fleetFile);
    auto readings = [&](int vehicle) {
        return fleet.Value(QStringLiteral("SELECT COUNT(*) FROM NPARC0 WHERE CODNPARCAUT = %1").arg(vehicle))
            .toInt();
    };
    switch (state) {
    case State::BeforeTheJob:
        QCOMPARE(inst.LogFiles().size(), 1);
        QCOMPARE(QFileInfo(inst.Dir.filePath(inst.LogFiles().first())).size(), 0);
        QCOMPARE(server.Requests, 0);
        QCOMPARE(readings(1), 1);
        break;
    case State::DuringACall:
        // The call is abandoned: nothing stored, and the next run asks the same interval again.
        QCOMPARE(server.Requests, 1);
        QVERIFY2(m.contains(QStringLiteral("Start Update Kilometri bord")), qPrintable(m.join(u'\n')));
        QVERIFY(!m.filter(QStringLiteral("KM returnati")).size());
        QCOMPARE(readings(1), 1);
        QCOMPARE(readings(2), 1);
        server.Release(); // a late answer finds nobody
        break;
    case State::DuringTheWait:
        // The vehicle in hand was stored before the wait; the second one is never asked.
        QCOMPARE(server.Requests, 1);
        QVERIFY2(m.contains(QStringLiteral("KM returnati : 12,500")), qPrintable(m.join(u'\n')));
        QCOMPARE(fleet.Value(QStringLiteral("SELECT MAX(KMBORD) FROM NPARC0 WHERE CODNPARCAUT = 1")).toInt(),
                 1012);
        QCOMPARE(readings(2), 1);
        break;
    case State::ErrorDialogOpen:
        QCOMPARE(m.mid(m.size() - 2), (QStringList{QStringLiteral("Start Update Kilometri bord"),
                                                   QStringLiteral("Final Update Kilometri bord")}));
        break;
    case State::ClosedWithDialogOpen:
        QVERIFY(inst.LogFiles().isEmpty());
        break;
    }
    QCOMPARE(server.Requests, state == State::BeforeTheJob || withDisplay ? 0 : 1);
}

void TestFaultsProcess::unexpectedErrorWithUnwritableCloseTargets_data() {
    QTest::addColumn<bool>("withDisplay");
    QTest::addColumn<bool>("blockLog");
    QTest::addColumn<bool>("blockSettings"); // the window's settings file, in the working folder
    QTest::newRow("log: without a display") << false << true << false;
    QTest::newRow("log: with a display") << true << true << false;
    QTest::newRow("settings file: without a display") << false << false << true;
    QTest::newRow("log and settings file: without a display") << false << true << true;
}

// The vehicle query fails (an unexpected error), then what the close writes cannot be written: the
// run still ends, once the user has answered every error when there is one. A settings file that
// cannot be written costs only itself.
void TestFaultsProcess::unexpectedErrorWithUnwritableCloseTargets() {
    QFETCH(bool, withDisplay);
    QFETCH(bool, blockLog);
    QFETCH(bool, blockSettings);
    if (withDisplay && !FDisplay)
        QSKIP(qPrintable(QStringLiteral("no display: ") + FNoDisplay));
    Installation inst(QStringLiteral("http://127.0.0.1:9/TrackGPS.WCFService/TrackGPSWs.svc"), false);
    if (withDisplay)
        inst.UseDisplay(FDisplay->Name());
    if (blockLog)
        inst.BlockLogFile();
    if (blockSettings)
        QVERIFY(QDir(inst.Dir.path()).mkdir(QStringLiteral("DEzeriRAZ_0")));
    inst.Start();
    if (withDisplay) {
        const QString error = QStringLiteral("Eroare");
        const QString window = QStringLiteral("GPS Tracking");
        QVERIFY(QTest::qWaitFor([&] { return FDisplay->IsShown(error); }, 15000));
        QVERIFY(FDisplay->Close(error));
        // The window stays open with its log until the user closes it.
        QVERIFY(QTest::qWaitFor([&] { return FDisplay->ShownTitles() == QStringList{window}; }, 10000));
        QTest::qWait(500);
        QVERIFY(inst.Running());
        QVERIFY(FDisplay->Close(window));
        // The close's own error, on top of the window that is closing, waits for its answer.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return FDisplay->ShownTitles() == QStringList{window, error};
            },
            10000));
        QTest::qWait(500);
        QVERIFY(inst.Running());
        QVERIFY(FDisplay->Close(error));
    }
    QVERIFY2(inst.Ended(10000), "the program did not end");
    QCOMPARE(inst.Process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(inst.Process.exitCode(), 0);
    QCOMPARE(inst.LogFiles().size(), blockLog ? 0 : 1);
    if (!blockLog)
        QCOMPARE(inst.Messages().mid(inst.Messages().size() - 2),
                 (QStringList{QStringLiteral("Final Update Kilometri bord"),
                              QStringLiteral("Eroare : no such table: ACME.NPARC0")}));
    if (!withDisplay) {
        // Unattended, the errors were answered automatically and told on the error stream.
        const QByteArray err = inst.Process.readAllStandardError();
        QVERIFY2(err.contains("no such table: ACME.NPARC0"), err.constData());
        QCOMPARE(err.contains("Cannot create file \"" + QFile::encodeName(inst.Dir.path()) + "/TrackGPS_"),
                 blockLog);
    }
}

void TestFaultsProcess::killAtRandomPoints() {
    if (!qEnvironmentVariableIsSet("ODOLINK_SLOW_TESTS"))
        QSKIP("long: make faults runs it, as tst_faults_kill (or set ODOLINK_SLOW_TESTS=1)");
    SimProcess sim;
    QVERIFY2(sim.Start(DefaultSimData(), {QStringLiteral("--delay-ms"), QStringLiteral("150")}),
             qPrintable(sim.Error()));
    Installation inst(sim.Url());
    const QString file = inst.Fleet + QStringLiteral("/ACME.sqlite");
    QRandomGenerator random(20251211);
    for (int run = 0; run < 24; ++run) {
        QString lastDate;
        {
            Fleet fleet(file);
            lastDate = fleet.Value(QStringLiteral("SELECT MAX(DATABORD) FROM NPARC0 WHERE CODNPARCAUT = 1"))
                           .toString();
        }
        const qsizetype calls = sim.Journal().size();
        inst.Start();
        QVERIFY(inst.Process.waitForStarted());
        // From start-up through the call and the insert into the wait that follows.
        QTest::qWait(int(random.bounded(600, 2400)));
        inst.Process.kill();
        QVERIFY(inst.Process.waitForFinished());

        Fleet fleet(file);
        QCOMPARE(fleet.Value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        QCOMPARE(
            fleet
                .Value(QStringLiteral("SELECT COUNT(*) FROM NPARC0 WHERE DATABORD IS NULL OR KMBORD IS NULL "
                                      "OR AN IS NULL OR LUNA IS NULL OR CODNPARCAUT IS NULL"))
                .toInt(),
            0);
        QCOMPARE(
            fleet.Value(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT CODNPARC0) FROM NPARC0")).toInt(),
            0);
        // A question asked in this run started from the reading stored before it.
        const QList<QJsonObject> journal = sim.Journal().mid(calls);
        for (const QJsonObject& call : journal) {
            const QString start = call.value(QStringLiteral("parameters"))
                                      .toObject()
                                      .value(QStringLiteral("startDate"))
                                      .toString();
            if (call.value(QStringLiteral("parameters"))
                    .toObject()
                    .value(QStringLiteral("imei"))
                    .toString() == QStringLiteral("111"))
                QVERIFY2(start.left(16) == QString(lastDate).replace(u' ', u'T').left(16),
                         qPrintable(start + QStringLiteral(" after ") + lastDate));
        }
    }
}

QTEST_GUILESS_MAIN(TestFaultsProcess)
#include "tst_faults_process.moc"
