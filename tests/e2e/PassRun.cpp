/*
 * Fixture for end-to-end passes: it builds a fleet database and an INI file in its own folder,
 * creates a TDEzeriRAZ window on a controllable clock, runs it until jobFinished and reads back
 * log messages and stored rows. Prepare must come before Run, since it writes the files and
 * creates the window that Run, Messages and the database reads use. Each window is registered with
 * SetDBOwnerMainWindow and unregistered before it is destroyed, so the registration never points
 * at a window that is gone.
 */
#include "PassRun.h"

#include "LogMessages.h"
#include "ModalWatch.h"
#include "ZeltDBOwner.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// Opens the fleet's schema file directly, as any SQLite tool would.
class DirectDb {
public:
    // A fresh UUID as the connection name keeps each instance's connection apart from every other
    // named connection.
    explicit DirectDb(const QString& path) : FName(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FName);
        db.setDatabaseName(path);
        db.open();
    }
    // The QSqlDatabase made in the constructor was a local, so no handle of this object is still
    // held when removeDatabase runs.
    ~DirectDb() { QSqlDatabase::removeDatabase(FName); }
    QSqlDatabase db() const { return QSqlDatabase::database(FName); }

private:
    QString FName;
};

} // namespace

// One account "u" with password "p", matching the TrackGPSUser and TrackGPSParola lines Prepare
// writes, and six devices with differing values.
QByteArray DefaultSimData() {
    return R"({"accounts": {"u": "p"},
               "devices": {"111": {"distanceKm": 12.5}, "222": {"distanceKm": 78.9}, "333": {"distanceKm": -0.5},
                           "444": {"kmPerHour": 2}, "555": {"distanceKm": 0},
                           "666": {"distanceKm": 3000000000}}})";
}

PassRun::PassRun(const QDateTime& now) : Clock(now), FleetFolder(Dir.filePath(QStringLiteral("fleet"))) {
    Clock.setAutoAdvance(true);
}

PassRun::~PassRun() {
    // Clears the owner callback before the window goes, so nothing reaches a destroyed window
    // through it.
    SetDBOwnerMainWindow({});
    Window.reset();
}

TFleetDescription PassRun::Fleet(const QList<TFleetVehicle>& vehicles) {
    TFleetDescription d;
    d.Company = QStringLiteral("ACME");
    d.Vehicles = vehicles;
    return d;
}

TFleetVehicle PassRun::Vehicle(qint64 key, const QString& nrInreg, const std::optional<QString>& imei,
                               const QList<TFleetReading>& readings) {
    TFleetVehicle v;
    v.Key = key;
    v.NrInreg = nrInreg;
    v.Imei = imei;
    v.Readings = readings;
    return v;
}

void PassRun::Prepare(const TFleetDescription& fleet, const QString& url, const QStringList& extraIni) {
    BuildFleetDatabase(FleetFolder, fleet);
    QFile ini(Dir.filePath(QStringLiteral("Odolink.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
        QStringList lines{QStringLiteral("[Configurari]"),
                          QStringLiteral("DriverID=SQLite"),
                          QStringLiteral("OraDbName=") + FleetFolder,
                          QStringLiteral("NumeFirma=") + fleet.Company,
                          QStringLiteral("TrackGPSUser=u"),
                          QStringLiteral("TrackGPSParola=p"),
                          QStringLiteral("TrackGPSUrl=") + url};
        // Later lines lose to earlier ones: overrides go first.
        lines = QStringList{lines.first()} + extraIni + lines.mid(1);
        // Lines are joined with CRLF, with no line ending after the last one.
        ini.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
    NewWindow();
}

void PassRun::NewWindow() {
    // Same order as the destructor: unregister and destroy the old window, then create the new one
    // and register it.
    SetDBOwnerMainWindow({});
    Window.reset();
    TDEzeriRAZContext context;
    context.clock = &Clock;
    context.exeDir = Dir.path();
    context.workDir = Dir.path();
    Window = std::make_unique<TDEzeriRAZ>(context);
    TDEzeriRAZ* w = Window.get();
    // Captures the raw pointer, which stays valid because the next NewWindow or the destructor
    // clears the callback before resetting Window.
    SetDBOwnerMainWindow([w] { return w; });
}

bool PassRun::Run(int timeoutMs) {
    QSignalSpy finished(Window.get(), &TDEzeriRAZ::jobFinished);
    // A dialog nobody answers would hold the spy's loop beneath its own for ever.
    ModalWatch watch(QStringLiteral("the pass should have ended"), std::chrono::milliseconds(timeoutMs));
    Window->show();
    // True only if jobFinished is emitted within timeoutMs.
    return finished.wait(timeoutMs);
}

QStringList PassRun::Messages() const {
    // While the log is still held in memory its lines are returned without stamps; once written,
    // the file is read, or a marker is returned if it does not exist.
    if (!Window->LogFile().Released())
        return WithoutStamps(Window->LogFile().Lines());
    if (!QFile::exists(Window->LogFileName()))
        return {QStringLiteral("<no log file>")};
    return LogMessages(Window->LogFileName());
}

QList<Reading> PassRun::Readings(qint64 vehicle) const {
    // Opens the company's SQLite file directly through a separate connection.
    DirectDb direct(FleetFolder + QStringLiteral("/ACME.sqlite"));
    QSqlQuery q(direct.db());
    q.prepare(QStringLiteral("SELECT CODNPARC0, CODNPARCAUT, DATABORD, KMBORD, AN, LUNA FROM NPARC0 "
                             "WHERE ? = 0 OR CODNPARCAUT = ? ORDER BY CODNPARC0"));
    q.addBindValue(vehicle);
    q.addBindValue(vehicle);
    QList<Reading> out;
    // A failed query gives an empty list rather than an error.
    if (!q.exec())
        return out;
    while (q.next())
        out.append(Reading{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                           q.value(3), q.value(4), q.value(5)});
    return out;
}

void PassRun::Sql(const QString& statement) const {
    DirectDb direct(FleetFolder + QStringLiteral("/ACME.sqlite"));
    QSqlQuery q(direct.db());
    if (!q.exec(statement))
        qFatal("fixture statement failed: %s", qPrintable(q.lastError().text()));
}
