/*
 * Tests the pieces that place and guard a run's shared files. RunFolder chooses the folder and
 * derives keys, lock names and database identities; TCompanyLock takes a lock file and reports
 * Taken, Held or Failed; TCallStamp stores the last call time in place and computes when the first
 * call is due. RunJournal checks whether a stream is the journal's and turns log lines into
 * prefixed journal lines. POSIX stat and umask are used to check file modes and inodes directly.
 */
#include "CallStamp.h"
#include "CompanyLock.h"
#include "RunFolder.h"
#include "RunJournal.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds only the given values, so nothing from the real process environment affects Choose.
QProcessEnvironment environment(const QMap<QString, QString>& values) {
    QProcessEnvironment env;
    for (auto it = values.begin(); it != values.end(); ++it)
        env.insert(it.key(), it.value());
    return env;
}

// Keeps only the permission bits, masking off the file type; returns 0 if stat fails.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestRunFolder final : public QObject {
    Q_OBJECT
private slots:
    void choose_data();
    void choose();
    void key_data();
    void key();
    void databaseIdentity();
    void lockIsExclusiveAndShared();
    void existingLockOpenedReadOnly();
    void firstCallDue_data();
    void firstCallDue();
    void stampWrittenInPlace();
    void journalStream_data();
    void journalStream();
    void journalLine_data();
    void journalLine();
};

void TestRunFolder::choose_data() {
    QTest::addColumn<QString>("own");     // ODOLINK_RUN_DIR
    QTest::addColumn<bool>("system");     // the package's folder exists
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR
    QTest::addColumn<QString>("expected");
    // ODOLINK_RUN_DIR wins over everything and loses its trailing slash; after it come the package
    // folder, XDG_RUNTIME_DIR, and finally the temporary folder.
    QTest::newRow("a test's own folder first") << "/tmp/case/" << true << "/run/user/0"
                                               << "/tmp/case";
    QTest::newRow("the package's folder") << "" << true << "/run/user/0"
                                          << "<system>";
    QTest::newRow("a login session's") << "" << false << "/run/user/1000"
                                       << "/run/user/1000";
    QTest::newRow("the temporary folder last") << "" << false << "" << QDir::tempPath();
}

void TestRunFolder::choose() {
    QFETCH(QString, own);
    QFETCH(bool, system);
    QFETCH(QString, runtime);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString systemFolder = dir.filePath(QStringLiteral("odolink"));
    if (system)
        QVERIFY(QDir().mkdir(systemFolder));
    QMap<QString, QString> values;
    if (!own.isEmpty())
        values.insert(QStringLiteral("ODOLINK_RUN_DIR"), own);
    if (!runtime.isEmpty())
        values.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The package folder is passed in as a path inside the temporary directory, so the result does
    // not depend on the machine's real folders.
    QCOMPARE(RunFolder::Choose(environment(values), systemFolder),
             expected == QLatin1String("<system>") ? systemFolder : expected);
}

void TestRunFolder::key_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("expected");
    // The expected strings pin Key's exact output, so any change in how it combines its two inputs
    // shows up. The second row covers non-ASCII text.
    QTest::newRow("folder and company") << "/srv/fleet"
                                        << "ACME"
                                        << "c256363e3f26e13b";
    QTest::newRow("UTF-8") << "ZeltDB2"
                           << "ȘTEFAN"
                           << "d3a05b58a2ad58a8";
}

void TestRunFolder::key() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    QCOMPARE(RunFolder::Key(first, second), expected);
}

// One company is one lock however its database is named: by the embedded folder's real path, and
// with the company in upper case; an Oracle name is taken as written.
void TestRunFolder::databaseIdentity() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("etc/fleet")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("etc/fleet")), dir.filePath(QStringLiteral("link"))));
    const QString real = QFileInfo(dir.filePath(QStringLiteral("etc/fleet"))).canonicalFilePath();
    // A SQLite name relative to the given folder, or a link passed as the name, both resolve to
    // the same canonical path. The driver name matches whatever its case; an "Ora" name is
    // returned unchanged.
    QCOMPARE(RunFolder::DatabaseIdentity(QStringLiteral("SQLite"), QStringLiteral("fleet"),
                                         dir.filePath(QStringLiteral("etc"))),
             real);
    QCOMPARE(RunFolder::DatabaseIdentity(QStringLiteral("sqlite"), dir.filePath(QStringLiteral("link")), {}),
             real);
    QCOMPARE(RunFolder::DatabaseIdentity(QStringLiteral("Ora"), QStringLiteral("fleet"), dir.path()),
             QStringLiteral("fleet"));
    // The company's case does not change the lock file, but a different company does.
    QCOMPARE(RunFolder::LockFile(dir.path(), real, QStringLiteral("acme")),
             RunFolder::LockFile(dir.path(), real, QStringLiteral("ACME")));
    QVERIFY(RunFolder::LockFile(dir.path(), real, QStringLiteral("ACME")) !=
            RunFolder::LockFile(dir.path(), real, QStringLiteral("BETA")));
}

// The first holder wins until it lets go; the file it made can be opened by the service's group
// whatever the umask was.
void TestRunFolder::lockIsExclusiveAndShared() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odolink-x.lock"));
    // The umask is made strict only while the lock is created and restored at once, so the 0660
    // mode below must come from the lock itself.
    const mode_t before = ::umask(077);
    auto first = std::make_unique<TCompanyLock>(path);
    ::umask(before);
    QCOMPARE(first->State(), TCompanyLock::TState::Taken);
    QCOMPARE(modeOf(path), mode_t(0660));
    {
        // A second lock on the same path, even from this process, reports Held while the first one
        // lives.
        TCompanyLock second(path);
        QCOMPARE(second.State(), TCompanyLock::TState::Held);
    }
    // Once the first lock is released, a new one takes the lock again.
    first.reset();
    TCompanyLock third(path);
    QCOMPARE(third.State(), TCompanyLock::TState::Taken);
}

// A lock file this user may only read is still a lock: it is never opened for writing.
void TestRunFolder::existingLockOpenedReadOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odolink-x.lock"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Root may write anything: the lock is taken as an ordinary user, who may only read the file.
    if (!Unprivileged::Available(dir.path()))
        QSKIP("running as root, and no ordinary user can reach the test folder");
    QVERIFY(Unprivileged::HandOver(dir.path()));
    // Read-only for the owner and group, so opening the file for writing would fail for the
    // ordinary user.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    // An optional lets the ordinary user's scope end right after the lock is created, so the
    // checks below run as the original user.
    std::optional<Unprivileged::Scope> user(std::in_place);
    TCompanyLock lock(path);
    user.reset();
    QCOMPARE(lock.State(), TCompanyLock::TState::Taken);
    // The mode stays 0440, so taking the lock left the file as it was.
    QCOMPARE(modeOf(path), mode_t(0440));

    // A lock in a folder that does not exist fails and carries an error message.
    TCompanyLock missingFolder(dir.filePath(QStringLiteral("no/such.lock")));
    QCOMPARE(missingFolder.State(), TCompanyLock::TState::Failed);
    QVERIFY(!missingFolder.Error().isEmpty());
}

void TestRunFolder::firstCallDue_data() {
    QTest::addColumn<qint64>("lastCall"); // relative to the start; 0: none
    QTest::addColumn<qint64>("due");      // relative to the start
    // due is start + 32 s after the last call, and is never later than that from the start.
    // Examples: -10000 gives 22000; -600000 gives -568000, which is already past; no call gives 0;
    // a future call is capped at 32000.
    QTest::newRow("no earlier call") << qint64(0) << qint64(0);
    QTest::newRow("10 s before the start") << qint64(-10000) << qint64(22000);
    QTest::newRow("long before") << qint64(-600000) << qint64(-568000);
    QTest::newRow("at the start") << qint64(-1) << qint64(31999);
    QTest::newRow("in the future: one wait at most") << qint64(3600000) << qint64(32000);
}

void TestRunFolder::firstCallDue() {
    QFETCH(qint64, lastCall);
    QFETCH(qint64, due);
    // A fixed time in milliseconds since the epoch. A lastCall of 0 stands for no earlier call,
    // passed as nullopt.
    const qint64 start = 1765630000000;
    QCOMPARE(
        TCallStamp::FirstCallDue(lastCall ? std::optional<qint64>(start + lastCall) : std::nullopt, start),
        start + due);
}

// The stamp keeps its file (owner, mode, inode): every run of the account can go on writing it.
void TestRunFolder::stampWrittenInPlace() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odolink-x.last"));
    {
        TCallStamp stamp(path);
        QVERIFY(stamp.IsOpen());
        // A new stamp file reads as no value.
        QCOMPARE(stamp.Read(), std::nullopt);
        QVERIFY(stamp.Write(1765630000123));
    }
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    TCallStamp again(path);
    QCOMPARE(again.Read(), std::optional<qint64>(1765630000123));
    QVERIFY(again.Write(99));
    QCOMPARE(again.Read(), std::optional<qint64>(99));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    // The same inode shows the value was rewritten in place and not replaced by a new file; the
    // mode and the "99\n" content are checked as well.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t(0660));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("99\n"));
}

void TestRunFolder::journalStream_data() {
    QTest::addColumn<QString>("named"); // "self", "other", or the variable's text
    QTest::addColumn<bool>("journal");
    QTest::newRow("names the stream itself") << "self" << true;
    QTest::newRow("names another file") << "other" << false;
    QTest::newRow("unset") << "" << false;
    QTest::newRow("not device:inode") << "journal" << false;
    QTest::newRow("device alone") << "self-device" << false;
}

void TestRunFolder::journalStream() {
    QFETCH(QString, named);
    QFETCH(bool, journal);
    QTemporaryDir dir;
    QFile self(dir.filePath(QStringLiteral("self")));
    QFile other(dir.filePath(QStringLiteral("other")));
    QVERIFY(self.open(QIODevice::WriteOnly) && other.open(QIODevice::WriteOnly));
    // Builds the "device:inode" text in decimal from the open file's fstat, the form
    // RunJournal::Names compares with the handle.
    auto name = [](const QFile& f) {
        struct stat st {};
        ::fstat(f.handle(), &st);
        return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
    };
    QByteArray value = named.toUtf8();
    if (named == QLatin1String("self"))
        value = name(self);
    if (named == QLatin1String("other"))
        value = name(other);
    if (named == QLatin1String("self-device"))
        value = name(self).split(':').first();
    // Only the exact device and inode of the given handle count; a bare word or a device alone
    // does not.
    QCOMPARE(RunJournal::Names(value, self.handle()), journal);
}

void TestRunFolder::journalLine_data() {
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("expected");
    // The "[hh:mm:ss] " stamp is dropped, a priority prefix is added (<3> for a line starting
    // "Eroare", <4> for the two warning kinds shown, <6> otherwise), and the line ends with a
    // newline.
    QTest::newRow("an error") << "[03:04:05] Eroare server SOAP : Unknown device"
                              << QByteArray("<3>Eroare server SOAP : Unknown device\n");
    QTest::newRow("a skipped vehicle")
        << "[03:04:05] Nu pot interoga un interval mai mare de 30 de zile. Vezi : B-1"
        << QByteArray("<4>Nu pot interoga un interval mai mare de 30 de zile. Vezi : B-1\n");
    QTest::newRow("a refused distance")
        << "[03:04:05] KM respinsi : 900,000 pentru B-1 (peste 800 km/zi)"
        << QByteArray("<4>KM respinsi : 900,000 pentru B-1 (peste 800 km/zi)\n");
    QTest::newRow("the rest, blanks kept")
        << "[03:04:05] Conectat la Oracle " << QByteArray("<6>Conectat la Oracle \n");
    // Each CR or LF becomes one blank, so "\r\r" gives two blanks; trailing blanks are kept.
    QTest::newRow("line breaks inside become blanks")
        << "[03:04:05] Eroare conectare la server oracle : ORA-12154\r\rTNS\nx"
        << QByteArray("<3>Eroare conectare la server oracle : ORA-12154  TNS x\n");
    QTest::newRow("UTF-8") << "[03:04:05] KM returnati : 1,000 Ș"
                           << QByteArray("<6>KM returnati : 1,000 \xc8\x98\n");
    // Only a leading "Eroare" makes an error; the same word later in the line gets <6>.
    QTest::newRow("an error word later is no error")
        << "[03:04:05] Interogare Eroare" << QByteArray("<6>Interogare Eroare\n");
}

void TestRunFolder::journalLine() {
    QFETCH(QString, logLine);
    QFETCH(QByteArray, expected);
    // The result is UTF-8, so "Ș" becomes two bytes.
    QCOMPARE(RunJournal::LogLine(logLine), expected);
}

QTEST_GUILESS_MAIN(TestRunFolder)
#include "tst_runfolder.moc"
