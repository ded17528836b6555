#include "OdolinkConfig.h"

#include "ZeltIniFile.h"

#include <QCoreApplication>

TOdolinkConfig TOdolinkConfig::Load(const QString& path, const QString& defaultUrl) {
    static const QString section = QStringLiteral("Configurari");
    const ZeltIniFile ini = ZeltIniFile::fromFile(path);
    TOdolinkConfig c;
    // OraDbName, DriverID and TrackGPSUrl get their defaults from the third argument; the other
    // keys fall back on ReadString's own default.
    c.OraDBName = ini.ReadString(section, QStringLiteral("OraDbName"), QStringLiteral("ZeltDB2"));
    c.NumeFirma = ini.ReadString(section, QStringLiteral("NumeFirma"));
    c.TrackGPSUser = ini.ReadString(section, QStringLiteral("TrackGPSUser"));
    c.TrackGPSParola = ini.ReadString(section, QStringLiteral("TrackGPSParola"));
    c.DriverID = ini.ReadString(section, QStringLiteral("DriverID"), QStringLiteral("Ora"));
    c.TrackGPSUrl = ini.ReadString(section, QStringLiteral("TrackGPSUrl"), defaultUrl);
    c.TrackGPSCaFile = ini.ReadString(section, QStringLiteral("TrackGPSCaFile"));
    c.Options = TRunOptions::Read(ini, section);
    return c;
}

QString TOdolinkConfig::BesideExecutable(const QString& exeDir) {
    // An empty exeDir means the running program's folder; the slash is added only when absent, so
    // "/opt/odo" and "/opt/odo/" both give "/opt/odo/Odolink.ini".
    QString dir = exeDir.isEmpty() ? QCoreApplication::applicationDirPath() : exeDir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("Odolink.ini");
}
