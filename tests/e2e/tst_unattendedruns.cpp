// The real program as schedulers and operators start it on one host: one run per company at a time,
// the outcome on stderr, in the summary and in the exit code, the journal's live lines, and the
// spacing of service calls across runs. Every case has a run folder of its own (ODOLINK_RUN_DIR).
#include "LogMessages.h"
#include "PassRun.h"
#include "Unprivileged.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray SimData() {
    return R"({"accounts": {"acme-fleet": "p-acme-fleet", "beta-fleet": "p-beta-fleet"},
               "devices": {"111": {"distanceKm": 12.5}, "222": {"distanceKm": 78.9}}})";
}

// A vehicle of a test fleet: plate, device, days since its last reading.
struct Car {
    QString Plate;
    QString Imei;
    int DaysAgo;
};

// One host: companies' configurations and fleets in etc/<folder>/, logs in log/<folder>/, working
// folders in work/<n>/, and the run folder of this case alone.
struct Host {
    QTemporaryDir Root;
    QTemporaryDir RunDir;
    QTemporaryDir Runtime; // a login session's, so that Qt's note about a missing one does not mix in

    QString Path(const QString& relative) const { return QDir::cleanPath(Root.filePath(relative)); }

    void AddCompany(const QString& folder, const QString& company, const QString& user, const QString& url,
                    const QList<Car>& cars, const QStringList& extraLines = {}) const {
        const QString dir = Path(QStringLiteral("etc/") + folder);
        QDir().mkpath(dir);
        QDir().mkpath(Path(QStringLiteral("log/") + folder));
        TFleetDescription d;
        d.Company = company.toUpper();
        qint64 key = 0;
        for (const Car& c : cars)
            d.Vehicles << PassRun::Vehicle(
                ++key, c.Plate, c.Imei,
                {{PassRun::DateText(QDateTime::currentDateTime().addDays(-c.DaysAgo).addSecs(-key * 60)),
                  1000}});
        BuildFleetDatabase(dir + QStringLiteral("/fleet"), d);
        // A line of `extraLines` replaces the base line of its key.
        QStringList lines{QStringLiteral("[Configurari]"),        QStringLiteral("DriverID=SQLite"),
                          QStringLiteral("OraDbName=fleet"),      QStringLiteral("NumeFirma=") + company,
                          QStringLiteral("TrackGPSUser=") + user, QStringLiteral("TrackGPSParola=p-") + user,
                          QStringLiteral("TrackGPSUrl=") + url};
        for (const QString& extra : extraLines) {
            const QString key = extra.section(u'=', 0, 0) + u'=';
            auto same =
                std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(key); });
            if (same != lines.end())
                *same = extra;
            else
                lines << extra;
        }
        QFile ini(dir + QStringLiteral("/Odolink.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    }
    QStringList Args(const QString& folder, bool check = false) const {
        QStringList a{QStringLiteral("--config"),
                      Path(QStringLiteral("etc/") + folder + QStringLiteral("/Odolink.ini")),
                      QStringLiteral("--log-dir"), Path(QStringLiteral("log/") + folder)};
        if (check)
            a << QStringLiteral("--check");
        return a;
    }
    // The lock file of a company as the house plan names it: the first 16 hex digits of the SHA-256
    // of the database folder's canonical path, a newline and the company in upper case.
    QString LockFile(const QString& folder, const QString& company) const {
        const QString fleet =
            QFileInfo(Path(QStringLiteral("etc/") + folder + QStringLiteral("/fleet"))).canonicalFilePath();
        const QByteArray key =
            QCryptographicHash::hash((fleet + u'\n' + company.toUpper()).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        return RunDir.filePath(QStringLiteral("odolink-%1.lock").arg(QString::fromLatin1(key)));
    }
    QString StampFile(const QString& url, const QString& user) const {
        const QByteArray key =
            QCryptographicHash::hash((url + u'\n' + user).toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        return RunDir.filePath(QStringLiteral("odolink-%1.last").arg(QString::fromLatin1(key)));
    }
    // Every file under the root, relative and sorted.
    QStringList Files() const {
        QStringList out;
        QDirIterator it(Root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(Root.path()).relativeFilePath(it.next());
        out.sort();
        return out;
    }
    QStringList LogMessagesOf(const QString& folder) const {
        const QString dir = Path(QStringLiteral("log/") + folder);
        const QStringList logs = QDir(dir).entryList({QStringLiteral("TrackGPS_*.log")}, QDir::Files);
        return logs.size() == 1 ? LogMessages(dir + u'/' + logs.first())
                                : QStringList{QStringLiteral("<%1 logs>").arg(logs.size())};
    }
    int Readings(const QString& folder, const QString& company) const {
        const QString name = QUuid::createUuid().toString();
        int n = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(Path(QStringLiteral("etc/%1/fleet/%2.sqlite").arg(folder, company)));
            if (db.open()) {
                QSqlQuery q(QStringLiteral("SELECT COUNT(*) FROM NPARC0"), db);
                n = q.next() ? q.value(0).toInt() : -1;
            }
        }
        QSqlDatabase::removeDatabase(name);
        return n;
    }
};

// The program started without a display, as a scheduler starts it, in its own working folder.
class Odolink {
public:
    Odolink(const Host& host, const QStringList& arguments, const QString& workDir,
            const QMap<QString, QString>& environment = {}, const QString& stderrFile = {},
            bool asServiceUser = false) {
        QDir().mkpath(host.Path(workDir));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "JOURNAL_STREAM"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("ODOLINK_RUN_DIR"), host.RunDir.path());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), host.Runtime.path());
        for (auto it = environment.begin(); it != environment.end(); ++it)
            env.insert(it.key(), it.value());
        FProcess.setProcessEnvironment(env);
        FProcess.setWorkingDirectory(host.Path(workDir));
        if (!stderrFile.isEmpty())
            FProcess.setStandardErrorFile(stderrFile, QIODevice::Append);
        if (asServiceUser)
            Unprivileged::RunAs(FProcess);
        FProcess.start(qEnvironmentVariable("ODOLINK_BIN_DIR") + QStringLiteral("/odolink"), arguments);
    }
    ~Odolink() {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished();
        }
    }
    // The exit code once the program has ended by itself, else -1.
    int Wait(int timeoutMs = 90000) {
        if (!FProcess.waitForFinished(timeoutMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        Out = FProcess.readAllStandardOutput();
        Err = FProcess.readAllStandardError();
        return FProcess.exitCode();
    }
    void Signal(int sig) const { ::kill(pid_t(FProcess.processId()), sig); }
    bool Ended(int timeoutMs) {
        return FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(timeoutMs);
    }
    QByteArray Out;
    QByteArray Err;

private:
    QProcess FProcess;
};

// "<device>:<inode>" of a file, as systemd names the journal's stream.
QByteArray StreamName(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Journal lines with the question dates put aside.
QStringList JournalLines(const QByteArray& bytes) {
    static const QRegularExpression dates(QStringLiteral("DataStart : .* DataEnd : .*$"));
    QStringList lines = QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts);
    for (QString& l : lines)
        l.replace(dates, QStringLiteral("DataStart : * DataEnd : *"));
    return lines;
}

const QString kHeld =
    QStringLiteral("odolink: company %1 is being updated by another run (lock %2 is held); nothing done\n");

} // namespace

class TestUnattendedRuns final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(FSim.Start(SimData()), qPrintable(FSim.Error())); }
    void heldCompanyDoesNothing_data();
    void heldCompanyDoesNothing();
    void startedTogether_data();
    void startedTogether();
    void lockFileSharedWithTheServiceUser_data();
    void lockFileSharedWithTheServiceUser();
    void journalFollowsTheRun_data();
    void journalFollowsTheRun();
    void failedRunSaysWhy_data();
    void failedRunSaysWhy();
    void stoppedRunIsNoSuccess_data();
    void stoppedRunIsNoSuccess();
    void checkStepFailsOnItsOwnFault_data();
    void checkStepFailsOnItsOwnFault();
    void firstCallWaitsForTheAccountsLastCall_data();
    void firstCallWaitsForTheAccountsLastCall();
    void unusableRunFolderEndsTheStart_data();
    void unusableRunFolderEndsTheStart();

private:
    SimProcess FSim;
};

void TestUnattendedRuns::heldCompanyDoesNothing_data() {
    QTest::addColumn<QString>("company");     // as the configuration writes it
    QTest::addColumn<bool>("check");          // --check instead of a run
    QTest::addColumn<QString>("heldCompany"); // whose lock another process holds
    QTest::newRow("run") << "ACME" << false << "ACME";
    QTest::newRow("--check") << "ACME" << true << "ACME";
    QTest::newRow("company written in lower case") << "acme" << false << "ACME";
    QTest::newRow("another company's lock held") << "ACME" << false << "BETA";
}

// While another process holds the company's lock, a start does nothing but say so: no window (no
// settings file), no session, no call, no log; exit code 75. Another company's lock holds nothing back.
void TestUnattendedRuns::heldCompanyDoesNothing() {
    QFETCH(QString, company);
    QFETCH(bool, check);
    QFETCH(QString, heldCompany);
    Host host;
    host.AddCompany(QStringLiteral("acme"), company, QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 1}});
    host.AddCompany(QStringLiteral("beta"), QStringLiteral("BETA"), QStringLiteral("beta-fleet"), FSim.Url(),
                    {{QStringLiteral("B-02"), QStringLiteral("222"), 1}});
    const QString lockFile = host.LockFile(
        heldCompany == QLatin1String("ACME") ? QStringLiteral("acme") : QStringLiteral("beta"), heldCompany);
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0660);
    QVERIFY(fd >= 0);
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const QStringList before = host.Files();
    const qsizetype calls = FSim.Journal().size();

    Odolink run(host, host.Args(QStringLiteral("acme"), check), QStringLiteral("work/1"));
    const int exitCode = run.Wait();
    ::close(fd);
    if (heldCompany != QLatin1String("ACME")) {
        QCOMPARE(exitCode, 0);
        QCOMPARE(FSim.Journal().size() - calls, 1);
        QCOMPARE(host.Readings(QStringLiteral("acme"), QStringLiteral("ACME")), 2);
        return;
    }
    QCOMPARE(exitCode, 75);
    QCOMPARE(QString::fromLocal8Bit(run.Err), kHeld.arg(company, lockFile));
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(host.Files(), before);
    QCOMPARE(FSim.Journal().size(), calls);
}

void TestUnattendedRuns::startedTogether_data() {
    QTest::addColumn<bool>("secondIsCheck");
    QTest::newRow("a second run") << false;
    QTest::newRow("--check") << true;
}

// A second start of a company while a run of it is under way (the run in its wait after the first
// vehicle) ends with 75 having asked nothing; the run goes on and stores.
void TestUnattendedRuns::startedTogether() {
    QFETCH(bool, secondIsCheck);
    Host host;
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 2},
                     {QStringLiteral("B-02"), QStringLiteral("222"), 1}},
                    {QStringLiteral("OldestReadingFirst=1")});
    const qsizetype calls = FSim.Journal().size();
    Odolink first(host, host.Args(QStringLiteral("acme")), QStringLiteral("work/1"));
    QVERIFY(QTest::qWaitFor(
        [&] { return host.Readings(QStringLiteral("acme"), QStringLiteral("ACME")) == 3; }, 30000));
    Odolink second(host, host.Args(QStringLiteral("acme"), secondIsCheck), QStringLiteral("work/2"));
    QCOMPARE(second.Wait(), 75);
    QCOMPARE(
        QString::fromLocal8Bit(second.Err),
        kHeld.arg(QStringLiteral("ACME"), host.LockFile(QStringLiteral("acme"), QStringLiteral("ACME"))));
    QCOMPARE(second.Out, QByteArray());
    QCOMPARE(FSim.Journal().size() - calls, 1);
    QCOMPARE(QDir(host.Path(QStringLiteral("work/2"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    // The run ends by itself after its second vehicle: both stored, one log.
    QCOMPARE(first.Wait(), 0);
    QCOMPARE(FSim.Journal().size() - calls, 2);
    QCOMPARE(host.Readings(QStringLiteral("acme"), QStringLiteral("ACME")), 4);
    QCOMPARE(QDir(host.Path(QStringLiteral("log/acme"))).entryList({QStringLiteral("TrackGPS_*.log")}).size(),
             1);
}

void TestUnattendedRuns::lockFileSharedWithTheServiceUser_data() {
    QTest::addColumn<bool>("rootFirst");
    QTest::newRow("made by root, taken by the service user") << true;
    QTest::newRow("made by the service user, taken by root") << false;
}

// The run folder as the package makes it (setgid, the service's group): whoever makes a company's
// lock and its account's stamp, under whatever umask, the other can use them.
void TestUnattendedRuns::lockFileSharedWithTheServiceUser() {
    QFETCH(bool, rootFirst);
    if (::geteuid() != 0)
        QSKIP("needs root, to act as root and as the service user");
    Host host;
    if (!Unprivileged::Available(host.Root.path()) || !Unprivileged::Available(host.RunDir.path()))
        QSKIP("no ordinary user can reach the test folders");
    const passwd* service = ::getpwnam("nobody");
    QVERIFY(service);
    // One vehicle asked: the check makes one call and stamps the account.
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 1}});
    QVERIFY(Unprivileged::HandOver(host.Root.path()));
    const QByteArray runDir = QFile::encodeName(host.RunDir.path());
    QCOMPARE(::chown(runDir.constData(), 0, service->pw_gid), 0);
    QCOMPARE(::chmod(runDir.constData(), 02770), 0);

    const mode_t umaskBefore = ::umask(077);
    Odolink first(host, host.Args(QStringLiteral("acme"), true), QStringLiteral("work/1"), {}, {},
                  !rootFirst);
    const int firstExit = first.Wait();
    ::umask(umaskBefore);
    QVERIFY2(firstExit == 0, first.Out + first.Err);
    for (const QString& file : {host.LockFile(QStringLiteral("acme"), QStringLiteral("ACME")),
                                host.StampFile(FSim.Url(), QStringLiteral("acme-fleet"))}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0660));
        QCOMPARE(st.st_gid, service->pw_gid);
    }
    // The stamp is older than the spacing by now, so the second start does not wait long.
    QFile stamp(host.StampFile(FSim.Url(), QStringLiteral("acme-fleet")));
    QVERIFY(stamp.open(QIODevice::ReadWrite | QIODevice::ExistingOnly));
    stamp.write(QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 60000) + '\n');
    stamp.close();

    const mode_t umaskAgain = ::umask(077);
    Odolink second(host, host.Args(QStringLiteral("acme"), true), QStringLiteral("work/2"), {}, {},
                   rootFirst);
    const int secondExit = second.Wait();
    ::umask(umaskAgain);
    QVERIFY2(secondExit == 0, second.Out + second.Err);
    QCOMPARE(second.Err, QByteArray());
    // The second one's call was stamped in place.
    const qint64 stamped = ReadFile(stamp.fileName()).trimmed().toLongLong();
    QVERIFY(stamped > QDateTime::currentMSecsSinceEpoch() - 60000);
}

void TestUnattendedRuns::journalFollowsTheRun_data() {
    QTest::addColumn<bool>("journal"); // JOURNAL_STREAM names stderr itself, else another file
    QTest::newRow("stderr is the journal's stream") << true;
    QTest::newRow("JOURNAL_STREAM names another stream") << false;
}

// Killed during its wait between two vehicles, a run whose stderr is the journal has already told
// it every line, with its priority; a variable that names another stream changes nothing.
void TestUnattendedRuns::journalFollowsTheRun() {
    QFETCH(bool, journal);
    Host host;
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-OLD"), QStringLiteral("222"), 45},
                     {QStringLiteral("B-ȘTĂ"), QStringLiteral("111"), 2},
                     {QStringLiteral("B-TWO"), QStringLiteral("222"), 1}},
                    {QStringLiteral("OldestReadingFirst=1")});
    const QString errFile = host.Root.filePath(QStringLiteral("stderr"));
    const QString otherFile = host.Root.filePath(QStringLiteral("other"));
    for (const QString& f : {errFile, otherFile}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Odolink run(
        host, host.Args(QStringLiteral("acme")), QStringLiteral("work/1"),
        {{QStringLiteral("JOURNAL_STREAM"), QString::fromLatin1(StreamName(journal ? errFile : otherFile))}},
        errFile);
    // Into the 32-second wait that follows the stored reading.
    QVERIFY(QTest::qWaitFor(
        [&] { return host.Readings(QStringLiteral("acme"), QStringLiteral("ACME")) == 4; }, 30000));
    QTest::qWait(500);
    run.Signal(SIGKILL);
    QVERIFY(run.Ended(10000));

    if (!journal) {
        QCOMPARE(ReadFile(errFile), QByteArray());
        return;
    }
    QCOMPARE(
        JournalLines(ReadFile(errFile)),
        (QStringList{QStringLiteral("<6>Conectat la Oracle "),
                     QStringLiteral("<6>Conectat la firma : ACME/fleet"),
                     QStringLiteral("<6>Start Update Kilometri bord"),
                     QStringLiteral("<6>3  autovehicole de actualizat "),
                     QStringLiteral("<6>Interogare pentru autovehicol B-OLD DataStart : * DataEnd : *"),
                     QStringLiteral("<4>Nu pot interoga un interval mai mare de 30 de zile. Vezi : B-OLD"),
                     QStringLiteral("<6>Interogare pentru autovehicol B-ȘTĂ DataStart : * DataEnd : *"),
                     QStringLiteral("<6>KM returnati : 12,500")}));
    QCOMPARE(QDir(host.Path(QStringLiteral("log/acme"))).entryList(QDir::Files), QStringList());
}

void TestUnattendedRuns::failedRunSaysWhy_data() {
    QTest::addColumn<QStringList>("ini");   // lines that break the configuration
    QTest::addColumn<bool>("journal");      // stderr is the journal's stream
    QTest::addColumn<QString>("line");      // the final line, without the log's path
    QTest::addColumn<QString>("errorLine"); // with the journal: a line before it, as the log has it
    const QString none =
        QStringLiteral("0 vehicles: 0 stored, 0 skipped (30 days), 0 refused, 0 service errors, "
                       "0 not asked; log ");
    QTest::newRow("missing database") << QStringList{"OraDbName=nowhere"} << false
                                      << "odolink: failed (no database session): " + none << "";
    QTest::newRow("missing database, in the journal")
        << QStringList{"OraDbName=nowhere"} << true << "<3>odolink: failed (no database session): " + none
        << "<3>Eroare la conectare la Oracle ";
    QTest::newRow("unknown company") << QStringList{"NumeFirma=BETA"} << false
                                     << "odolink: failed (company not readable): " + none << "";
    QTest::newRow("empty password") << QStringList{"TrackGPSParola="} << true
                                    << "<3>odolink: failed (configuration): " + none
                                    << "<6>Nu ai setat in configurari parametrul \"TrackGPSParola\" ";
}

// With ExitCodeOnError=1 a run that cannot do its work exits 1, and its one stderr line says that
// it failed and why, before the counts.
void TestUnattendedRuns::failedRunSaysWhy() {
    QFETCH(QStringList, ini);
    QFETCH(bool, journal);
    QFETCH(QString, line);
    QFETCH(QString, errorLine);
    Host host;
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 1}},
                    QStringList{QStringLiteral("ExitCodeOnError=1")} + ini);
    const QString errFile = host.Root.filePath(QStringLiteral("stderr"));
    QFile(errFile).open(QIODevice::WriteOnly);
    const qsizetype calls = FSim.Journal().size();
    QMap<QString, QString> env;
    if (journal)
        env.insert(QStringLiteral("JOURNAL_STREAM"), QString::fromLatin1(StreamName(errFile)));
    Odolink run(host, host.Args(QStringLiteral("acme")), QStringLiteral("work/1"), env, errFile);
    QCOMPARE(run.Wait(), 1);
    const QStringList lines = QString::fromUtf8(ReadFile(errFile)).split(u'\n', Qt::SkipEmptyParts);
    const QStringList logs =
        QDir(host.Path(QStringLiteral("log/acme"))).entryList({QStringLiteral("TrackGPS_*.log")});
    QCOMPARE(logs.size(), 1);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), line + host.Path(QStringLiteral("log/acme")) + u'/' + logs.first());
    if (journal)
        QVERIFY2(lines.contains(errorLine), qPrintable(lines.join(u'\n')));
    else
        QCOMPARE(lines.size(), 1);
    QCOMPARE(FSim.Journal().size(), calls);
}

void TestUnattendedRuns::stoppedRunIsNoSuccess_data() {
    QTest::addColumn<QString>("signalAfter"); // the journal line after which SIGTERM comes
    QTest::addColumn<int>("delayMs");         // the service's delay before each answer
    QTest::addColumn<QString>("line");
    QTest::newRow("SIGTERM during the wait between vehicles")
        << "<6>KM returnati : 12,500" << 0
        << "<3>odolink: stopped: 2 vehicles: 1 stored, 0 skipped (30 days), 0 refused, 0 service errors, 1 "
           "not "
           "asked; log ";
    // The call abandoned is no service error: the vehicle is asked again next run.
    QTest::newRow("SIGTERM during a call")
        << "<6>Interogare pentru autovehicol B-01 DataStart : * DataEnd : *" << 20000
        << "<3>odolink: stopped: 2 vehicles: 0 stored, 0 skipped (30 days), 0 refused, 0 service errors, 2 "
           "not "
           "asked; log ";
}

// A run that a signal ends before its list is done is stopped: no success in the summary, the last
// success stays where it was, and with ExitCodeOnError=1 it exits 1.
void TestUnattendedRuns::stoppedRunIsNoSuccess() {
    QFETCH(QString, signalAfter);
    QFETCH(int, delayMs);
    QFETCH(QString, line);
    SimProcess sim;
    QVERIFY2(sim.Start(SimData(), delayMs
                                      ? QStringList{QStringLiteral("--delay-ms"), QString::number(delayMs)}
                                      : QStringList{}),
             qPrintable(sim.Error()));
    Host host;
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), sim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 2},
                     {QStringLiteral("B-02"), QStringLiteral("222"), 1}},
                    {QStringLiteral("ExitCodeOnError=1"), QStringLiteral("OldestReadingFirst=1"),
                     QStringLiteral("SummaryFile=acme.prom")});
    const QString summary = host.Path(QStringLiteral("log/acme/acme.prom"));
    {
        QFile earlier(summary);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("odolink_last_success_timestamp_seconds{company=\"ACME\"} 1741090000\n");
    }
    const QString errFile = host.Root.filePath(QStringLiteral("stderr"));
    QFile(errFile).open(QIODevice::WriteOnly);
    Odolink run(host, host.Args(QStringLiteral("acme")), QStringLiteral("work/1"),
                {{QStringLiteral("JOURNAL_STREAM"), QString::fromLatin1(StreamName(errFile))}}, errFile);
    QVERIFY(QTest::qWaitFor([&] { return JournalLines(ReadFile(errFile)).contains(signalAfter); }, 30000));
    QTest::qWait(500);
    run.Signal(SIGTERM);
    QCOMPARE(run.Wait(10000), 1);
    const QStringList lines = JournalLines(ReadFile(errFile));
    const QStringList logs =
        QDir(host.Path(QStringLiteral("log/acme"))).entryList({QStringLiteral("TrackGPS_*.log")});
    QCOMPARE(logs.size(), 1);
    QCOMPARE(lines.last(), line + host.Path(QStringLiteral("log/acme")) + u'/' + logs.first());
    const QByteArray text = ReadFile(summary);
    for (const char* series : {"odolink_run_success{company=\"ACME\"} 0\n",
                               "odolink_last_success_timestamp_seconds{company=\"ACME\"} 1741090000\n",
                               "odolink_run_outcome{company=\"ACME\",outcome=\"stopped\"} 1\n",
                               "odolink_vehicles{company=\"ACME\",outcome=\"service_error\"} 0\n"})
        QVERIFY2(text.contains(series), series);
}

void TestUnattendedRuns::checkStepFailsOnItsOwnFault_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("serviceUser"); // permission faults show only to an ordinary user
    QTest::addColumn<QString>("sentence"); // the one sentence that fails; "<etc>" is the company's folder
    QTest::newRow("summary folder missing")
        << "summary" << false
        << "The summary file <etc>/nowhere/acme.prom cannot be written: its folder does not exist.";
    QTest::newRow("log folder not writable")
        << "log folder" << true << "The run log cannot be written in <etc>: the folder cannot be written.";
    QTest::newRow("embedded database not writable")
        << "database" << true
        << "The database fleet cannot be written (<etc>/fleet/ACME.sqlite: permission denied), so a run "
           "could "
           "store nothing.";
}

// Each new step of the setup check fails on its own fault, in one sentence, and the check exits 1.
void TestUnattendedRuns::checkStepFailsOnItsOwnFault() {
    QFETCH(QString, fault);
    QFETCH(bool, serviceUser);
    QFETCH(QString, sentence);
    Host host;
    if (serviceUser && !Unprivileged::Available(host.Root.path()))
        QSKIP("running as root, and no ordinary user can reach the test folder");
    // No vehicle to ask about: the check makes no call.
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-OLD"), QStringLiteral("111"), 45}},
                    fault == QLatin1String("summary")
                        ? QStringList{QStringLiteral("SummaryFile=nowhere/acme.prom")}
                        : QStringList{});
    const QString etc = host.Path(QStringLiteral("etc/acme"));
    if (serviceUser) {
        QVERIFY(Unprivileged::HandOver(host.Root.path()));
        QVERIFY(Unprivileged::HandOver(host.RunDir.path()));
    }
    if (fault == QLatin1String("log folder"))
        QVERIFY(QFile::setPermissions(etc, QFile::ReadOwner | QFile::ExeOwner));
    if (fault == QLatin1String("database"))
        QVERIFY(QFile::setPermissions(etc + QStringLiteral("/fleet/ACME.sqlite"), QFile::ReadOwner));
    // The log beside the configuration: no --log-dir.
    Odolink check(
        host, {QStringLiteral("--check"), QStringLiteral("--config"), etc + QStringLiteral("/Odolink.ini")},
        QStringLiteral("work/1"), {}, {}, serviceUser);
    const int exitCode = check.Wait();
    QFile::setPermissions(etc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(exitCode, 1);
    const QStringList lines = QString::fromUtf8(check.Out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.filter(QStringLiteral(" cannot ")),
             QStringList{sentence.replace(QStringLiteral("<etc>"), etc)});
    QCOMPARE(lines.last(), QStringLiteral("No vehicle would be asked about, so the service was not called."));
}

void TestUnattendedRuns::firstCallWaitsForTheAccountsLastCall_data() {
    QTest::addColumn<bool>("check");
    QTest::newRow("run") << false;
    QTest::newRow("--check") << true;
}

// A run or check that starts right after another run's call on the same account holds its first
// call until 32 s after that call began.
void TestUnattendedRuns::firstCallWaitsForTheAccountsLastCall() {
    QFETCH(bool, check);
    Host host;
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 1}});
    const qint64 lastCall = QDateTime::currentMSecsSinceEpoch() - 28000;
    const QString stamp = host.StampFile(FSim.Url(), QStringLiteral("acme-fleet"));
    {
        QFile f(stamp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(lastCall) + '\n');
    }
    const qsizetype calls = FSim.Journal().size();
    Odolink start(host, host.Args(QStringLiteral("acme"), check), QStringLiteral("work/1"));
    QCOMPARE(start.Wait(), 0);
    QCOMPARE(FSim.Journal().size() - calls, 1);
    // It stamped its own call, which began no sooner than 32 s after the other one.
    const qint64 ownCall = ReadFile(stamp).trimmed().toLongLong();
    QVERIFY2(ownCall >= lastCall + 32000, qPrintable(QString::number(ownCall - lastCall)));
    QVERIFY(ownCall <= QDateTime::currentMSecsSinceEpoch());
}

void TestUnattendedRuns::unusableRunFolderEndsTheStart_data() {
    QTest::addColumn<bool>("check");
    QTest::newRow("run") << false;
    QTest::newRow("--check") << true;
}

// A run folder this user may not write (the package's, for a user outside its group): one line,
// exit code 2, nothing done.
void TestUnattendedRuns::unusableRunFolderEndsTheStart() {
    QFETCH(bool, check);
    Host host;
    if (::geteuid() != 0 || !Unprivileged::Available(host.Root.path()) ||
        !Unprivileged::Available(host.RunDir.path()))
        QSKIP("needs root and an ordinary user that can reach the test folders");
    host.AddCompany(QStringLiteral("acme"), QStringLiteral("ACME"), QStringLiteral("acme-fleet"), FSim.Url(),
                    {{QStringLiteral("B-01"), QStringLiteral("111"), 1}});
    QVERIFY(QDir().mkpath(host.Path(QStringLiteral("work/1"))));
    QVERIFY(Unprivileged::HandOver(host.Root.path()));
    QVERIFY(Unprivileged::HandOver(host.Runtime.path()));
    QCOMPARE(::chmod(QFile::encodeName(host.RunDir.path()).constData(), 0755), 0);
    const QStringList before = host.Files();
    const qsizetype calls = FSim.Journal().size();
    Odolink run(host, host.Args(QStringLiteral("acme"), check), QStringLiteral("work/1"), {}, {}, true);
    QCOMPARE(run.Wait(), 2);
    QCOMPARE(QString::fromLocal8Bit(run.Err),
             QStringLiteral("odolink: the run folder %1 cannot be used: Permission denied\n")
                 .arg(host.RunDir.path()));
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(host.Files(), before);
    QCOMPARE(FSim.Journal().size(), calls);
}

QTEST_GUILESS_MAIN(TestUnattendedRuns)
#include "tst_unattendedruns.moc"
