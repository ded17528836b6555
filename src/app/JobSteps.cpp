/*
 * Holds the steps that both the update pass and the setup check use: the session parameters, the
 * company probe, the vehicle query, the 30-day rule, the check that a value can be stored, and the
 * trusted CA file. The functions share no state. UseServiceTrust changes the transport's
 * process-wide default options, so it affects every later call.
 */
#include "JobSteps.h"

#include "SoapTransport.h"
#include "ZeltDBSQLTable.h"
#include "ZeltSQLConnection.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <memory>

#ifndef ODOLINK_TRACKGPS_DEFAULT_URL
#define ODOLINK_TRACKGPS_DEFAULT_URL "https://localhost/TrackGPS.WCFService/TrackGPSWs.svc"
#endif

namespace {

// Days between two wall-clock times, as a floating day count: daylight saving does not stretch a day.
double wallDaysBetween(const QDateTime& from, const QDateTime& to) {
    // Rebuilding both times as UTC drops zone offsets, so midnight to the next midnight gives 1.0
    // even across a daylight-saving change.
    const QDateTime a(from.date(), from.time(), Qt::UTC);
    const QDateTime b(to.date(), to.time(), Qt::UTC);
    return double(a.msecsTo(b)) / 86400000.0;
}

} // namespace

namespace JobSteps {

QString BuiltInServiceUrl() {
    return QStringLiteral(ODOLINK_TRACKGPS_DEFAULT_URL);
}

void ConfigureSession(TZeltSQLConnection& connection, const QString& driverId, const QString& database,
                      const QString& baseDir) {
    connection.SetParam(QStringLiteral("DriverID"), driverId);
    const bool embedded = driverId.compare(u"SQLite", Qt::CaseInsensitive) == 0;
    // Only a non-blank relative SQLite name is resolved: "fleet" with baseDir /srv/odo becomes
    // /srv/odo/fleet. Absolute names and other drivers' names pass through unchanged.
    connection.SetParam(QStringLiteral("DataBase"),
                        embedded && QFileInfo(database).isRelative() && !database.trimmed().isEmpty()
                            ? QDir(baseDir).absoluteFilePath(database)
                            : database);
    connection.SetParam(QStringLiteral("User_Name"), QStringLiteral("OWLFZEJQWV"));
    connection.SetParam(QStringLiteral("Password"), QStringLiteral("KOBRAVETIN"));
}

std::optional<QString> ProbeCompany(TZeltSQLConnection& connection) {
    auto probe = std::make_unique<TZeltDBSQLTable>();
    probe->SetConnection(&connection);
    probe->SetSQLText(QStringLiteral("SELECT COUNT(*) FROM <OWNER>.TMP_NARTOBJ"));
    // The probe is the open itself: no exception means the table could be counted, and any
    // exception's text is returned as the reason.
    try {
        probe->Open();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QStringList VehicleQuery(bool oldestFirst) {
    // The inner query picks each vehicle's KMBORD and DATABORD from its latest DATABORD. The WHERE
    // keeps vehicles that have an external code and at least one reading.
    QStringList lines = {
        QStringLiteral("SELECT "),
        QStringLiteral("  P.CODNPARCAUT, "),
        QStringLiteral("  P0.KMBORD, "),
        QStringLiteral("  P0.DATABORD, "),
        QStringLiteral("  P.NRINREG, "),
        QStringLiteral("  P.CODEXTERN "),
        QStringLiteral("FROM "),
        QStringLiteral("  <OWNER>.NPARCAUT P "),
        QStringLiteral("  LEFT JOIN "),
        QStringLiteral("  (SELECT "),
        QStringLiteral("     CODNPARCAUT, "),
        QStringLiteral("     MAX(KMBORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) KMBORD, "),
        QStringLiteral("     MAX(DATABORD) KEEP (Dense_Rank LAST ORDER BY DATABORD) DATABORD  "),
        QStringLiteral("   FROM "),
        QStringLiteral("     <OWNER>.NPARC0 "),
        QStringLiteral("   GROUP BY CODNPARCAUT "),
        QStringLiteral("  ) P0 ON P0.CODNPARCAUT = P.CODNPARCAUT "),
        QStringLiteral("WHERE "),
        QStringLiteral("  P.CODEXTERN IS NOT NULL "),
        QStringLiteral("  AND P0.DATABORD IS NOT NULL"),
    };
    // Without the flag no ORDER BY is added, and rows come in the database's own order.
    if (oldestFirst)
        lines << QStringLiteral("ORDER BY P0.DATABORD, P.CODNPARCAUT");
    return lines;
}

bool TooOldToAsk(const QDateTime& dataBord, const QDateTime& now) {
    // Counted from today's midnight, not from now: a reading exactly 30 days before midnight is
    // still asked about, and one more minute earlier is not.
    const QDateTime today(now.date(), QTime(0, 0));
    return wallDaysBetween(dataBord, today) > 30.0;
}

QString NotStorable(double km, const QString& returned, qint64 lastKm, double newKm) {
    if (!std::isfinite(km))
        return QStringLiteral("The service returned \"%1\", which is not a distance.").arg(returned);
    // Written negated so that a NaN newKm also fails, since every comparison with NaN is false.
    if (!(newKm >= double(kMinOdometerValue) && newKm <= double(kMaxOdometerValue)))
        return QStringLiteral("The service returned \"%1\"; added to the last reading (%2) it gives an "
                              "odometer value outside what a reading can hold (%3 to %4).")
            .arg(returned)
            .arg(lastKm)
            .arg(kMinOdometerValue)
            .arg(kMaxOdometerValue);
    return {};
}

void UseServiceTrust(const QString& caFile, const QString& baseDir) {
    TSoapTransportOptions options = TSoapTransportOptions::Default();
    // An empty name stays empty, meaning only the system's CAs; a relative name is taken from
    // baseDir.
    options.CaFile = caFile.isEmpty() ? QString() : QDir(baseDir).absoluteFilePath(caFile);
    TSoapTransportOptions::SetDefault(options);
}

} // namespace JobSteps
