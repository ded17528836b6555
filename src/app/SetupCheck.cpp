/*
 * Runs the setup check in a fixed order: the configuration, the folders a run writes, the
 * kilometre carry file, the database session and company probe, the vehicle list under the 30-day
 * rule, and one real service call for the first vehicle a pass would ask about. Each step reports
 * one sentence through Say. A failure that leaves later steps nothing to work with returns 1 at
 * once. Other failures only clear `ok`, so the check goes on and still ends with 1. The company
 * probe and the vehicle list run with the check's own connection installed as the process-wide
 * default, which DefaultConnectionScope restores when Run returns. No reading is stored: the
 * service's answer is only tested against the refusal rule a pass applies.
 */
#include "SetupCheck.h"

#include "CallStamp.h"
#include "Clock.h"
#include "CommandLine.h"
#include "JobSteps.h"
#include "KmCarry.h"
#include "OdolinkConfig.h"
#include "RunFolder.h"
#include "TrackGPS.h"
#include "ZeltDBSQLTable.h"
#include "ZeltError.h"
#include "ZeltSQLConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

QString dateText(const QDateTime& t) {
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

// Folds an error text onto one line, so each step stays one sentence. CRLF is replaced first, so
// that a Windows line end becomes one space rather than two. Then lone LF and CR are replaced, and
// the ends are trimmed.
QString oneLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    return text.trimmed();
}

// Restores the process-wide default connection when the check ends, whichever way.
struct DefaultConnectionScope {
    explicit DefaultConnectionScope(TZeltSQLConnection* c) : previous(DefaultSQLConnection) {
        DefaultSQLConnection = c;
    }
    ~DefaultConnectionScope() { DefaultSQLConnection = previous; }
    TZeltSQLConnection* previous;
};

// Empty when this process may write `path` (a file, or a folder where it creates files), else why not.
QString notWritable(const QString& path) {
    // AT_EACCESS tests with the effective IDs, which are the ones the process writes with. A
    // folder needs X_OK as well as W_OK before entries can be created in it. A path that does not
    // exist fails here too, with its own errno text.
    if (faccessat(AT_FDCWD, QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? W_OK | X_OK : W_OK,
                  AT_EACCESS) == 0)
        return {};
    // errno still holds faccessat's failure at this point; the text is lowered so it reads inside
    // a sentence.
    return QString::fromLocal8Bit(std::strerror(errno)).toLower();
}

// Empty when the embedded database (its folder and every schema file in it) can be written.
QString embeddedNotWritable(const QString& folder) {
    // The engine keeps a journal beside each file while it writes.
    if (const QString why = notWritable(folder); !why.isEmpty())
        return QStringLiteral("the folder %1: %2").arg(folder, why);
    // Only top-level files matching *.sqlite are checked, in name order, and the first that cannot
    // be written is the one reported. A folder holding none passes once the folder itself is
    // writable.
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sqlite")}, QDir::Files, QDir::Name))
        if (const QString why = notWritable(dir.filePath(name)); !why.isEmpty())
            return QStringLiteral("%1: %2").arg(dir.filePath(name), why);
    return {};
}

// One row of the vehicle list as the check needs it. KmBord stays 0 until it is read, and a row
// whose reading cannot be read is never kept.
struct Vehicle {
    QString NrInreg;
    QString Imei;
    QDateTime DataBord;
    qint64 KmBord = 0;
};

} // namespace

TSetupCheck::TSetupCheck(TContext context, QTextStream& out) : FContext(std::move(context)), FOut(out) {}

// Flushes after every sentence, so the operator sees each step as it ends and not only after a
// slow connect or service call.
void TSetupCheck::Say(const QString& sentence) {
    FOut << sentence << '\n';
    FOut.flush();
}

// Returns 1 at once when the configuration is missing or unreadable, when the database or company
// name is missing, or when the session, the company or the vehicle list fails. It also returns 1
// at once when the credentials are missing or the service call fails or would be refused.
// Otherwise the result is 0 only if no step cleared `ok`.
int TSetupCheck::Run() {
    ::Clock& clock = FContext.Clock ? *FContext.Clock : systemClock();
    // Taken once, before any step; the call-spacing wait below derives its due time from it and
    // from the account's stored stamp.
    const qint64 startMs = clock.now().toMSecsSinceEpoch();
    bool ok = true;

    // Configuration.
    TOdolinkConfig config;
    const QString path = QFileInfo(FContext.ConfigFile).absoluteFilePath();
    // Checked before isFile, since a path behind a folder that cannot be searched would otherwise
    // be reported as missing. access with F_OK fails with EACCES in that case.
    if (::access(QFile::encodeName(path).constData(), F_OK) != 0 && errno == EACCES) {
        Say(QStringLiteral("The configuration file %1 cannot be reached: permission denied.").arg(path));
        return 1;
    }
    if (!QFileInfo(path).isFile()) {
        Say(QStringLiteral("The configuration file %1 does not exist.").arg(path));
        return 1;
    }
    try {
        // main leaves DefaultUrl empty in the check's context, so there the built-in service
        // address is the fallback.
        config = TOdolinkConfig::Load(path, FContext.DefaultUrl.isEmpty() ? JobSteps::BuiltInServiceUrl()
                                                                          : FContext.DefaultUrl);
    } catch (const std::exception& e) {
        Say(QStringLiteral("The configuration file %1 cannot be read: %2.").arg(path, oneLine(e.what())));
        return 1;
    }
    QStringList problems;
    // Keys as the configuration file spells them. All four are checked together, so one sentence
    // names every key that is missing.
    const QPair<QString, QString> required[] = {{QStringLiteral("OraDbName"), config.OraDBName},
                                                {QStringLiteral("NumeFirma"), config.NumeFirma},
                                                {QStringLiteral("TrackGPSUser"), config.TrackGPSUser},
                                                {QStringLiteral("TrackGPSParola"), config.TrackGPSParola}};
    for (const auto& [key, value] : required)
        if (value.isEmpty())
            problems << QStringLiteral("%1 is not set").arg(key);
    // Each rejected option comes with the text it had, and joins the same sentence.
    for (const auto& [key, value] : config.Options.Invalid)
        problems << QStringLiteral("the value \"%1\" of %2 is not valid").arg(value, key);
    if (problems.isEmpty()) {
        Say(QStringLiteral("Read the configuration %1.").arg(path));
    } else {
        Say(QStringLiteral("The configuration %1 is not complete: %2.")
                .arg(path, problems.join(QStringLiteral("; "))));
        ok = false;
    }

    // The folders the run writes into.
    const QString configDir = QFileInfo(path).absolutePath();
    const QString logDir = FContext.LogDir.isEmpty() ? configDir : FContext.LogDir;
    if (const QString problem = LogFolderProblem(logDir); problem.isEmpty()) {
        Say(QStringLiteral("The run log can be written in %1.").arg(logDir));
    } else {
        Say(QStringLiteral("The run log cannot be written in %1: %2.").arg(logDir, problem));
        ok = false;
    }
    // A relative SummaryFile is taken from the log folder; absoluteFilePath leaves an absolute one
    // as it is. Only the folder is tested, because the summary is written to a temporary file and
    // renamed, and may not exist yet.
    if (!config.Options.SummaryFile.isEmpty()) {
        const QString summary =
            QDir(QDir(logDir).absolutePath()).absoluteFilePath(config.Options.SummaryFile);
        const QString folder = QFileInfo(summary).absolutePath();
        QString problem;
        if (!QFileInfo(folder).isDir())
            problem = QStringLiteral("its folder does not exist");
        else if (const QString why = notWritable(folder); !why.isEmpty())
            problem = QStringLiteral("its folder: ") + why;
        if (problem.isEmpty()) {
            Say(QStringLiteral("The summary file %1 can be written.").arg(summary));
        } else {
            Say(QStringLiteral("The summary file %1 cannot be written: %2.").arg(summary, problem));
            ok = false;
        }
    }
    // Only a warning: it does not clear ok.
    if (config.TrackGPSUrl.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        Say(QStringLiteral("Warning: the service address %1 is not encrypted, so the password travels in "
                           "clear; use https://.")
                .arg(config.TrackGPSUrl));
    // Without a database or company name no session can be opened. The missing keys were already
    // named in the configuration sentence.
    if (config.OraDBName.isEmpty() || config.NumeFirma.isEmpty())
        return 1;

    // The carried kilometre fractions are written at the end of every pass.
    if (config.Options.CarryKmFractions) {
        // The carry file is looked for in the working folder, not in the configuration's.
        const QString carry = TKmCarry::FileName(QDir::currentPath());
        QString error;
        if (TKmCarry::CanWrite(carry, &error)) {
            Say(QStringLiteral("The kilometre fractions file %1 can be written.").arg(carry));
        } else {
            Say(QStringLiteral("The kilometre fractions file %1 cannot be written: %2")
                    .arg(carry, oneLine(error)));
            ok = false;
        }
    }

    // Database session and company.
    TZeltSQLConnection connection;
    connection.SetParams({QStringLiteral("DriverID=Ora")});
    JobSteps::ConfigureSession(connection, config.DriverID, config.OraDBName, QFileInfo(path).absolutePath());
    try {
        connection.SetConnected(true);
    } catch (const std::exception& e) {
        Say(QStringLiteral("Could not connect to the database %1: %2")
                .arg(config.OraDBName, oneLine(e.what())));
        return 1;
    }
    Say(QStringLiteral("Connected to the database %1.").arg(config.OraDBName));
    // Only the embedded engine gets this test; the sentence warns that a run could store nothing
    // even though the connect succeeded.
    if (config.DriverID.compare(u"SQLite", Qt::CaseInsensitive) == 0) {
        const QString folder = RunFolder::DatabaseIdentity(config.DriverID, config.OraDBName, configDir);
        if (const QString problem = embeddedNotWritable(folder); problem.isEmpty()) {
            Say(QStringLiteral("The database %1 can be written.").arg(config.OraDBName));
        } else {
            Say(QStringLiteral("The database %1 cannot be written (%2), so a run could store nothing.")
                    .arg(config.OraDBName, problem));
            ok = false;
        }
    }
    // Kept until Run returns, so every later step that uses the default connection reaches this
    // session.
    DefaultConnectionScope scope(&connection);
    connection.SetAdmin(config.NumeFirma);
    if (const std::optional<QString> error = JobSteps::ProbeCompany(connection)) {
        Say(QStringLiteral("The company %1 cannot be read: %2").arg(config.NumeFirma, oneLine(*error)));
        return 1;
    }
    Say(QStringLiteral("The company %1 can be read.").arg(config.NumeFirma));

    // Vehicle list and the 30-day rule.
    QList<Vehicle> asked;
    QStringList skipped;
    QStringList unreadable; // last values the pass could not read: it would ask nothing for them
    int total = 0;
    try {
        TZeltDBSQLTable query;
        query.SetConnection(&connection);
        // The same query a pass runs, in the same order, so `first` below is the vehicle a pass
        // would ask about first.
        query.SetSQLLines(JobSteps::VehicleQuery(config.Options.OldestReadingFirst));
        query.Open();
        total = query.RecordCount();
        const QDateTime now = clock.now();
        for (query.First(); !query.Eof(); query.Next()) {
            Vehicle v{query.FieldByName(QStringLiteral("NrInreg")).AsString(),
                      query.FieldByName(QStringLiteral("CodExtern")).AsString(),
                      query.FieldByName(QStringLiteral("DataBord")).AsDateTime()};
            // The 30-day rule is judged against one `now`, read once before the loop.
            if (JobSteps::TooOldToAsk(v.DataBord, now)) {
                skipped << v.NrInreg;
                continue;
            }
            // KmBord is read only for vehicles that would be asked. An EZeltError from the field
            // lists the vehicle and the list goes on, while any other exception ends the whole
            // list step with 1.
            try {
                v.KmBord = query.FieldByName(QStringLiteral("KmBord")).AsInteger();
                asked << v;
            } catch (const EZeltError& e) {
                unreadable << QStringLiteral("%1: %2").arg(v.NrInreg, e.Message());
            }
        }
    } catch (const std::exception& e) {
        Say(QStringLiteral("The vehicle list cannot be read: %1").arg(oneLine(e.what())));
        return 1;
    }
    // For example, 12 rows with 9 asked, 2 skipped and 1 unreadable give "...has 12 vehicles: a
    // pass would ask about 9 and skip 2 by the 30-day rule (A, B)." The total counts every row,
    // unreadable ones included.
    QString sentence =
        QStringLiteral("The vehicle list has %1 vehicles: a pass would ask about %2 and skip %3 by "
                       "the 30-day rule")
            .arg(total)
            .arg(asked.size())
            .arg(skipped.size());
    Say(skipped.isEmpty() ? sentence + u'.'
                          : sentence + QStringLiteral(" (%1).").arg(skipped.join(QStringLiteral(", "))));
    if (!unreadable.isEmpty()) {
        Say(QStringLiteral("The last reading of %1 vehicles cannot be read, so a pass would ask nothing for "
                           "them (%2).")
                .arg(unreadable.size())
                .arg(unreadable.join(QStringLiteral("; "))));
        ok = false;
    }

    // One real service call.
    if (config.TrackGPSUser.isEmpty() || config.TrackGPSParola.isEmpty()) {
        Say(QStringLiteral("The service was not called, because its user name or password is not set."));
        return 1;
    }
    // Having no vehicle to ask about is not a failure by itself: the result is whatever the
    // earlier steps left.
    if (asked.isEmpty()) {
        Say(QStringLiteral("No vehicle would be asked about, so the service was not called."));
        return ok ? 0 : 1;
    }
    const Vehicle& first = asked.first();
    JobSteps::UseServiceTrust(config.TrackGPSCaFile, QFileInfo(path).absolutePath());
    TTrackGPS client(config.TrackGPSUser, config.TrackGPSParola, config.TrackGPSUrl);
    client.Mute = true;
    bool failed = false;
    QString error;
    double km = 0;
    // Sleeps in steps of at most one second, rereading the clock each time, until the due time. A
    // due time 2.5 s ahead gives sleeps of 1000, 1000 and 500 ms. The stamp is written just before
    // the call.
    if (FContext.CallStamp) {
        // Another run of the account may just have called: the provider's spacing holds across runs.
        const qint64 due = TCallStamp::FirstCallDue(FContext.CallStamp->Read(), startMs);
        for (qint64 now = clock.now().toMSecsSinceEpoch(); now < due; now = clock.now().toMSecsSinceEpoch())
            QThread::msleep(ulong(std::min<qint64>(due - now, 1000)));
        FContext.CallStamp->Write(clock.now().toMSecsSinceEpoch());
    }
    try {
        // A failure can arrive through `failed` and `error` or as an exception; both end in the
        // same sentence and in 1.
        km = client.GetDistanceByIMEI(first.Imei, first.DataBord, clock.now(), failed, error);
    } catch (const std::exception& e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    const QString what =
        QStringLiteral("%1 (IMEI %2) since %3").arg(first.NrInreg, first.Imei, dateText(first.DataBord));
    if (failed) {
        Say(QStringLiteral("The service at %1 gave no distance for %2: %3")
                .arg(config.TrackGPSUrl, what, oneLine(error)));
        return 1;
    }
    // The reply's own text is preferred in the refusal message. When the result was not simple it
    // is empty, and the number is shown instead.
    const QString returned = client.LastResultText().trimmed();
    // The rule a pass applies before storing. The new reading is the old one plus the distance,
    // truncated: KmBord 12000 and 35.8 km give 12035.
    const QString refusal = JobSteps::NotStorable(km, returned.isEmpty() ? QString::number(km) : returned,
                                                  first.KmBord, std::trunc(double(first.KmBord) + km));
    if (!refusal.isEmpty()) {
        Say(QStringLiteral("The service at %1 answered for %2, but a pass would store nothing: %3")
                .arg(config.TrackGPSUrl, what, refusal));
        return 1;
    }
    // Three decimals, so a short distance is not shown as 0.
    Say(QStringLiteral("The service at %1 answered for %2: %3 km.")
            .arg(config.TrackGPSUrl, what, QString::number(km, 'f', 3)));
    return ok ? 0 : 1;
}
