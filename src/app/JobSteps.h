#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class TZeltSQLConnection;

// Pieces of the job that the run's window and the setup check share, so both ask the same
// database the same questions.
namespace JobSteps {

// The provider's address built into the program, used when the configuration names none.
QString BuiltInServiceUrl();

// The session's parameters: the engine, the database and the program's fixed account. The embedded
// engine's folder, when relative, is found from `baseDir` (the configuration's folder); an Oracle
// name is sent as written.
void ConfigureSession(TZeltSQLConnection& connection, const QString& driverId, const QString& database,
                      const QString& baseDir);

// Runs the company probe on a connected session with its Admin set: no value when the company's
// schema can be read, else the server's text.
std::optional<QString> ProbeCompany(TZeltSQLConnection& connection);

// The vehicle list with the value and date of each vehicle's last reading; with `oldestFirst` it
// starts with the oldest last reading.
QStringList VehicleQuery(bool oldestFirst);

// The 30-day rule: a last reading more than 30 days before today's midnight is not asked about.
bool TooOldToAsk(const QDateTime& dataBord, const QDateTime& now);

// The odometer values a stored reading may hold: the vehicle list reads them back as 32-bit
// integers, so a larger one would stop every later run at that vehicle.
constexpr qint64 kMinOdometerValue = -2147483648LL;
constexpr qint64 kMaxOdometerValue = 2147483647LL;

// Why a distance cannot become a reading, empty when it can: `km` as read, `returned` as the
// service wrote it (quoted), `lastKm` the last reading and `newKm` the value that would be stored.
// The pass and the setup check both ask this.
QString NotStorable(double km, const QString& returned, qint64 lastKm, double newKm);

// Trusts the CA certificates of `caFile` (relative: from `baseDir`) for the service, besides the
// system's; an empty name trusts the system's alone.
void UseServiceTrust(const QString& caFile, const QString& baseDir);

} // namespace JobSteps
