#pragma once

#include "RunOptions.h"

#include <QString>

// The values of Odolink.ini's [Configurari] section, as a run and the setup check read them.
struct TOdolinkConfig {
    QString OraDBName;
    QString NumeFirma;
    QString TrackGPSUser;
    QString TrackGPSParola;
    QString DriverID;
    QString TrackGPSUrl;
    QString TrackGPSCaFile;
    TRunOptions Options;

    // A missing file reads as empty (every key takes its default); an unreadable one raises
    // EZeltError. `defaultUrl` stands in when TrackGPSUrl is absent.
    static TOdolinkConfig Load(const QString& path, const QString& defaultUrl);
    // The file read when no other is named: Odolink.ini in `exeDir` (empty: the executable's folder).
    static QString BesideExecutable(const QString& exeDir = {});
};
