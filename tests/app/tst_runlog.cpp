/*
 * Qt Test cases for TRunLog: the static Line and FileName formatters are checked against table
 * rows, and the Add, WriteAndRelease, Released and Lines cycle is checked against real files in a
 * QTemporaryDir. The expected bytes show that each added line is written exactly as given,
 * followed by CRLF. A write releases the log whether it succeeds or throws EZeltError, and after
 * release Add refuses new lines. When the target name is already taken, WriteAndRelease picks the
 * first free "_N" suffix and returns the path it actually used.
 */
#include "RunLog.h"
#include "ZeltError.h"
#include "ZeltFormats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Reads a whole file for comparison; an absent or unopenable file yields an empty array, so it
// compares unequal to any expected non-empty content.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestRunLog final : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every case, so the formatting the checks depend on is fixed before any row
    // is evaluated.
    void initTestCase() { FixProcessFormats(); }
    void line_data();
    void line();
    void fileName_data();
    void fileName();
    void fileContent();
    void keepsAnEarlierFile_data();
    void keepsAnEarlierFile();
    void noLineAfterRelease();
    void unwritableFolderRaisesAndReleases();
    void fullDiskRaises();
};

void TestRunLog::line_data() {
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    // Line prefixes the message with the time as "[hh:mm:ss]" and one space; the date passed in
    // line() does not appear in the result.
    QTest::newRow("start line") << QTime(14, 7, 9) << "Start Update Kilometri bord"
                                << "[14:07:09] Start Update Kilometri bord";
    // A trailing blank in the message is kept, not trimmed.
    QTest::newRow("trailing blank kept") << QTime(0, 0, 1) << "Eroare la conectare la Oracle "
                                         << "[00:00:01] Eroare la conectare la Oracle ";
    // An empty message still gets the stamp and the space after it.
    QTest::newRow("empty message") << QTime(23, 59, 59) << ""
                                   << "[23:59:59] ";
}

void TestRunLog::line() {
    QFETCH(QTime, at);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    // The date is the same for every row, so each row tests only the time stamp.
    QCOMPARE(TRunLog::Line(QDateTime(QDate(2025, 3, 5), at), message), expected);
}

void TestRunLog::fileName_data() {
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QDateTime>("openDate");
    QTest::addColumn<QString>("expected");
    // FileName joins the folder and "TrackGPS_" + date as yyyyMMdd + "_" + time as hh_mm_ss +
    // ".log"; 2025-03-05 14:07:09 gives TrackGPS_20250305_14_07_09.log.
    QTest::newRow("afternoon") << "/opt/odolink" << QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))
                               << "/opt/odolink/TrackGPS_20250305_14_07_09.log";
    // A trailing slash on the folder does not double the separator.
    QTest::newRow("folder with a trailing slash")
        << "/opt/odolink/" << QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9))
        << "/opt/odolink/TrackGPS_20250305_14_07_09.log";
    QTest::newRow("started one second before midnight")
        << "/x" << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)) << "/x/TrackGPS_20251231_23_59_59.log";
}

void TestRunLog::fileName() {
    QFETCH(QString, dir);
    QFETCH(QDateTime, openDate);
    QFETCH(QString, expected);
    QCOMPARE(TRunLog::FileName(dir, openDate), expected);
}

void TestRunLog::fileContent() {
    QTemporaryDir dir;
    TRunLog log;
    log.Add(QStringLiteral("[23:59:59] Start Update Kilometri bord"));
    // Embedded carriage returns pass through unchanged; only CRLF is appended after each line.
    log.Add(QStringLiteral("[00:00:00] Eroare conectare la server oracle : ORA-1\r\r\rline two"));
    log.Add(QStringLiteral("[00:00:01] "));
    const QString path = dir.filePath(QStringLiteral("run.log"));
    log.WriteAndRelease(path);
    QCOMPARE(readAll(path),
             QByteArray("[23:59:59] Start Update Kilometri bord\r\n"
                        "[00:00:00] Eroare conectare la server oracle : ORA-1\r\r\rline two\r\n"
                        "[00:00:01] \r\n"));
    // Released turns true after a successful write.
    QVERIFY(log.Released());
}

void TestRunLog::keepsAnEarlierFile_data() {
    QTest::addColumn<QStringList>("taken"); // names already in the folder; "->x": a link to x
    QTest::addColumn<QString>("written");
    QTest::newRow("free name") << QStringList{} << "TrackGPS_20250305_14_07_09.log";
    QTest::newRow("one earlier log") << QStringList{"TrackGPS_20250305_14_07_09.log"}
                                     << "TrackGPS_20250305_14_07_09_2.log";
    QTest::newRow("two earlier logs")
        << QStringList{"TrackGPS_20250305_14_07_09.log", "TrackGPS_20250305_14_07_09_2.log"}
        << "TrackGPS_20250305_14_07_09_3.log";
    QTest::newRow("a gap is filled") << QStringList{"TrackGPS_20250305_14_07_09.log",
                                                    "TrackGPS_20250305_14_07_09_3.log"}
                                     << "TrackGPS_20250305_14_07_09_2.log";
    // A dangling symlink at the first name counts as taken: the writer picks "_2" and does not
    // create the link's target through it.
    QTest::newRow("a dangling link is not followed")
        << QStringList{"->elsewhere.log"} << "TrackGPS_20250305_14_07_09_2.log";
}

// A run whose log name is taken (another run started in the same second) keeps both logs.
void TestRunLog::keepsAnEarlierFile() {
    QFETCH(QStringList, taken);
    QFETCH(QString, written);
    QTemporaryDir dir;
    // Every row asks for this same first name; the rows differ only in what already occupies the
    // folder.
    const QString first = dir.filePath(QStringLiteral("TrackGPS_20250305_14_07_09.log"));
    for (const QString& name : taken) {
        if (name.startsWith(QStringLiteral("->"))) {
            // QFile::link(target, linkName) makes the first name a symlink to a file that never
            // exists.
            QVERIFY(QFile::link(dir.filePath(name.mid(2)), first));
            continue;
        }
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("an earlier run's log\r\n");
    }
    TRunLog log;
    log.Add(QStringLiteral("second"));
    // WriteAndRelease returns the path it really wrote, which can differ from the one asked for.
    QCOMPARE(log.WriteAndRelease(first), dir.filePath(written));
    QCOMPARE(readAll(dir.filePath(written)), QByteArray("second\r\n"));
    // Earlier logs must be left with their own content, neither overwritten nor appended to.
    for (const QString& name : taken)
        if (!name.startsWith(QStringLiteral("->")))
            QCOMPARE(readAll(dir.filePath(name)), QByteArray("an earlier run's log\r\n"));
    // The link's target still does not exist, so the link was not followed.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("elsewhere.log"))));
}

void TestRunLog::noLineAfterRelease() {
    QTemporaryDir dir;
    TRunLog log;
    QVERIFY(log.Add(QStringLiteral("a")));
    log.WriteAndRelease(dir.filePath(QStringLiteral("run.log")));
    // Once released, Add returns false and the line is dropped.
    QVERIFY(!log.Add(QStringLiteral("late")));
    // Release also empties the lines held in memory.
    QVERIFY(log.Lines().isEmpty());
    // A second WriteAndRelease on a released log leaves run.log holding only the line from the
    // first write.
    log.WriteAndRelease(dir.filePath(QStringLiteral("run.log")));
    QCOMPARE(readAll(dir.filePath(QStringLiteral("run.log"))), QByteArray("a\r\n"));
}

void TestRunLog::unwritableFolderRaisesAndReleases() {
    TRunLog log;
    log.Add(QStringLiteral("a"));
    // A path inside a folder that does not exist makes the write throw EZeltError.
    QVERIFY_THROWS_EXCEPTION(EZeltError, log.WriteAndRelease(QStringLiteral("/nonexistent-folder/run.log")));
    // The log is released even though the write threw, so later Add calls cannot queue lines for
    // another attempt.
    QVERIFY(log.Released());
}

void TestRunLog::fullDiskRaises() {
    // /dev/full can be opened but every write to it fails, which reaches the write-error path
    // rather than the open-error path; systems without it skip this case.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full");
    TRunLog log;
    log.Add(QStringLiteral("a line that cannot reach the disk"));
    QVERIFY_THROWS_EXCEPTION(EZeltError, log.WriteAndRelease(QStringLiteral("/dev/full")));
}

QTEST_GUILESS_MAIN(TestRunLog)
#include "tst_runlog.moc"
