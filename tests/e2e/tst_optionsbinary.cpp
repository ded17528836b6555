// The real program, started as a scheduler or an operator starts it: its command line, what it
// prints, its exit code, the setup check, and the monitoring summary read by node_exporter.
#include "NodeExporter.h"
#include "PassRun.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

// The program alone in bin/ with its configuration and fleet; started from work/ without a display.
struct Install {
    // Root must stay declared ahead of Bin and Work: members are built in declaration order, and
    // both paths are taken from it.
    QTemporaryDir Root;
    // Handed to the program as XDG_RUNTIME_DIR in Run, and removed with the object like Root.
    QTemporaryDir Runtime;
    QString Bin = Root.filePath(QStringLiteral("bin"));
    QString Work = Root.filePath(QStringLiteral("work"));
    // Out, Err and ExitCode hold the last finished Run; a run that times out leaves the previous
    // values in place.
    QByteArray Out;
    QByteArray Err;
    int ExitCode = -1;

    // Only the program is copied into bin/, from the folder named by ODOLINK_BIN_DIR;
    // configuration and fleet come from Prepare, so a test that never calls it starts the program
    // with neither.
    Install() {
        QDir().mkpath(Bin);
        QDir().mkpath(Work);
        QFile::copy(qEnvironmentVariable("ODOLINK_BIN_DIR") + QStringLiteral("/odolink"),
                    Bin + QStringLiteral("/odolink"));
    }

    // Two vehicles: one skipped by the 30-day rule, one asked (its device `imei`).
    void Prepare(const QString& url, const QString& imei, const QStringList& extraIni = {}) const {
        // The vehicle list goes into the database built in bin/fleet, the folder that the
        // configuration's OraDbName=fleet names relative to bin/.
        TFleetDescription d;
        d.Company = QStringLiteral("ACME");
        // Dates follow the real clock, because the started program reads the real clock too: 45
        // days back falls outside the 30-day rule, 1 day back inside it.
        const QDateTime now = QDateTime::currentDateTime();
        // The skipped one first, so that no 32-second wait follows the stored reading.
        d.Vehicles << PassRun::Vehicle(1, QStringLiteral("B-OLD"), QStringLiteral("222"),
                                       {{PassRun::DateText(now.addDays(-45)), 2000}})
                   << PassRun::Vehicle(2, QStringLiteral("B-NEW"), imei,
                                       {{PassRun::DateText(now.addDays(-1)), 1000}});
        BuildFleetDatabase(Bin + QStringLiteral("/fleet"), d);
        // The extra keys go ahead of the defaults; the setup rows expect a key given there, such
        // as TrackGPSParola=wrong, to win over the default of the same name below it.
        QStringList lines{QStringLiteral("[Configurari]")};
        lines << extraIni
              << QStringList{QStringLiteral("DriverID=SQLite"),  QStringLiteral("OraDbName=fleet"),
                             QStringLiteral("NumeFirma=ACME"),   QStringLiteral("TrackGPSUser=u"),
                             QStringLiteral("TrackGPSParola=p"), QStringLiteral("TrackGPSUrl=") + url};
        // Written with CRLF line ends, the last line ended too; if the file cannot be opened
        // nothing is written and the program finds no configuration.
        QFile ini(Bin + QStringLiteral("/Odolink.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }

    // Returns false only when the program is still running after two minutes; otherwise fills Out,
    // Err and ExitCode from this run.
    bool Run(const QStringList& arguments = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no display variable the program has no windowing system to reach, as under a
        // scheduler.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(v));
        // A login session's runtime folder, so that Qt's note about a missing one does not mix in.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Runtime.path());
        p.setProcessEnvironment(env);
        // Files the program writes relative to its working folder land in work/, where WorkFiles
        // looks for them.
        p.setWorkingDirectory(Work);
        p.start(Bin + QStringLiteral("/odolink"), arguments);
        // Two minutes leave room for the 32-second waits between service calls.
        if (!p.waitForFinished(120000))
            return false;
        Out = p.readAllStandardOutput();
        Err = p.readAllStandardError();
        // A crash gives -1, which no test expects, so it never passes for a normal exit.
        ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return true;
    }

    // Only run logs matching TrackGPS_*.log in bin/; the configuration and fleet beside them are
    // not listed.
    QStringList Logs() const { return QDir(Bin).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files); }
    // What the run left in the working folder (the window's settings file, when a window closed).
    QStringList WorkFiles() const { return QDir(Work).entryList(QDir::Files | QDir::Hidden); }
};

// Counts the rows of NPARC0 in ACME.sqlite with the sqlite3 command-line tool; if the tool cannot
// start or prints nothing, the result is 0. Prepare stores one reading per vehicle, so 2 means the
// run stored nothing and 3 means one new reading.
int readingsIn(const QString& fleetFolder) {
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {fleetFolder + QStringLiteral("/ACME.sqlite"),
                                             QStringLiteral("SELECT COUNT(*) FROM NPARC0")});
    sqlite.waitForFinished(10000);
    return sqlite.readAllStandardOutput().trimmed().toInt();
}

} // namespace

class TestOptionsBinary final : public QObject {
    Q_OBJECT
private slots:
    // One simulator serves every test; its journal keeps growing, so tests compare its size before
    // and after a run rather than its contents.
    void initTestCase() { QVERIFY2(FSim.Start(DefaultSimData()), qPrintable(FSim.Error())); }
    void answersWithoutDoingAnything_data();
    void answersWithoutDoingAnything();
    void runPrintsOnlyItsSummaryLine();
    void exitCodeOnError();
    void setupCheck_data();
    void setupCheck();
    void summaryReadByNodeExporter();

private:
    SimProcess FSim;
};

// An empty expected text means the stream must be empty; any other text only has to start the
// stream, since usage and version go on past it.
void TestOptionsBinary::answersWithoutDoingAnything_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // An unknown argument exits with 2, printing the usage on stderr after the error line and
    // nothing on stdout.
    QTest::newRow("unknown argument") << QStringList{"--frobnicate"} << 2 << ""
                                      << "odolink: unknown argument: --frobnicate\nUsage: odolink ";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: odolink "
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "odolink 1."
                               << "";
}

void TestOptionsBinary::answersWithoutDoingAnything() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Install install;
    // A configuration that would run a pass: nothing of it may happen.
    install.Prepare(FSim.Url(), QStringLiteral("111"));
    // The journal size before the run; an unchanged size afterwards means the program made no
    // request.
    const qsizetype calls = FSim.Journal().size();
    QVERIFY(install.Run(arguments));
    QCOMPARE(install.ExitCode, exitCode);
    QVERIFY2(out.isEmpty() ? install.Out.isEmpty() : install.Out.startsWith(out.toUtf8()),
             install.Out.constData());
    QVERIFY2(err.isEmpty() ? install.Err.isEmpty() : install.Err.startsWith(err.toUtf8()),
             install.Err.constData());
    QCOMPARE(install.Logs(), QStringList());
    QCOMPARE(install.WorkFiles(), QStringList());
    QCOMPARE(FSim.Journal().size(), calls);
    // Only the two readings from Prepare.
    QCOMPARE(readingsIn(install.Bin + QStringLiteral("/fleet")), 2);
}

void TestOptionsBinary::runPrintsOnlyItsSummaryLine() {
    Install install;
    install.Prepare(FSim.Url(), QStringLiteral("111"));
    QVERIFY(install.Run());
    QCOMPARE(install.ExitCode, 0);
    // One log, in bin/ beside the configuration.
    QCOMPARE(install.Logs().size(), 1);
    // The offscreen platform's notices are gone; the one line says what happened and where to look.
    QCOMPARE(
        QString::fromUtf8(install.Err),
        QStringLiteral("odolink: 2 vehicles: 1 stored, 1 skipped (30 days), 0 refused, 0 service errors, 0 "
                       "not asked; log %1/%2\n")
            .arg(QDir(install.Bin).canonicalPath(), install.Logs().first()));
    // Two readings from Prepare plus B-NEW's new one; B-OLD is skipped and adds none.
    QCOMPARE(readingsIn(install.Bin + QStringLiteral("/fleet")), 3);
}

// ExitCodeOnError=1 is what makes the failed pass end with 1; the counts show B-OLD still skipped,
// the unknown device as one service error, and nothing left unasked because it is the last
// vehicle.
void TestOptionsBinary::exitCodeOnError() {
    Install install;
    // The device is unknown: the service error ends the pass.
    install.Prepare(FSim.Url(), QStringLiteral("999"), {QStringLiteral("ExitCodeOnError=1")});
    QVERIFY(install.Run());
    QCOMPARE(install.ExitCode, 1);
    QVERIFY2(install.Err.startsWith("odolink: failed (service error): 2 vehicles: 0 stored, 1 skipped (30 "
                                    "days), 0 refused, 1 service errors, 0 not asked; log "),
             install.Err.constData());
}

// problem names the change setupCheck makes to the installation, calls is how many requests the
// check sends to the service, and lastLine is matched against the last line on stdout. In the
// distance row the service answers 3e+09 for IMEI 666: 1000 plus 3,000,000,000 exceeds 2147483647,
// the top of the range the line names.
void TestOptionsBinary::setupCheck_data() {
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QString>("lastLine"); // a regular expression
    // B-NEW's reading is dated yesterday, so the date in the answer is the day before the run.
    QTest::newRow("everything works")
        << "" << 0 << 1
        << "^The service at http://127\\.0\\.0\\.1:\\d+/\\S+ answered for B-NEW \\(IMEI 111\\) since "
           "\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d: 12\\.500 km\\.$";
    QTest::newRow("wrong credentials")
        << "credentials" << 1 << 1
        << "^The service at \\S+ gave no distance for B-NEW \\(IMEI 111\\) since "
           "[0-9. :]+: .+$";
    // The same rule as the pass's: what the next run could not read back is no reading.
    QTest::newRow("a distance no reading can hold")
        << "distance" << 1 << 1
        << "^The service at \\S+ answered for B-NEW .+, but a pass would store nothing: The service "
           "returned \"3e\\+09\"; added to the last reading \\(1000\\) it gives an odometer value "
           "outside what a reading can hold \\(-2147483648 to 2147483647\\)\\.$";
    // Checked though the service answers: every pass would lose its fractions.
    QTest::newRow("carry file that cannot be written")
        << "carry" << 1 << 1 << "^The service at \\S+ answered for B-NEW .+: 12\\.500 km\\.$";
    // No request at all: the check stops at the database, before the vehicle list it would ask the
    // service about.
    QTest::newRow("missing database")
        << "database" << 1 << 0 << "^Could not connect to the database \\S+: .+$";
    // A company's configuration elsewhere, its fleet named relative to it.
    QTest::newRow("with --config") << "config" << 0 << 1
                                   << "^The service at \\S+ answered for B-NEW .+: 12\\.500 km\\.$";
}

void TestOptionsBinary::setupCheck() {
    QFETCH(QString, problem);
    QFETCH(int, exitCode);
    QFETCH(int, calls);
    QFETCH(QString, lastLine);
    Install install;
    QStringList ini;
    if (problem == QLatin1String("credentials"))
        ini << QStringLiteral("TrackGPSParola=wrong");
    if (problem == QLatin1String("database"))
        ini << QStringLiteral("OraDbName=no-such-fleet");
    if (problem == QLatin1String("carry")) {
        ini << QStringLiteral("CarryKmFractions=1");
        // A folder under the carry file's name in work/, where the program keeps that file, so
        // writing it fails.
        QVERIFY(QDir(install.Work).mkdir(QStringLiteral("OdolinkKmCarry.json")));
    }
    // 666 only for the distance row; every other row asks about 111.
    install.Prepare(FSim.Url(),
                    problem == QLatin1String("distance") ? QStringLiteral("666") : QStringLiteral("111"),
                    ini);
    // Where the configuration is expected, and the folder the check reports the log can be written
    // in; the --config row moves it.
    QString configDir = install.Bin;
    QStringList arguments{QStringLiteral("--check")};
    if (problem == QLatin1String("config")) {
        configDir = install.Root.filePath(QStringLiteral("etc/acme"));
        QVERIFY(QDir().mkpath(configDir));
        // Moving the configuration and the fleet together keeps OraDbName=fleet valid relative to
        // the new folder and leaves only the program in bin/.
        QVERIFY(QDir().rename(install.Bin + QStringLiteral("/Odolink.ini"),
                              configDir + QStringLiteral("/Odolink.ini")));
        QVERIFY(QDir().rename(install.Bin + QStringLiteral("/fleet"), configDir + QStringLiteral("/fleet")));
        arguments << QStringLiteral("--config") << configDir + QStringLiteral("/Odolink.ini");
    }
    const qsizetype before = FSim.Journal().size();
    QVERIFY(install.Run(arguments));
    // Empty lines are dropped, so lines.last() is the last line with text.
    const QStringList lines = QString::fromUtf8(install.Out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(install.ExitCode, exitCode);
    QVERIFY2(!lines.isEmpty() && QRegularExpression(lastLine).match(lines.last()).hasMatch(),
             install.Out.constData());
    QCOMPARE(lines.first(), QStringLiteral("Read the configuration %1/Odolink.ini.").arg(configDir));
    // A passing check prints exactly these lines; the first and the last are checked above, so
    // they are taken from the output itself.
    if (exitCode == 0)
        QCOMPARE(
            lines,
            (QStringList{
                lines[0], QStringLiteral("The run log can be written in %1.").arg(configDir),
                QStringLiteral("Warning: the service address %1 is not encrypted, so the password travels "
                               "in clear; use https://.")
                    .arg(FSim.Url()),
                QStringLiteral("Connected to the database fleet."),
                QStringLiteral("The database fleet can be written."),
                QStringLiteral("The company ACME can be read."),
                QStringLiteral("The vehicle list has 2 vehicles: a pass would ask about 1 and skip 1 "
                               "by the 30-day rule (B-OLD)."),
                lines.last()}));
    // The carry file is named in the work folder, and named once.
    if (problem == QLatin1String("carry"))
        QCOMPARE(lines
                     .filter(QStringLiteral(
                                 "The kilometre fractions file %1/OdolinkKmCarry.json cannot be written: ")
                                 .arg(install.Work))
                     .size(),
                 1);
    // The check writes nothing to stderr, even when it fails.
    QCOMPARE(install.Err, QByteArray());
    // A failing check sends as many requests as a passing one; only the database row sends none.
    QCOMPARE(FSim.Journal().size() - before, calls);
    // Nothing stored, no log, no settings file.
    QCOMPARE(readingsIn(configDir + QStringLiteral("/fleet")), 2);
    QCOMPARE(install.Logs(), QStringList());
    QCOMPARE(install.WorkFiles(), QStringList());
    // No log beside a configuration moved by --config either.
    QCOMPARE(QDir(configDir).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files), QStringList());
}

// Skipped when no node_exporter binary is found.
void TestOptionsBinary::summaryReadByNodeExporter() {
    if (NodeExporter::Binary().isEmpty())
        QSKIP("prometheus-node-exporter is not installed (apt-get install prometheus-node-exporter)");
    Install install;
    // The metrics folder has to exist before the run; SummaryFile is given relative to the
    // configuration's folder, bin/.
    QVERIFY(QDir(install.Bin).mkdir(QStringLiteral("metrics")));
    install.Prepare(FSim.Url(), QStringLiteral("111"), {QStringLiteral("SummaryFile=metrics/acme.prom")});
    // Seconds since the epoch just before the run, for the timestamps checked below.
    const qint64 started = QDateTime::currentSecsSinceEpoch();
    QVERIFY(install.Run());
    QCOMPARE(install.ExitCode, 0);
    // Only acme.prom is left in the folder.
    QCOMPARE(QDir(install.Bin + QStringLiteral("/metrics")).entryList(QDir::Files),
             QStringList{QStringLiteral("acme.prom")});

    NodeExporter exporter;
    // The exporter reads the .prom files in the given folder through its text-file collector.
    QVERIFY2(exporter.Start(install.Bin + QStringLiteral("/metrics")), qPrintable(exporter.Error()));
    const QByteArray metrics = exporter.Scrape();
    QVERIFY2(!metrics.isEmpty(), qPrintable(exporter.Error()));
    // 0 means node_exporter parsed the summary file.
    QVERIFY2(metrics.contains("node_textfile_scrape_error 0\n"), metrics.constData());
    QMap<QByteArray, QByteArray> values;
    // Each odolink_ sample line is split at its last space: the series with its labels before it,
    // the value after; none of the label values here contain a space.
    for (const QByteArray& line : metrics.split('\n'))
        if (line.startsWith("odolink_"))
            values.insert(line.left(line.lastIndexOf(' ')), line.mid(line.lastIndexOf(' ') + 1));
    QCOMPARE(values.value("odolink_run_success{company=\"ACME\"}"), QByteArray("1"));
    QCOMPARE(values.value("odolink_vehicles{company=\"ACME\",outcome=\"stored\"}"), QByteArray("1"));
    QCOMPARE(values.value("odolink_vehicles{company=\"ACME\",outcome=\"skipped_30_days\"}"), QByteArray("1"));
    QCOMPARE(values.value("odolink_vehicles{company=\"ACME\",outcome=\"not_asked\"}"), QByteArray("0"));
    // node_exporter writes large numbers in exponent form.
    const qint64 start =
        qint64(values.value("odolink_run_start_timestamp_seconds{company=\"ACME\"}").toDouble());
    const qint64 end = qint64(values.value("odolink_run_end_timestamp_seconds{company=\"ACME\"}").toDouble());
    const qint64 success =
        qint64(values.value("odolink_last_success_timestamp_seconds{company=\"ACME\"}").toDouble());
    // One second of slack below the test's own start for whole-second rounding; a successful run's
    // last success is its end.
    QVERIFY2(start >= started - 1 && start <= end && success == end, metrics.constData());
    QCOMPARE(values.value("odolink_run_outcome{company=\"ACME\",outcome=\"done\"}"), QByteArray("1"));
    QCOMPARE(values.value("odolink_build_info{company=\"ACME\",version=\"" ODOLINK_TEST_VERSION "\"}"),
             QByteArray("1"));
    // The first release's 9 series, the database failures, the run's end (3), its failure reasons
    // (6) and the build.
    QCOMPARE(values.size(), 20);
}

// The test process itself needs no GUI, and the program it starts gets no display either.
QTEST_GUILESS_MAIN(TestOptionsBinary)
#include "tst_optionsbinary.moc"
