/*
 * Tests RunSummary, which renders a TRunOutcome three ways: a one-line summary, a metrics file in
 * the Prometheus text format, and a write of that file to disk. Line derives "not asked" as the
 * vehicles left after every counted outcome and names the failure or stop. Text emits gauges
 * labelled with the escaped company name. Write takes the last-success time from the file already
 * at the path, through LastSuccess, so it carries over runs that failed or stopped. The helpers
 * build outcomes field by field, value() pulls one series out of generated text, and the write
 * tests check that a failed write leaves the target alone and that no extra file remains after
 * success.
 */
#include "RunSummary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixed start and end instants, 171 seconds apart, so the timestamp gauges have known values.
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1741176429);
const QDateTime kEnd = QDateTime::fromSecsSinceEpoch(1741176600);

// Failure defaults to None, a run that completed unless the caller says otherwise.
TRunOutcome outcome(int vehicles, int stored, int skipped, int refused, int serviceErrors,
                    TRunOutcome::TFailure failure = TRunOutcome::TFailure::None) {
    TRunOutcome o;
    o.Vehicles = vehicles;
    o.Stored = stored;
    o.Skipped = skipped;
    o.Refused = refused;
    o.ServiceErrors = serviceErrors;
    o.Failure = failure;
    return o;
}

// Takes the outcome by value and returns the changed copy, so helpers nest as in
// stopped(outcome(...)).
TRunOutcome stopped(TRunOutcome o) {
    o.Stopped = true;
    return o;
}

TRunOutcome withDatabaseFailures(TRunOutcome o, int n) {
    o.DatabaseFailures = n;
    return o;
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// The value of one series line, by its whole name and labels.
QByteArray value(const QByteArray& text, const QByteArray& series) {
    // A line matches only when the full name with its labels is followed by a space, so one series
    // cannot match a longer series sharing its prefix; the rest of the line is the value.
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1);
    // A missing series yields a marker rather than an empty value.
    return "<missing>";
}

// Expected file for text(): outcome(7, 3, 1, 1, 1, Service) gives not_asked 7 - 3 - 1 - 1 - 1 = 1
// and database_failure 0; the Service failure gives run_success 0, outcome "failed" 1 and reason
// "service" 1; the version placeholder is replaced in text().
const QByteArray kExpectedText =
    R"(# HELP odolink_run_start_timestamp_seconds When the last run started, in seconds since the epoch.
# TYPE odolink_run_start_timestamp_seconds gauge
odolink_run_start_timestamp_seconds{company="ACME"} 1741176429
# HELP odolink_run_end_timestamp_seconds When the last run ended, in seconds since the epoch.
# TYPE odolink_run_end_timestamp_seconds gauge
odolink_run_end_timestamp_seconds{company="ACME"} 1741176600
# HELP odolink_run_success 1 when the last run completed, 0 when a configuration, connection, service or unexpected error ended it.
# TYPE odolink_run_success gauge
odolink_run_success{company="ACME"} 0
# HELP odolink_last_success_timestamp_seconds When the last completed run ended, in seconds since the epoch; 0 when none is known.
# TYPE odolink_last_success_timestamp_seconds gauge
odolink_last_success_timestamp_seconds{company="ACME"} 1741000000
# HELP odolink_vehicles Vehicles of the last run's pass, by what became of them.
# TYPE odolink_vehicles gauge
odolink_vehicles{company="ACME",outcome="stored"} 3
odolink_vehicles{company="ACME",outcome="skipped_30_days"} 1
odolink_vehicles{company="ACME",outcome="refused"} 1
odolink_vehicles{company="ACME",outcome="service_error"} 1
odolink_vehicles{company="ACME",outcome="not_asked"} 1
odolink_vehicles{company="ACME",outcome="database_failure"} 0
# HELP odolink_run_outcome How the last run ended: done (its list walked to the end), stopped (by a signal or the stop button before the end of its list) or failed; 1 for the one that holds.
# TYPE odolink_run_outcome gauge
odolink_run_outcome{company="ACME",outcome="done"} 0
odolink_run_outcome{company="ACME",outcome="stopped"} 0
odolink_run_outcome{company="ACME",outcome="failed"} 1
# HELP odolink_run_failure 1 for the reason that made the last run fail, 0 for the others (all 0 when it did not fail).
# TYPE odolink_run_failure gauge
odolink_run_failure{company="ACME",reason="configuration"} 0
odolink_run_failure{company="ACME",reason="session"} 0
odolink_run_failure{company="ACME",reason="company"} 0
odolink_run_failure{company="ACME",reason="service"} 1
odolink_run_failure{company="ACME",reason="database"} 0
odolink_run_failure{company="ACME",reason="unexpected"} 0
# HELP odolink_build_info The version of the program that wrote this file.
# TYPE odolink_build_info gauge
odolink_build_info{company="ACME",version="@VERSION@"} 1
)";

} // namespace

class TestRunSummary final : public QObject {
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void text();
    void companyLabelIsEscaped();
    void lastSuccessCarriedOverOnFailure_data();
    void lastSuccessCarriedOverOnFailure();
    void unwritableTargetKeepsTheOldFile();
    void noTemporaryFileLeftBehind();
};

void TestRunSummary::line_data() {
    QTest::addColumn<TRunOutcome>("o");
    QTest::addColumn<QString>("noLog"); // why the log was not written; empty: it was
    QTest::addColumn<QString>("expected");
    QTest::newRow("no session: failed first")
        << outcome(0, 0, 0, 0, 0, TRunOutcome::TFailure::Session) << ""
        << "odolink: failed (no database session): 0 vehicles: 0 stored, 0 skipped (30 days), 0 refused, 0 "
           "service errors, 0 not asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // Not asked = 7 - 1 stored - 1 skipped - 0 refused - 1 service error = 4.
    QTest::newRow("pass ended on the third of seven")
        << outcome(7, 1, 1, 0, 1, TRunOutcome::TFailure::Service) << ""
        << "odolink: failed (service error): 7 vehicles: 1 stored, 1 skipped (30 days), 0 refused, 1 service "
           "errors, 4 not asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // With no failure and no stop, no status word follows "odolink:".
    QTest::newRow("done: as it always was")
        << outcome(10, 5, 2, 2, 1) << ""
        << "odolink: 10 vehicles: 5 stored, 2 skipped (30 days), 2 refused, 1 service "
           "errors, 0 not asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // 5 - 2 stored = 3 not asked, with the status "stopped".
    QTest::newRow("stopped before the end of the list")
        << stopped(outcome(5, 2, 0, 0, 0)) << ""
        << "odolink: stopped: 5 vehicles: 2 stored, 0 skipped (30 days), 0 refused, 0 service errors, 3 not "
           "asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // Stopped and Configuration are both set, and the line reports the failure.
    QTest::newRow("a failure outweighs a stop")
        << stopped(outcome(0, 0, 0, 0, 0, TRunOutcome::TFailure::Configuration)) << ""
        << "odolink: failed (configuration): 0 vehicles: 0 stored, 0 skipped (30 days), 0 refused, 0 service "
           "errors, 0 not asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // Database failures are listed as their own count only here, where it is nonzero, and are
    // subtracted before not asked: 3 - 1 stored - 1 database failure = 1.
    QTest::newRow("database failures counted apart from not asked")
        << withDatabaseFailures(outcome(3, 1, 0, 0, 0, TRunOutcome::TFailure::Database), 1) << ""
        << "odolink: failed (database error): 3 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 "
           "service "
           "errors, 1 database failures, 1 not asked; log /var/log/odolink/TrackGPS_20250305_14_07_09.log";
    // With an empty path and a reason, the line ends with "no log:" and the reason in place of
    // "log <path>".
    QTest::newRow("log not written: why instead of a path")
        << outcome(1, 1, 0, 0, 0, TRunOutcome::TFailure::Unexpected)
        << "Cannot create file \"/var/log/odolink/TrackGPS_20250305_14_07_09.log\". Permission denied"
        << "odolink: failed (unexpected error): 1 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 "
           "service errors, 0 not asked; no log: Cannot create file "
           "\"/var/log/odolink/TrackGPS_20250305_14_07_09.log\". Permission denied";
}

void TestRunSummary::line() {
    QFETCH(TRunOutcome, o);
    QFETCH(QString, noLog);
    QFETCH(QString, expected);
    // Passes either the fixed path with an empty reason, or an empty path with the reason, never
    // both.
    QCOMPARE(RunSummary::Line(o,
                              noLog.isEmpty()
                                  ? QStringLiteral("/var/log/odolink/TrackGPS_20250305_14_07_09.log")
                                  : QString(),
                              noLog),
             expected);
}

void TestRunSummary::text() {
    // The last argument is the last-success time to print; it appears as given in the expected
    // text.
    const QByteArray t = RunSummary::Text(outcome(7, 3, 1, 1, 1, TRunOutcome::TFailure::Service),
                                          QStringLiteral("ACME"), kStart, kEnd, 1741000000);
    // The version comes from RunSummary::Version, so the expected text does not depend on the
    // build.
    QCOMPARE(t, QByteArray(kExpectedText).replace("@VERSION@", RunSummary::Version().toUtf8()));
}

void TestRunSummary::companyLabelIsEscaped() {
    // Backslash, double quote and newline are the characters the label escaping must handle.
    const QString odd = QStringLiteral("A\\B\"C\nD");
    const QByteArray t = RunSummary::Text(outcome(0, 0, 0, 0, 0), odd, kStart, kEnd, 5);
    // They appear escaped as \\, \" and \n; this outcome has no failure, so run_success is 1.
    QCOMPARE(value(t, "odolink_run_success{company=\"A\\\\B\\\"C\\nD\"}"), QByteArray("1"));
    // LastSuccess matches the escaped label, so a file written for this same odd name reads back
    // its last-success time of 5.
    QCOMPARE(RunSummary::LastSuccess(t, odd), std::optional<qint64>(5));
}

void TestRunSummary::lastSuccessCarriedOverOnFailure_data() {
    QTest::addColumn<QByteArray>("previous"); // empty: no earlier file
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QByteArray>("expected");
    // An earlier ACME file whose last success is 1741090000.
    const QByteArray earlier = RunSummary::Text(outcome(1, 1, 0, 0, 0), QStringLiteral("ACME"),
                                                kStart.addDays(-1), kStart.addDays(-1), 1741090000);
    // The same last success written for another company, which must not be picked up.
    const QByteArray otherCompany =
        RunSummary::Text(outcome(1, 1, 0, 0, 0), QStringLiteral("OTHER"), kStart, kStart, 1741090000);
    // Completed and not stopped: the last success becomes this run's end, kEnd.
    QTest::newRow("completed: this run's end") << earlier << true << false << QByteArray("1741176600");
    QTest::newRow("failed: carried over") << earlier << false << false << QByteArray("1741090000");
    // Stopped with no failure still carries the earlier value over, as a failure does.
    QTest::newRow("stopped: carried over") << earlier << true << true << QByteArray("1741090000");
    // No earlier file, another company's file or unparseable content all give 0.
    QTest::newRow("failed, no earlier file: 0") << QByteArray() << false << false << QByteArray("0");
    QTest::newRow("failed, earlier file of another company: 0")
        << otherCompany << false << false << QByteArray("0");
    QTest::newRow("failed, earlier file is garbage: 0")
        << QByteArray("\x01\x02 not metrics") << false << false << QByteArray("0");
}

void TestRunSummary::lastSuccessCarriedOverOnFailure() {
    QFETCH(QByteArray, previous);
    QFETCH(bool, completed);
    QFETCH(bool, stopped);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("acme.prom"));
    // An empty previous means no file is created before the write.
    if (!previous.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(previous);
    }
    QString error;
    TRunOutcome o =
        outcome(2, 0, 0, 0, 1, completed ? TRunOutcome::TFailure::None : TRunOutcome::TFailure::Service);
    o.Stopped = stopped;
    // Write reads the file already at path for the carried-over value and then replaces it.
    QVERIFY(RunSummary::Write(path, o, QStringLiteral("ACME"), kStart, kEnd, &error));
    const QByteArray t = read(path);
    QCOMPARE(value(t, "odolink_last_success_timestamp_seconds{company=\"ACME\"}"), expected);
    // run_success is 1 only when there is neither a failure nor a stop.
    QCOMPARE(value(t, "odolink_run_success{company=\"ACME\"}"),
             QByteArray(completed && !stopped ? "1" : "0"));
    QCOMPARE(value(t, "odolink_run_outcome{company=\"ACME\",outcome=\"stopped\"}"),
             QByteArray(stopped ? "1" : "0"));
}

void TestRunSummary::unwritableTargetKeepsTheOldFile() {
    QTemporaryDir dir;
    QString error;
    // A missing parent folder makes Write return false and fill error.
    QVERIFY(!RunSummary::Write(dir.filePath(QStringLiteral("missing/acme.prom")), outcome(0, 0, 0, 0, 0),
                               QStringLiteral("ACME"), kStart, kEnd, &error));
    QVERIFY(!error.isEmpty());

    // A folder where the file should be: nothing is replaced.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("acme.prom")));
    error.clear();
    QVERIFY(!RunSummary::Write(dir.filePath(QStringLiteral("acme.prom")), outcome(0, 0, 0, 0, 0),
                               QStringLiteral("ACME"), kStart, kEnd, &error));
    QVERIFY(!error.isEmpty());
    // The folder is still in place after the failed write.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("acme.prom"))).isDir());
}

void TestRunSummary::noTemporaryFileLeftBehind() {
    QTemporaryDir dir;
    QString error;
    // The second pass writes over an existing file, which checks that replacing a file leaves
    // nothing extra behind either.
    for (int i = 0; i < 2; ++i)
        QVERIFY(RunSummary::Write(dir.filePath(QStringLiteral("acme.prom")), outcome(1, 1, 0, 0, 0),
                                  QStringLiteral("ACME"), kStart, kEnd, &error));
    // QDir::Hidden is included so a dot-named leftover would also be listed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("acme.prom")});
}

QTEST_GUILESS_MAIN(TestRunSummary)
#include "tst_runsummary.moc"
