/*
 * Runs the built program as a separate, unattended process on a temporary host laid out as an
 * administrator would, against a simulated service, and checks what each run leaves behind. Host
 * creates the folders, copies the program into bin/ and writes each company's configuration and
 * fleet. Run starts the process with the display variables removed and HOME pointed at the host's
 * root. Readings and LogIn read the results back afterwards. Each test starts the simulator,
 * builds a Host, adds companies and their folders, starts a Run, waits for it, and then compares
 * logs, stored readings, the simulator's journal and the full file listing.
 */
#include "LogMessages.h"
#include "NodeExporter.h"
#include "PassRun.h"
#include "Unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <sys/stat.h>

namespace {

// One host as an administrator lays it out: the program alone in bin/, each company's configuration
// and embedded fleet in etc/<company>/, its log folder in log/<company>/, its working folder in
// state/<company>/.
struct Host {
    // Must stay the first member: Bin and Exe are initialised from Root in declaration order, and
    // the whole tree goes when the Host is destroyed.
    QTemporaryDir Root;
    QString Bin = Root.filePath(QStringLiteral("bin"));
    QString Exe = Bin + QStringLiteral("/odolink");
    // Every vehicle's last reading: yesterday, so the pass asks about it.
    QDateTime LastReading = QDateTime::currentDateTime().addDays(-1);

    Host() {
        QDir().mkpath(Bin);
        // If ODOLINK_BIN_DIR is unset or the copy fails, Exe does not exist, the process cannot
        // start, and Run::Wait returns -1.
        QFile::copy(qEnvironmentVariable("ODOLINK_BIN_DIR") + QStringLiteral("/odolink"), Exe);
    }

    // cleanPath leaves no "." or ".." segments, so the paths handed to the program are plain
    // absolute paths under the root.
    QString Path(const QString& relative) const { return QDir::cleanPath(Root.filePath(relative)); }

    // Writes <folder>/Odolink.ini for the company, with its fleet in <folder>/fleet named relatively,
    // so it is found from the configuration's folder.
    void AddCompany(const QString& folder, const QString& company, const QString& user, const QString& imei,
                    const QString& url, const QString& extraLine = {}) const {
        // Each company gets vehicle key 1 with plate "B-01-<company>" and one reading of 1000 km
        // at LastReading, which is why every Readings check starts with "1 1000".
        const QString dir = Path(folder);
        QDir().mkpath(dir);
        TFleetDescription d;
        d.Company = company;
        d.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-01-") + company, imei,
                                       {{PassRun::DateText(LastReading), 1000}});
        BuildFleetDatabase(dir + QStringLiteral("/fleet"), d);
        QFile ini(dir + QStringLiteral("/Odolink.ini"));
        // The ini has CR LF line ends and OraDbName=fleet, a relative name; an empty extraLine
        // adds nothing, otherwise it gets its own CR LF.
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Configurari]\r\nDriverID=SQLite\r\nOraDbName=fleet\r\nNumeFirma=%1\r\n"
                                     "TrackGPSUser=%2\r\nTrackGPSParola=p-%2\r\nTrackGPSUrl=%3\r\n")
                          .arg(company, user, url)
                          .toUtf8() +
                      (extraLine.isEmpty() ? QByteArray() : extraLine.toUtf8() + "\r\n"));
    }

    // Every file under the root but the program, relative and sorted; run logs show as TrackGPS_*.log.
    QStringList Files() const {
        QStringList out;
        // Hidden and System files are included so that dot files the program writes under HOME
        // (the root) also appear in the listing.
        QDirIterator it(Root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QString f = QDir(Root.path()).relativeFilePath(it.next());
            if (f == QStringLiteral("bin/odolink"))
                continue;
            const QString name = QFileInfo(f).fileName();
            // Run log names vary from run to run, so each becomes a pattern; two logs in one
            // folder would give two equal entries, which a listing comparison still catches.
            if (name.startsWith(QStringLiteral("TrackGPS_")) && name.endsWith(QStringLiteral(".log")))
                f = QFileInfo(f).path() + QStringLiteral("/TrackGPS_*.log");
            out << f;
        }
        // Sorting makes the result independent of the directory iteration order.
        out.sort();
        return out;
    }
};

// The program started unattended, as a scheduler starts it.
class Run {
public:
    // The display variables are removed so the program must run with no display, and HOME is set
    // to the root so that any per-user file it writes lands where Files() sees it.
    Run(const Host& host, const QString& workDir, const QStringList& arguments, bool asOrdinaryUser = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("HOME"), host.Root.path());
        FProcess.setProcessEnvironment(env);
        FProcess.setWorkingDirectory(host.Path(workDir));
        // The switch to the ordinary user has to be set up before start, since it applies to the
        // process being launched.
        if (asOrdinaryUser)
            Unprivileged::RunAs(FProcess);
        FProcess.start(host.Exe, arguments);
    }
    // Kills a program still running at scope exit, so a hung run cannot outlive its test or its
    // temporary root.
    ~Run() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // The exit code once the program has ended by itself, else -1.
    int Wait() {
        // A timeout after 60 s or a crash both give -1; Stderr is filled only after a normal exit.
        if (!FProcess.waitForFinished(60000) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        Stderr = FProcess.readAllStandardError();
        return FProcess.exitCode();
    }
    QByteArray Stderr;

private:
    QProcess FProcess;
};

// The odometer readings of the company's fleet, "date km" by key.
QStringList Readings(const QString& schemaFile) {
    // A unique connection name keeps repeated calls apart; the inner scope destroys the db handle
    // before removeDatabase, so the connection is no longer in use when it is removed.
    const QString name = QUuid::createUuid().toString();
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(schemaFile);
        // Opened read-only, so checking never changes the fleet file; if the open fails, the
        // result is an empty list.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // Ordered by reading key, so the reading built by AddCompany comes first and anything
            // the run stored follows it.
            QSqlQuery q(QStringLiteral("SELECT CODNPARCAUT, KMBORD FROM NPARC0 ORDER BY CODNPARC0"), db);
            while (q.next())
                out << q.value(0).toString() + u' ' + q.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

// The single run log in the folder, its messages without stamps.
QStringList LogIn(const QString& folder) {
    // Exactly one run log is expected; any other count returns a single marker line naming the
    // count and folder, which fails every later check and appears in the failure message.
    const QStringList logs = QDir(folder).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files);
    if (logs.size() != 1)
        return {QStringLiteral("<%1 run logs in %2>").arg(logs.size()).arg(folder)};
    return LogMessages(folder + u'/' + logs.first());
}

// The passwords are "p-" plus the user, matching the TrackGPSParola that AddCompany writes; device
// 111 reports 12.5 km and device 222 reports 78.9 km.
QByteArray SimData() {
    return R"({"accounts": {"acme-fleet": "p-acme-fleet", "beta-fleet": "p-beta-fleet"},
               "devices": {"111": {"distanceKm": 12.5}, "222": {"distanceKm": 78.9}}})";
}

} // namespace

class TestCompanies final : public QObject {
    Q_OBJECT
private slots:
    void twoCompaniesAtOnce();
    void refusedStartDoesNothing_data();
    void refusedStartDoesNothing();
    void noArgumentsAsBefore();
    void trustFileFromTheConfigurationsFolder();
};

void TestCompanies::twoCompaniesAtOnce() {
    SimProcess sim;
    QVERIFY2(sim.Start(SimData()), qPrintable(sim.Error()));
    Host host;
    // Both summaries in one metrics folder: ACME's named from its log folder, BETA's absolute.
    host.AddCompany(QStringLiteral("etc/acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"),
                    QStringLiteral("111"), sim.Url(), QStringLiteral("SummaryFile=../../metrics/acme.prom"));
    // BETA names its summary by an absolute path, while ACME's relative name is resolved from
    // log/acme up to the root's metrics folder.
    host.AddCompany(QStringLiteral("etc/beta"), QStringLiteral("BETA"), QStringLiteral("beta-fleet"),
                    QStringLiteral("222"), sim.Url(),
                    QStringLiteral("SummaryFile=") + host.Path(QStringLiteral("metrics/beta.prom")));
    // The folders are made beforehand, because a missing --log-dir folder is refused (see
    // refusedStartDoesNothing).
    for (const char* dir : {"log/acme", "state/acme", "state/beta", "metrics"})
        QVERIFY(QDir().mkpath(host.Path(QString::fromLatin1(dir))));

    // ACME as the template unit starts it; BETA with its configuration alone. Both with the units'
    // UMask, under which the monitoring's user must still read the summaries.
    const mode_t umaskBefore = ::umask(027);
    Run acme(host, QStringLiteral("state/acme"),
             {QStringLiteral("--config"), host.Path(QStringLiteral("etc/acme/Odolink.ini")),
              QStringLiteral("--log-dir"), host.Path(QStringLiteral("log/acme"))});
    // Given no --log-dir, BETA's log is expected beside its configuration in etc/beta; the
    // relative --config is resolved from the working folder state/beta.
    Run beta(host, QStringLiteral("state/beta"), {QStringLiteral("--config=../../etc/beta/Odolink.ini")});
    ::umask(umaskBefore);
    // Both processes are waited on only after both have started, so the two runs overlap.
    QCOMPARE(acme.Wait(), 0);
    QCOMPARE(beta.Wait(), 0);

    const QStringList acmeLog = LogIn(host.Path(QStringLiteral("log/acme")));
    QVERIFY2(acmeLog.contains(QStringLiteral("Conectat la firma : ACME/fleet")),
             qPrintable(acmeLog.join(u'\n')));
    QVERIFY2(acmeLog.contains(QStringLiteral("KM returnati : 12,500")), qPrintable(acmeLog.join(u'\n')));
    QCOMPARE(acmeLog.last(), QStringLiteral("Final Update Kilometri bord"));
    const QStringList betaLog = LogIn(host.Path(QStringLiteral("etc/beta")));
    QVERIFY2(betaLog.contains(QStringLiteral("Conectat la firma : BETA/fleet")),
             qPrintable(betaLog.join(u'\n')));
    QVERIFY2(betaLog.contains(QStringLiteral("KM returnati : 78,900")), qPrintable(betaLog.join(u'\n')));

    // Each stored its own reading only, asked with its own account.
    QCOMPARE(Readings(host.Path(QStringLiteral("etc/acme/fleet/ACME.sqlite"))),
             (QStringList{QStringLiteral("1 1000"), QStringLiteral("1 1012")}));
    QCOMPARE(Readings(host.Path(QStringLiteral("etc/beta/fleet/BETA.sqlite"))),
             (QStringList{QStringLiteral("1 1000"), QStringLiteral("1 1078")}));
    QStringList asked;
    // Both processes share one simulator, so the journal holds both companies' calls; sorting
    // removes the race, and exactly one call per company, each with its own account, is expected.
    for (const QJsonObject& call : sim.Journal()) {
        const QJsonObject p = call.value(QStringLiteral("parameters")).toObject();
        asked << p.value(QStringLiteral("username")).toString() + u' ' +
                     p.value(QStringLiteral("imei")).toString();
    }
    asked.sort();
    QCOMPARE(asked, (QStringList{QStringLiteral("acme-fleet 111"), QStringLiteral("beta-fleet 222")}));

    // Nothing landed in another company's folders or beside the program; the window's settings stay
    // in each working folder.
    QCOMPARE(
        host.Files(),
        (QStringList{QStringLiteral("etc/acme/Odolink.ini"), QStringLiteral("etc/acme/fleet/ACME.sqlite"),
                     QStringLiteral("etc/beta/Odolink.ini"), QStringLiteral("etc/beta/TrackGPS_*.log"),
                     QStringLiteral("etc/beta/fleet/BETA.sqlite"), QStringLiteral("log/acme/TrackGPS_*.log"),
                     QStringLiteral("metrics/acme.prom"), QStringLiteral("metrics/beta.prom"),
                     QStringLiteral("state/acme/DEzeriRAZ_0"), QStringLiteral("state/beta/DEzeriRAZ_0")}));
    for (const char* summary : {"metrics/acme.prom", "metrics/beta.prom"})
        QVERIFY2(QFileInfo(host.Path(QString::fromLatin1(summary))).permissions() & QFileDevice::ReadOther,
                 summary);

    // One node_exporter reads both companies' files from the one folder, and keeps both.
    if (NodeExporter::Binary().isEmpty())
        QSKIP("prometheus-node-exporter is not installed (apt-get install prometheus-node-exporter)");
    // Reached only when node_exporter is installed; every earlier check has already run by then.
    NodeExporter exporter;
    QVERIFY2(exporter.Start(host.Path(QStringLiteral("metrics"))), qPrintable(exporter.Error()));
    const QByteArray metrics = exporter.Scrape();
    // A scrape error of 0 means the textfile collector parsed both summary files.
    QVERIFY2(metrics.contains("node_textfile_scrape_error 0\n"), metrics.constData());
    for (const char* series :
         {"odolink_run_success{company=\"ACME\"} 1\n", "odolink_run_success{company=\"BETA\"} 1\n",
          "odolink_vehicles{company=\"ACME\",outcome=\"stored\"} 1\n",
          "odolink_vehicles{company=\"BETA\",outcome=\"stored\"} 1\n"})
        QVERIFY2(metrics.contains(series), series);
}

void TestCompanies::refusedStartDoesNothing_data() {
    // The "<root>" placeholder is replaced once the Host exists, because the temporary path is not
    // known when the rows are built.
    QTest::addColumn<QStringList>("arguments"); // "<root>" is the host's folder
    QTest::addColumn<QString>("locked");        // made inaccessible, for an ordinary user
    QTest::addColumn<QString>("message");
    const QString config = QStringLiteral("<root>/etc/acme/Odolink.ini");
    // etc/beta is never created in this test, so this configuration is missing.
    QTest::newRow("missing configuration")
        << QStringList{"--config", "<root>/etc/beta/Odolink.ini"} << QString()
        << "odolink: --config <root>/etc/beta/Odolink.ini: no such file";
    QTest::newRow("configuration is a folder")
        << QStringList{"--config", "<root>/etc/acme"} << QString()
        << "odolink: --config <root>/etc/acme: is a folder, not a file";
    QTest::newRow("unreadable configuration")
        << QStringList{"--config", config, "--log-dir", "<root>/log/acme"} << "etc/acme/Odolink.ini"
        << "odolink: --config " + config + ": cannot be read (Permission denied)";
    // Only log/acme is created, so log/beta is missing.
    QTest::newRow("missing log folder") << QStringList{"--config", config, "--log-dir", "<root>/log/beta"}
                                        << QString() << "odolink: --log-dir <root>/log/beta: no such folder";
    QTest::newRow("log folder that cannot be written")
        << QStringList{"--config", config, "--log-dir", "<root>/log/acme"} << "log/acme"
        << "odolink: --log-dir <root>/log/acme: the folder cannot be written";
}

void TestCompanies::refusedStartDoesNothing() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locked);
    QFETCH(QString, message);
    SimProcess sim;
    QVERIFY2(sim.Start(SimData()), qPrintable(sim.Error()));
    Host host;
    host.AddCompany(QStringLiteral("etc/acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"),
                    QStringLiteral("111"), sim.Url());
    for (const char* dir : {"log/acme", "state/acme"})
        QVERIFY(QDir().mkpath(host.Path(QString::fromLatin1(dir))));
    // The listing is taken before the run so that the run can be shown to add nothing.
    const QStringList before = host.Files();
    // Only rows that lock a path run as an ordinary user, because the owner rights set below would
    // not stop a privileged user.
    const bool ordinaryUser = !locked.isEmpty();
    if (ordinaryUser) {
        if (!Unprivileged::Available(host.Root.path()))
            QSKIP("running as root, and no ordinary user can reach the test folder");
        QVERIFY(Unprivileged::HandOver(host.Root.path()));
        const QString path = host.Path(locked);
        // A folder keeps read and execute for its owner but loses write ("cannot be written"); a
        // file loses all permissions ("cannot be read").
        QVERIFY(QFile::setPermissions(path, QFileInfo(path).isDir() ? QFile::ReadOwner | QFile::ExeOwner
                                                                    : QFileDevice::Permissions()));
    }
    for (QString& a : arguments)
        a.replace(QStringLiteral("<root>"), host.Root.path());

    Run run(host, QStringLiteral("state/acme"), arguments, ordinaryUser);
    const int exitCode = run.Wait();
    // Owner rights are restored right after the run, before any QCOMPARE can return early, so the
    // temporary root can still be removed.
    if (ordinaryUser)
        QFile::setPermissions(host.Path(locked), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A refused start exits with 2 and writes exactly one line to stderr.
    QCOMPARE(exitCode, 2);
    QCOMPARE(QString::fromLocal8Bit(run.Stderr),
             message.replace(QStringLiteral("<root>"), host.Root.path()) + u'\n');
    // No log, no settings file, no reading, no call.
    QCOMPARE(host.Files(), before);
    QCOMPARE(Readings(host.Path(QStringLiteral("etc/acme/fleet/ACME.sqlite"))),
             QStringList{QStringLiteral("1 1000")});
    // No call reached the simulator.
    QCOMPARE(sim.Journal().size(), 0);
}

void TestCompanies::noArgumentsAsBefore() {
    // Configuration and fleet beside the program, started from another folder with no arguments: the
    // log is beside the program, the settings file in the working folder, as always.
    SimProcess sim;
    QVERIFY2(sim.Start(SimData()), qPrintable(sim.Error()));
    Host host;
    // The configuration and fleet go in bin, beside the program itself.
    host.AddCompany(QStringLiteral("bin"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"),
                    QStringLiteral("111"), sim.Url());
    QVERIFY(QDir().mkpath(host.Path(QStringLiteral("state"))));
    // With no arguments, the configuration is expected to be found beside the program, even though
    // the working folder is state.
    Run run(host, QStringLiteral("state"), {});
    QCOMPARE(run.Wait(), 0);

    // The file as written: stamped lines, CR LF ends; only the stamps and the run's own "now" vary.
    const QStringList logs = QDir(host.Bin).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile file(host.Bin + u'/' + logs.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString bytes = QString::fromLatin1(file.readAll());
    // (?m) makes ^ match at every line start, so each time stamp becomes "[T] ".
    bytes.replace(QRegularExpression(QStringLiteral("(?m)^\\[\\d\\d:\\d\\d:\\d\\d\\] ")),
                  QStringLiteral("[T] "));
    // DataEnd is the run's own current time; the \r anchors the pattern to the end of that line.
    bytes.replace(QRegularExpression(QStringLiteral("DataEnd : \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\r")),
                  QStringLiteral("DataEnd : NOW\r"));
    QCOMPARE(bytes,
             QStringLiteral("[T] Conectat la Oracle \r\n"
                            "[T] Conectat la firma : ACME/fleet\r\n"
                            "[T] Start Update Kilometri bord\r\n"
                            "[T] 1  autovehicole de actualizat \r\n"
                            "[T] Interogare pentru autovehicol B-01-ACME DataStart : %1 DataEnd : NOW\r\n"
                            "[T] KM returnati : 12,500\r\n"
                            "[T] Final Update Kilometri bord\r\n")
                 .arg(host.LastReading.toString(QStringLiteral("dd.MM.yyyy HH:mm"))));

    QCOMPARE(Readings(host.Path(QStringLiteral("bin/fleet/ACME.sqlite"))),
             (QStringList{QStringLiteral("1 1000"), QStringLiteral("1 1012")}));
    QCOMPARE(sim.Operations(), QStringList{QStringLiteral("GetDistanceByIMEI")});
    // Takes the journal's first entry, the single call checked just above.
    const QJsonObject asked = sim.Journal().first().value(QStringLiteral("parameters")).toObject();
    QCOMPARE(asked.value(QStringLiteral("username")).toString(), QStringLiteral("acme-fleet"));
    QCOMPARE(asked.value(QStringLiteral("password")).toString(), QStringLiteral("p-acme-fleet"));
    QCOMPARE(asked.value(QStringLiteral("imei")).toString(), QStringLiteral("111"));
    // Only the prefix through the seconds is compared, so any text the client adds after the
    // seconds does not matter.
    QVERIFY2(asked.value(QStringLiteral("startDate"))
                 .toString()
                 .startsWith(host.LastReading.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))),
             qPrintable(asked.value(QStringLiteral("startDate")).toString()));
    // The settings file DEzeriRAZ_0 lands in the working folder, the log beside the program.
    QCOMPARE(host.Files(),
             (QStringList{QStringLiteral("bin/Odolink.ini"), QStringLiteral("bin/TrackGPS_*.log"),
                          QStringLiteral("bin/fleet/ACME.sqlite"), QStringLiteral("state/DEzeriRAZ_0")}));
}

void TestCompanies::trustFileFromTheConfigurationsFolder() {
    // The service's certificate, trusted through a file named relatively beside the configuration.
    Host host;
    const QString etc = host.Path(QStringLiteral("etc/acme"));
    QVERIFY(QDir().mkpath(etc));
    // openssl runs in etc/acme so the relative -keyout and -out names land there.
    QProcess openssl;
    openssl.setWorkingDirectory(etc);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), QStringLiteral("sim.key"), QStringLiteral("-out"),
                   QStringLiteral("trackgps-ca.pem")});
    // The test is skipped when openssl is missing or fails.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        QSKIP("openssl could not make a certificate");
    SimProcess sim;
    QVERIFY2(sim.Start(SimData(), {QStringLiteral("--tls-cert"), etc + QStringLiteral("/trackgps-ca.pem"),
                                   QStringLiteral("--tls-key"), etc + QStringLiteral("/sim.key")}),
             qPrintable(sim.Error()));
    QVERIFY2(sim.Url().startsWith(QStringLiteral("https://")), qPrintable(sim.Url()));
    host.AddCompany(QStringLiteral("etc/acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"),
                    QStringLiteral("111"), sim.Url());
    // Appended after AddCompany has written the file; the name is relative, to be resolved from
    // the configuration's folder.
    QFile ini(etc + QStringLiteral("/Odolink.ini"));
    QVERIFY(ini.open(QIODevice::Append));
    ini.write("TrackGPSCaFile=trackgps-ca.pem\r\n");
    ini.close();
    QVERIFY(QDir().mkpath(host.Path(QStringLiteral("log/acme"))));

    // The working folder is bin, so the relative trust file can only be found from the
    // configuration's folder.
    Run run(host, QStringLiteral("bin"),
            {QStringLiteral("--config"), etc + QStringLiteral("/Odolink.ini"), QStringLiteral("--log-dir"),
             host.Path(QStringLiteral("log/acme"))});
    QCOMPARE(run.Wait(), 0);
    const QStringList log = LogIn(host.Path(QStringLiteral("log/acme")));
    // A returned distance shows the HTTPS call succeeded using the trust file.
    QVERIFY2(log.contains(QStringLiteral("KM returnati : 12,500")), qPrintable(log.join(u'\n')));
}

// No GUI application in the test process; the program under test runs as its own process.
QTEST_GUILESS_MAIN(TestCompanies)
#include "tst_companies.moc"
